#pragma once

#include <memory>
#include <string>

#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo {

// The host module `name` as the current script state binds it, or null after an error line naming `caller` when
// the host lacks it (the lobby then leaves out what it would have asked of it).
template <class T>
std::shared_ptr<T> hostModule(const char* name, const char* caller) {
    auto* state = runtime::ScriptState::current();
    auto module = state ? std::dynamic_pointer_cast<T>(state->bindModule(name)) : nullptr;
    if (!module) logError(std::string(caller) + " - the host offers no " + name);
    return module;
}

}  // namespace orvo
