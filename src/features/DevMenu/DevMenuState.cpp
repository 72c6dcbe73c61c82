/*
 * Finds the menu's shared state through a global of the running script state, and creates and
 * stores it there when none is held yet.
 */
#include "features/DevMenu/DevMenuState.h"

#include "runtime/ScriptError.h"

namespace orvo::devmenu {

DevMenuState& DevMenuState::current() {
    auto* state = runtime::ScriptState::current();
    if (!state) throw runtime::ScriptError("the developer menu runs in no script state");
    auto held = state->global(kGlobal).as<DevMenuState>();
    if (!held) {
        held = std::make_shared<DevMenuState>();
        state->setGlobal(kGlobal, Value(held));
    }
    return *held;
}

}  // namespace orvo::devmenu
