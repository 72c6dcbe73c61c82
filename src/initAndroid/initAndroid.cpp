/*
 * Finds and loads script modules through two host functions held as globals of the script state.
 * `search` walks the search path and, at the first entry the host accepts, returns a loader bound
 * to that entry, so nothing is loaded until that loader runs. `load` then fetches the chunk, runs
 * it and returns its result. `loadInitAndroid` has to run first, since it installs the searcher.
 */
#include "initAndroid/initAndroid.h"

#include "runtime/Function.h"
#include "runtime/ScriptError.h"

namespace orvo::initAndroid {

using runtime::ScriptError;
using runtime::ScriptState;
using runtime::Value;

namespace {

constexpr std::string_view kAppFolder = "main/";

Value callHost(ScriptState& state, const char* function, const std::string& name, const std::string& entry) {
    Value fn = state.global(function);
    if (!fn.isFunction()) throw ScriptError(std::string("attempt to call a nil value (global '") + function + "')");
    return (*fn.asFunction())({Value(name), Value(entry)});
}

}  // namespace

// Not finding adds nothing to the not-found text: the empty text is the searcher's answer.
std::optional<runtime::ModuleLoader> search(ScriptState& state, const std::string& name, std::string&) {
    state.print("android searcher: " + name);
    const std::string& path = state.searchPath();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find(';', start);
        // The last entry has no ";" after it, so the end of the path closes it.
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(start, end - start);
        start = end + 1;
        // From "main/?.lua;lib/?.lua;main/x" only the first entry reaches the host: the second
        // lies outside "main/" and the third has no "?".
        if (entry.empty() || entry.rfind(kAppFolder, 0) != 0 || entry.find('?') == std::string::npos) continue;
        if (callHost(state, "androidSearcher", name, entry) != Value(true)) continue;
        // The entry is captured by value, because the loop's string no longer exists when the
        // loader runs.
        return runtime::ModuleLoader(
            [entry](ScriptState& s, const std::string& module) -> Value { return load(s, module, entry); });
    }
    return std::nullopt;
}

Value load(ScriptState& state, const std::string& name, const std::string& entry) {
    Value chunk = callHost(state, "androidLoader", name, entry);
    if (!chunk.isFunction())
        throw ScriptError("error loading module '" + name + "' from the app package entry '" + entry + "':\n\t" +
                          (chunk.isNil() ? "no module text" : "the module text does not compile"));
    return (*chunk.asFunction())({Value(name), Value(entry)});
}

Value loadInitAndroid(ScriptState& state, const std::string&) {
    state.setExtraSearcher(search);
    return {};
}

}  // namespace orvo::initAndroid
