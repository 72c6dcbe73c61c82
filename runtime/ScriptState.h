#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace runtime {

class ScriptState;
class ModuleCatalog;

// A compiled module's body: runs once per state and gives the module's value (nothing counts as true).
using ModuleLoader = std::function<Value(ScriptState& state, const std::string& name)>;

// A script state's serial id: never reused, so a record of one outlives the state without dangling; 0 is none.
using StateId = unsigned long long;

// One package's world: its globals, bound host modules, loaded modules, print sink, develop flag and random
// generator. Nothing of a package lives in C++ statics; what its scripts keep in module scope lives here.
class ScriptState {
public:
    using PrintSink = std::function<void(std::string_view line)>;
    using ModuleBinder = std::function<ObjectRef(std::string_view name)>;

    explicit ScriptState(std::string name = "main");
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;
    ~ScriptState();

    const std::string& name() const { return name_; }
    StateId id() const { return id_; }

    // The global name map.
    const TableRef& globals() const { return globals_; }
    Value global(std::string_view name) const { return globals_->get(Value(name)); }
    void setGlobal(std::string_view name, Value v) { globals_->set(Value(name), std::move(v)); }

    // The runtime's print: one call writes one log entry (which may hold several lines).
    void print(std::string_view text) const;
    void setPrintSink(PrintSink sink) { printSink_ = std::move(sink); }

    // Host module binding: makes the host's module available in this state under its name; null when the host
    // lacks it (optional modules may be absent, callers cope).
    void setModuleBinder(ModuleBinder binder) { binder_ = std::move(binder); }
    ObjectRef bindModule(std::string_view name);
    // A module bound earlier, or null.
    ObjectRef boundModule(std::string_view name) const;
    // By type: T names its module as `T::kName`.
    template <class T>
    std::shared_ptr<T> bound() const {
        return std::dynamic_pointer_cast<T>(boundModule(T::kName));
    }
    template <class T>
    std::shared_ptr<T> bind() {
        return std::dynamic_pointer_cast<T>(bindModule(T::kName));
    }

    // Module loading: a module runs at most once per state; a failed load leaves no record, so a later
    // require retries it. The searchers run in order: preloaded modules, the search path (compiled modules of
    // a mounted catalog, then data modules on disk; the first existing candidate wins), then the extra
    // searcher (the on-device one). Not found: "module 'X' not found:" and one line per place tried.
    void preload(std::string name, ModuleLoader loader);
    Value require(const std::string& name);
    // The same, with files tried for this very name before the search path (after the preloaded modules):
    // a reader that knows where its file lies names it exactly, without putting it on the path for every
    // module that loads meanwhile.
    Value require(const std::string& name, const std::vector<std::string>& firstFiles);
    bool isLoaded(std::string_view name) const;
    void forget(std::string_view name);

    // The search path: ";"-separated templates in which "?" stands for the module name.
    const std::string& searchPath() const { return searchPath_; }
    void setSearchPath(std::string path) { searchPath_ = std::move(path); }
    // Compiled modules answer for search-path candidates under `root`.
    void mount(std::string root, std::shared_ptr<const ModuleCatalog> catalog);
    // A searcher gives a loader, or nothing and the text of the places it tried.
    using Searcher =
        std::function<std::optional<ModuleLoader>(ScriptState& state, const std::string& name, std::string& notFound)>;
    void setExtraSearcher(Searcher searcher) { extraSearcher_ = std::move(searcher); }
    // Where the path searcher finds a module: the first existing candidate, or nothing.
    std::optional<std::string> searchPathFor(const std::string& name) const;

    // The develop flag: written once (by `globals`), false until then.
    bool developFlag() const { return developFlag_.value_or(false); }
    bool developFlagSet() const { return developFlag_.has_value(); }
    void setDevelopFlag(bool v) {
        if (!developFlag_) developFlag_ = v;
    }

    // The state's shared random generator.
    std::mt19937& random() { return random_; }

    // The state that the host is calling into on this thread, or null.
    static ScriptState* current();

private:
    friend class CurrentState;

    std::string name_;
    StateId id_;
    TableRef globals_;
    PrintSink printSink_;
    ModuleBinder binder_;
    std::map<std::string, ObjectRef, std::less<>> boundModules_;
    std::map<std::string, ModuleLoader, std::less<>> preload_;
    std::map<std::string, Value, std::less<>> loaded_;
    std::set<std::string, std::less<>> loading_;
    std::string searchPath_;
    std::vector<std::pair<std::string, std::shared_ptr<const ModuleCatalog>>> mounts_;
    Searcher extraSearcher_;

    std::optional<ModuleLoader> findOnPath(const std::string& name, const std::vector<std::string>& firstFiles,
                                           std::string& notFound) const;
    std::vector<std::string> candidates(const std::string& name) const;
    const ModuleLoader* compiled(const std::string& candidate) const;
    std::optional<bool> developFlag_;
    std::mt19937 random_;
};

// Sets the current state for the lifetime of the guard and restores the previous one after.
class CurrentState {
public:
    explicit CurrentState(ScriptState& state);
    // Null: no state is current, for what the host runs on its own behalf.
    explicit CurrentState(ScriptState* state);
    ~CurrentState();
    CurrentState(const CurrentState&) = delete;
    CurrentState& operator=(const CurrentState&) = delete;

private:
    ScriptState* previous_;
};

// A path that a package names (a configuration file, a script folder): relative, without a ".." step, and
// without the search path's ";" and "?" or control characters, so it neither climbs out of the folder it is
// read from nor adds or changes entries of a search path.
bool isSafePackagePath(std::string_view path);

// Protected call: runs f, catching a ScriptError or std::exception. Gives the error text, or nothing on success.
std::optional<std::string> protectedCall(const std::function<void()>& f);

}  // namespace runtime
