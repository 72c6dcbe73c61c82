/*
 * Runs one script state: finds, loads and caches its modules and tracks which state is current on
 * the calling thread. A require goes from the record of loaded modules to the preloaded ones, then
 * the search path, then the extra searcher, and the loader it finds runs under a CurrentState
 * guard. The search path, mounts, preloads and searcher are read at each lookup, so they must be
 * set before the require that relies on them. Two free helpers check paths named by packages and
 * turn exceptions into text.
 */
#include "runtime/ScriptState.h"

#include <atomic>
#include <cstdio>

#include <filesystem>

#include "runtime/ConfigReader.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/ScriptError.h"

namespace runtime {

namespace {
// One pointer per thread, so a guard on one thread leaves the current state of another alone.
thread_local ScriptState* currentState = nullptr;
// Starts at 1 because id 0 means no state; atomic, so states created on different threads still
// get distinct ids.
std::atomic<StateId> nextStateId{1};
}  // namespace

ScriptState::ScriptState(std::string name) : name_(std::move(name)), id_(nextStateId++), globals_(Table::make()) {}

ScriptState::~ScriptState() {
    if (currentState == this) currentState = nullptr;
}

void ScriptState::print(std::string_view text) const {
    if (printSink_) {
        printSink_(text);
    } else {
        // Written by length, since a string_view need not end in a null byte.
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
}

// Only a module that was found is recorded, so a name the binder lacks is asked for again on the
// next call. The record keeps the host name: "ScriptUtils" is looked up here as such even though
// its global is Utils.
ObjectRef ScriptState::bindModule(std::string_view name) {
    auto it = boundModules_.find(name);
    if (it != boundModules_.end()) return it->second;
    ObjectRef module = binder_ ? binder_(name) : nullptr;
    if (module) {
        boundModules_.emplace(std::string(name), module);
        // "ScriptUtils" is known to scripts as Utils.
        setGlobal(name == "ScriptUtils" ? std::string_view("Utils") : name, Value(module));
    }
    return module;
}

ObjectRef ScriptState::boundModule(std::string_view name) const {
    auto it = boundModules_.find(name);
    return it == boundModules_.end() ? nullptr : it->second;
}

void ScriptState::preload(std::string name, ModuleLoader loader) { preload_[std::move(name)] = std::move(loader); }

void ScriptState::mount(std::string root, std::shared_ptr<const ModuleCatalog> catalog) {
    std::string r = normalisePath(root);
    // The closing slash makes the prefix test in compiled() stop at a folder boundary: root "a/b/"
    // does not claim "a/bc/x".
    if (!r.empty() && r.back() != '/') r += '/';
    mounts_.emplace_back(std::move(r), std::move(catalog));
}

// Dots in the name become slashes before it replaces each "?". With the path "x/?.lua;;y/?", the
// name "a.b" gives "x/a/b.lua" and "y/a/b"; the empty template is skipped.
std::vector<std::string> ScriptState::candidates(const std::string& name) const {
    std::string file = name;
    for (char& c : file)
        if (c == '.') c = '/';
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= searchPath_.size()) {
        size_t end = searchPath_.find(';', start);
        if (end == std::string::npos) end = searchPath_.size();
        std::string templ = searchPath_.substr(start, end - start);
        start = end + 1;
        if (templ.empty()) continue;
        std::string candidate;
        for (char c : templ) candidate += c == '?' ? file : std::string(1, c);
        out.push_back(std::move(candidate));
    }
    return out;
}

// Mounts are asked in the order they were added, and a catalog without the module passes the
// question to the next one.
const ModuleLoader* ScriptState::compiled(const std::string& candidate) const {
    std::string path = normalisePath(candidate);
    for (const auto& [root, catalog] : mounts_) {
        if (path.compare(0, root.size(), root) != 0) continue;
        if (const auto* loader = catalog->find(path.substr(root.size()))) return loader;
    }
    return nullptr;
}

std::optional<std::string> ScriptState::searchPathFor(const std::string& name) const {
    for (const auto& candidate : candidates(name)) {
        // The error_code overload reports a file system error as false instead of throwing, so an
        // unreadable place counts as no file.
        std::error_code ec;
        if (compiled(candidate) || std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<ModuleLoader> ScriptState::findOnPath(const std::string& name, const std::vector<std::string>& firstFiles,
                                                    std::string& notFound) const {
    std::vector<std::string> tried = firstFiles;
    for (auto& candidate : candidates(name)) tried.push_back(std::move(candidate));
    for (const auto& candidate : tried) {
        // Both kinds are checked per candidate, so a file on disk for an earlier candidate wins
        // over a compiled module for a later one.
        if (const auto* loader = compiled(candidate)) return *loader;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            // A data module: a configuration file, read and never executed; its `entry` calls reach the
            // global `entry` in force.
            return ModuleLoader([candidate](ScriptState& state, const std::string& module) -> Value {
                // The file is read when the loader runs, not when it is found, and completely
                // before the first record is handed over, so a ScriptError from reading reaches no
                // `entry` call.
                std::vector<TableRef> records;
                try {
                    records = readEntryFile(candidate);
                } catch (const ScriptError& e) {
                    throw ScriptError("error loading module '" + module + "' from file '" + candidate + "':\n\t" +
                                      e.what());
                }
                for (const auto& record : records) {
                    // Looked up anew for each record, so an `entry` call that replaces the global
                    // takes effect from the next record on.
                    Value entry = state.global("entry");
                    if (!entry.isFunction()) throw ScriptError("attempt to call a nil value (global 'entry')");
                    (*entry.asFunction())({Value(record)});
                }
                return {};
            });
        }
        notFound += "\n\tno file '" + candidate + "'";
    }
    return std::nullopt;
}

Value ScriptState::require(const std::string& name) { return require(name, {}); }

Value ScriptState::require(const std::string& name, const std::vector<std::string>& firstFiles) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    // A name stays in loading_ while its loader runs, so A requiring B requiring A ends here
    // instead of recursing forever.
    if (loading_.count(name)) throw ScriptError("loop or previous error loading module '" + name + "'");
    std::optional<ModuleLoader> loader;
    if (auto it = preload_.find(name); it != preload_.end()) loader = it->second;
    std::string notFound = "\n\tno field package.preload['" + name + "']";
    if (!loader) loader = findOnPath(name, firstFiles, notFound);
    if (!loader && extraSearcher_) loader = extraSearcher_(*this, name, notFound);
    if (!loader) throw ScriptError("module '" + name + "' not found:" + notFound);
    loading_.insert(name);
    Value result;
    try {
        CurrentState guard(*this);
        result = (*loader)(*this, name);
    } catch (...) {
        // Without this, a failed module would be reported as a loop on each later require.
        loading_.erase(name);
        throw;
    }
    loading_.erase(name);
    // A module that stored its own record while loading keeps it.
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    if (result.isNil()) result = Value(true);
    loaded_[name] = result;
    return result;
}

bool ScriptState::isLoaded(std::string_view name) const { return loaded_.find(name) != loaded_.end(); }

// Drops only the loaded record; a preloaded loader stays, so the next require runs it again.
void ScriptState::forget(std::string_view name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) loaded_.erase(it);
}

ScriptState* ScriptState::current() { return currentState; }

CurrentState::CurrentState(ScriptState& state) : CurrentState(&state) {}

// Guards nest by each keeping the pointer it replaced, so they must end in reverse order on the
// thread that made them.
CurrentState::CurrentState(ScriptState* state) : previous_(currentState) { currentState = state; }

CurrentState::~CurrentState() { currentState = previous_; }

bool isSafePackagePath(std::string_view path) {
    if (path.empty()) return true;
    if (path[0] == '/' || path[0] == '\\') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        // Compares whole steps: "a/../b" is refused, "a/..b" is not.
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    for (char c : path) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the control
        // character test, refusing UTF-8 names.
        auto u = static_cast<unsigned char>(c);
        if (c == ';' || c == '?' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

// An exception not derived from std::exception passes through. Test the result for presence, not
// for text, as a message may be empty.
std::optional<std::string> protectedCall(const std::function<void()>& f) {
    try {
        f();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

}  // namespace runtime
