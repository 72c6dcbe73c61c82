/*
 * Search folders and callback names are filed in a registry under the id of the script state that
 * is current when the call comes in. The two do-methods write through Registry::of, which makes a
 * missing record, while the queries read through Registry::find, which adds nothing. invoke turns
 * a callback into a function at the moment of the call, by looking up the global of the registered
 * name, so a script may register a name before it defines the function.
 */
#include "host/desktop/DesktopScriptController.h"

#include <algorithm>

#include "runtime/Function.h"

namespace host {

DesktopScriptController::DesktopScriptController(Host& host, Journal& journal)
    : ScriptController(journal), host_(host), registry_(std::make_shared<Registry>()) {
    registrations_.push_back(host_.onStateEnd([this](runtime::ScriptState& state) {
        std::erase_if(registry_->entries, [&](const Entry& e) { return e.state == state.id(); });
    }));
}

namespace {
// Comparing ids instead of pointers lets records be matched without reading a stored state.
runtime::StateId idOf(const runtime::ScriptState* state) { return state ? state->id() : 0; }
}  // namespace

// The reference points into a vector, so it holds only until an entry is added or erased.
DesktopScriptController::Entry& DesktopScriptController::Registry::of(const runtime::ScriptState* state) {
    for (auto& e : entries)
        if (e.state == idOf(state)) return e;
    entries.push_back({idOf(state), {}, {}});
    return entries.back();
}

const DesktopScriptController::Entry* DesktopScriptController::Registry::find(const runtime::ScriptState* state) const {
    for (const auto& e : entries)
        if (e.state == idOf(state)) return &e;
    return nullptr;
}

void DesktopScriptController::doAddScriptSearchPath(const std::string& path) {
    runtime::ScriptState* state = runtime::ScriptState::current();
    // Recorded as given, before a separator is added, so searchPaths returns the caller's own
    // spelling.
    registry_->of(state).paths.push_back(path);
    if (!state) return;
    std::string templ = path;
    if (!templ.empty() && templ.back() != '/' && templ.back() != '\\') templ += '/';
    templ += '?';
    // The folder added last is searched first: after "base" and then "mods", the path begins with
    // "mods/?;mods/?.lua;base/?;base/?.lua;".
    state->setSearchPath(templ + ";" + templ + ".lua;" + state->searchPath());
}

void DesktopScriptController::doRegisterCallback(const std::string& name, const std::string& functionName) {
    auto& callbacks = registry_->of(runtime::ScriptState::current()).callbacks;
    auto it = std::find_if(callbacks.begin(), callbacks.end(), [&](const auto& c) { return c.first == name; });
    // A repeated name takes the new function in place, so each callback has one function per
    // state.
    if (it != callbacks.end()) {
        it->second = functionName;
    } else {
        callbacks.emplace_back(name, functionName);
    }
}

std::vector<std::string> DesktopScriptController::searchPaths(const runtime::ScriptState* state) const {
    const Entry* e = registry_->find(state);
    return e ? e->paths : std::vector<std::string>{};
}

std::optional<std::string> DesktopScriptController::callbackFunction(const runtime::ScriptState* state,
                                                                     std::string_view name) const {
    const Entry* e = registry_->find(state);
    if (!e) return std::nullopt;
    for (const auto& [callback, function] : e->callbacks)
        if (callback == name) return function;
    return std::nullopt;
}

std::vector<runtime::ScriptState*> DesktopScriptController::statesWith(std::string_view name) const {
    std::vector<runtime::ScriptState*> out;
    for (const auto& e : registry_->entries) {
        // An id the host no longer resolves is left out, and id 0 is not looked up because no
        // state belongs to it.
        auto* state = e.state ? host_.stateOf(e.state) : nullptr;
        if (state && callbackFunction(state, name)) out.push_back(state);
    }
    return out;
}

bool DesktopScriptController::invoke(runtime::ScriptState& state, std::string_view name,
                                     std::initializer_list<runtime::Value> args) {
    auto function = callbackFunction(&state, name);
    if (!function) return false;
    runtime::Value fn = state.global(*function);
    if (!fn.isFunction()) return false;
    runtime::FunctionRef callee = fn.asFunction();
    runtime::Values values(args);
    return host_.call(&state, [&] { callee->call(values); });
}

}  // namespace host
