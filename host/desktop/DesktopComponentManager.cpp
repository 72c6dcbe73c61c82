/*
 * Loads script modules as components, runs their config and initComponent functions, updates the
 * ones that asked for it on every frame, and calls destroyComponent on unload. One registry, in
 * load order, ties a key to a script state and the module's table. The state is either the calling
 * script's or a package state that ends with the component. Script calls go through the host's
 * boundary, so a raised error comes back as false and load undoes its work. Because scripts may
 * load or unload components meanwhile, the loops run over copies and records are found again by
 * key.
 */
#include "host/desktop/DesktopComponentManager.h"

#include <algorithm>

#include "runtime/ScriptError.h"

namespace host {

using runtime::Value;

namespace {

// Ends a folder with a separator so that "?" can follow at once: "ui" becomes "ui/" and "ui/"
// stays. An empty folder stays empty, since "/" would mean the root.
std::string folderOf(const std::string& dir) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
    return dir + "/";
}

// The component's table: what its module gives, else the global of its name.
runtime::TableRef findComponent(runtime::ScriptState& state, const std::string& module, const std::string& dir,
                                const std::string& extension) {
    std::string folder = folderOf(dir);
    // With dir "ui" and extension ".lua" the prefix becomes "ui/?;ui/?.lua;", so the bare name is
    // tried before the one with the extension. An empty extension adds "ui/?;" alone.
    std::string prefix = folder + "?" + extension + ";";
    if (!extension.empty()) prefix = folder + "?;" + prefix;
    state.setSearchPath(prefix + state.searchPath());
    // Only the folder added here goes again: what the module did to the path meanwhile stays.
    auto restore = [&] {
        const std::string& path = state.searchPath();
        if (path.compare(0, prefix.size(), prefix) == 0) state.setSearchPath(path.substr(prefix.size()));
    };
    Value value;
    // The path is put back on both ways out: the state may be the caller's own, and a leftover
    // folder would change what its later require calls find.
    try {
        value = state.require(module);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (value.isTable()) return value.asTable();
    Value global = state.global(module);
    if (global.isTable()) return global.asTable();
    throw runtime::ScriptError("component '" + module + "' gives no component table");
}

// Calls a member function of the component, when it has one, through the host's boundary.
bool callMember(Host& host, runtime::ScriptState& state, const runtime::TableRef& table, const char* member,
                std::initializer_list<Value> args) {
    // The members are optional, so a missing one counts as success. False means that the call
    // itself failed at the host's boundary.
    Value fn = table->get(member);
    if (!fn.isFunction()) return true;
    runtime::FunctionRef callee = fn.asFunction();
    runtime::Values values(args);
    return host.call(&state, [&] { callee->call(values); });
}

}  // namespace

const DesktopComponentManager::Component* DesktopComponentManager::Registry::find(std::string_view key) const {
    for (const auto& c : components)
        if (c.key == key) return &c;
    return nullptr;
}

DesktopComponentManager::DesktopComponentManager(Host& host, Journal& journal, std::shared_ptr<AppPackage> app)
    : ComponentManager(journal),
      host_(host),
      app_(app ? std::move(app) : std::make_shared<AppPackage>()),
      registry_(std::make_shared<Registry>()) {
    // When a state ends, its components' tables can no longer be called, so their records go
    // without a destroyComponent call, whoever owned the state.
    registrations_.push_back(host_.onStateEnd([this](runtime::ScriptState& state) {
        std::erase_if(registry_->components, [&](const Component& c) { return c.state == state.id(); });
    }));
    registrations_.push_back(
        host_.addFrameTask(Host::FramePhase::Updates, [this](double dt) { update(host_, registry_, dt); }));
}

bool DesktopComponentManager::doLoadComponent(const std::string& name, const std::string& dir, const Value& flag,
                                              const runtime::TableRef& initTable, const Value& extension) {
    std::string ext = extension.isString() ? extension.asString() : std::string(".lua");
    auto* current = runtime::ScriptState::current();
    // A call from a living state puts the component into that state, which then outlives it.
    // Otherwise the component gets a package state of its own. The name serves as both key and
    // module.
    if (current && host_.alive(current)) return load(*current, false, name, name, dir, flag.truthy(), initTable, ext);
    auto* state = createPackageState(name, Road::Desktop);
    return state && load(*state, true, name, name, dir, flag.truthy(), initTable, ext);
}

void DesktopComponentManager::doUnloadComponent(const std::string& name, const Value& /*dir*/) {
    if (!unload(name)) host_.write("[WARN] ComponentManager.unloadComponent: no component " + name);
}

runtime::ScriptState* DesktopComponentManager::createPackageState(const std::string& name, Road road) {
    auto& state = host_.createState(name);
    bool ok = host_.call(&state, [&] {
        if (road == Road::Desktop) {
            app_->setUpDesktopState(state);
        } else {
            app_->setUpDeviceState(state);
        }
        // The folders "a" and "b/" give "a/?;a/?.lua;b/?;b/?.lua;". This runs after the set-up, so
        // the block stands ahead of whatever path the set-up left.
        std::string block;
        for (const auto& folder : packagePaths_) {
            std::string f = folderOf(folder);
            block += f + "?;" + f + "?.lua;";
        }
        state.setSearchPath(block + state.searchPath());
    });
    if (ok) return &state;
    host_.write("[ERROR] ComponentManager: the package state " + name + " could not be set up");
    host_.destroyState(state);
    return nullptr;
}

void DesktopComponentManager::fail(runtime::ScriptState& state, bool ownsState, const std::string& key) {
    // A failure before load has added the record finds nothing to erase. destroyComponent is not
    // called for a component that did not start.
    std::erase_if(registry_->components, [&](const Component& c) { return c.key == key; });
    host_.write("[ERROR] ComponentManager: component " + key + " could not be started");
    if (ownsState) host_.destroyState(state);
}

bool DesktopComponentManager::load(runtime::ScriptState& state, bool ownsState, const std::string& key,
                                   const std::string& module, const std::string& dir, bool updates,
                                   const runtime::TableRef& initTable, const std::string& extension) {
    // The component already running keeps the key. A state made for the second one must end here,
    // because the caller keeps no hold on it.
    if (registry_->find(key)) {
        host_.write("[WARN] ComponentManager: component " + key + " is already loaded");
        if (ownsState) host_.destroyState(state);
        return false;
    }
    runtime::TableRef table;
    if (!host_.call(&state, [&] { table = findComponent(state, module, dir, extension); })) {
        fail(state, ownsState, key);
        return false;
    }
    // The record goes in before the start-up calls, so a script that asks for the key from config
    // or initComponent finds it, and a nested load of the same key is refused.
    registry_->components.push_back({key, state.id(), ownsState, updates, table});
    if (!callMember(host_, state, table, "config", {}) ||
        !callMember(host_, state, table, "initComponent", {initTable ? Value(initTable) : Value()})) {
        fail(state, ownsState, key);
        return false;
    }
    return true;
}

bool DesktopComponentManager::unload(const std::string& key) {
    const Component* found = registry_->find(key);
    if (!found) return false;
    // A copy is needed because the erase invalidates the found pointer. The record goes before
    // destroyComponent runs, so a nested unload of the same key returns false instead of
    // destroying twice.
    Component component = *found;
    std::erase_if(registry_->components, [&](const Component& c) { return c.key == key; });
    if (auto* state = host_.stateOf(component.state)) {
        // The result is ignored on purpose of order: an owned state ends even when
        // destroyComponent raises.
        callMember(host_, *state, component.table, "destroyComponent", {});
        if (component.ownsState) host_.destroyState(*state);
    }
    return true;
}

// keys() returns a copy, so unload may change the registry under the loop; a key that another
// component's destroy has already removed is just not found.
void DesktopComponentManager::unloadAll() {
    // A component's destroy may load or unload others: go on until none is left, but never endlessly.
    for (int round = 0; round < 8 && !registry_->components.empty(); ++round)
        for (const auto& key : keys()) unload(key);
}

void DesktopComponentManager::update(Host& host, const std::shared_ptr<Registry>& registry, double dt) {
    // An update may load or unload components and so move the vector's elements. A component
    // loaded during this pass gets its first update on the next one.
    auto snapshot = registry->components;
    for (const auto& c : snapshot) {
        if (!c.updates) continue;
        // One unloaded by an earlier update of this pass gets no more calls.
        const Component* live = registry->find(c.key);
        // The key may have been loaded again into another state during this pass; comparing the
        // states keeps the old table from being called there.
        auto* state = live && live->state == c.state ? host.stateOf(c.state) : nullptr;
        if (!state) continue;
        callMember(host, *state, c.table, "update", {dt, dt, host.time()});
    }
}

bool DesktopComponentManager::isLoaded(std::string_view key) const { return registry_->find(key) != nullptr; }

runtime::ScriptState* DesktopComponentManager::stateOf(std::string_view key) const {
    const Component* c = registry_->find(key);
    return c ? host_.stateOf(c->state) : nullptr;
}

std::vector<std::string> DesktopComponentManager::keys() const {
    std::vector<std::string> out;
    for (const auto& c : registry_->components) out.push_back(c.key);
    return out;
}

}  // namespace host
