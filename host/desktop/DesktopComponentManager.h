#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/core/AppPackage.h"
#include "host/modules/ComponentManager.h"

namespace host {

// The desktop's component loader. It also makes the package states of both start-up roads: the app's catalogs
// are mounted in a desktop package state, the on-device searcher is set up in a device one, and the runner's
// extra folders (`setPackagePaths`) go in front of either's search path.
class DesktopComponentManager : public ComponentManager {
public:
    enum class Road { Desktop, Device };

    DesktopComponentManager(Host& host, Journal& journal, std::shared_ptr<AppPackage> app);

    AppPackage& app() { return *app_; }
    void setPackagePaths(std::vector<std::string> folders) { packagePaths_ = std::move(folders); }

    // A new package state of the road, or null when its set-up raised (logged).
    runtime::ScriptState* createPackageState(const std::string& name, Road road);
    // Loads the module `module` as a component under `key` into `state`; with `ownsState` the state ends when
    // the component goes. False (logged) when it could not be loaded or started.
    bool load(runtime::ScriptState& state, bool ownsState, const std::string& key, const std::string& module,
              const std::string& dir, bool updates, const runtime::TableRef& initTable,
              const std::string& extension = ".lua");
    // Destroys the component and, when it owns its state, ends the state (at the end of the frame when asked
    // from inside it). False when no component has the key.
    bool unload(const std::string& key);
    // Unloads every component, in the order they were loaded.
    void unloadAll();

    bool isLoaded(std::string_view key) const;
    runtime::ScriptState* stateOf(std::string_view key) const;
    std::vector<std::string> keys() const;

private:
    bool doLoadComponent(const std::string& name, const std::string& dir, const runtime::Value& flag,
                         const runtime::TableRef& initTable, const runtime::Value& extension) override;
    void doUnloadComponent(const std::string& name, const runtime::Value& dir) override;

    struct Component {
        std::string key;
        runtime::StateId state;
        bool ownsState;
        bool updates;
        runtime::TableRef table;
    };
    struct Registry {
        std::vector<Component> components;
        const Component* find(std::string_view key) const;
    };

    static void update(Host& host, const std::shared_ptr<Registry>& registry, double dt);
    void fail(runtime::ScriptState& state, bool ownsState, const std::string& key);

    Host& host_;
    std::shared_ptr<AppPackage> app_;
    std::vector<std::string> packagePaths_;
    // The frame task and the state-end hook hold it weakly, so they never reach a manager that is gone.
    std::shared_ptr<Registry> registry_;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
