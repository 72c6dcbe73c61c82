#pragma once

#include <memory>
#include <string_view>

#include "runtime/ScriptState.h"

namespace orvo::clientUtils {

// The host module `name` as the calling package's state binds it; null without a state or when the host lacks
// it, and the utilities then do nothing, as a script would find the module absent.
template <class T>
std::shared_ptr<T> hostModule(std::string_view name) {
    auto* state = runtime::ScriptState::current();
    return state ? std::dynamic_pointer_cast<T>(state->bindModule(name)) : nullptr;
}

}  // namespace orvo::clientUtils
