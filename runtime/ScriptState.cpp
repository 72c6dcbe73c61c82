#include "runtime/ScriptState.h"

#include <cstdio>

#include "runtime/ScriptError.h"

namespace runtime {

namespace {
thread_local ScriptState* currentState = nullptr;
}

ScriptState::ScriptState(std::string name) : name_(std::move(name)), globals_(Table::make()) {}

ScriptState::~ScriptState() {
    if (currentState == this) currentState = nullptr;
}

void ScriptState::print(std::string_view text) const {
    if (printSink_) {
        printSink_(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
}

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

Value ScriptState::require(const std::string& name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    if (loading_.count(name)) throw ScriptError("loop or previous error loading module '" + name + "'");
    auto it = preload_.find(name);
    if (it == preload_.end())
        throw ScriptError("module '" + name + "' not found:\n\tno field package.preload['" + name + "']");
    loading_.insert(name);
    Value result;
    try {
        CurrentState guard(*this);
        result = it->second(*this, name);
    } catch (...) {
        loading_.erase(name);
        throw;
    }
    loading_.erase(name);
    if (result.isNil()) result = Value(true);
    loaded_[name] = result;
    return result;
}

bool ScriptState::isLoaded(std::string_view name) const { return loaded_.find(name) != loaded_.end(); }

void ScriptState::forget(std::string_view name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) loaded_.erase(it);
}

ScriptState* ScriptState::current() { return currentState; }

CurrentState::CurrentState(ScriptState& state) : previous_(currentState) { currentState = &state; }

CurrentState::~CurrentState() { currentState = previous_; }

std::optional<std::string> protectedCall(const std::function<void()>& f) {
    try {
        f();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

}  // namespace runtime
