#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo {

// The host module T as the current script state binds it; null when no state is current or the host lacks it
// (optional modules may be absent: the caller leaves out what it would have asked of it).
template <class T>
std::shared_ptr<T> hostModule() {
    auto* state = runtime::ScriptState::current();
    return state ? state->bind<T>() : nullptr;
}

// The host module T when it offers the optional member `member` (host/HostModule.h), else null: the probe of
// "when the host offers it".
template <class T>
std::shared_ptr<T> hostModuleOffering(std::string_view member) {
    auto module = hostModule<T>();
    return module && module->offers(member) ? module : nullptr;
}

// The same, with an error line naming `caller` (and the values given after it) when the module is missing.
template <class T, class... Rest>
std::shared_ptr<T> hostModule(std::string_view caller, const Rest&... rest) {
    auto module = hostModule<T>();
    if (!module) logError(std::string(caller) + " - the host offers no " + std::string(T::kName), rest...);
    return module;
}

}  // namespace orvo
