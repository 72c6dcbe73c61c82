#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// Loads and unloads script components: module tables (or globals) of plain functions `initComponent`, `update`,
// `destroyComponent` and, optionally, `config`, which the host calls.
// - A component is found as the module `name` in the folder `dir` (the file `name` followed by `extension`,
//   ".lua" when absent), then as any module of that name on the search path.
// - Loaded from inside a script state, it lives in that state (its globals are the caller's); loaded from
//   outside any state, it gets a package state of its own, which ends when it is unloaded.
// - `config` runs after the load, then `initComponent(initTable)`. A load or start that raises is logged at
//   the host's boundary and leaves nothing loaded.
// - With a true `flag` the host calls `update(elapsedTime, absoluteDt, absoluteTime)` every frame.
// - Components are keyed by name: an unload finds the component whatever its folder is written as.
class ComponentManager : public HostModule {
public:
    static constexpr std::string_view kName = "ComponentManager";
    explicit ComponentManager(Journal& journal) : HostModule(kName, journal) {}
    bool loadComponent(const std::string& name, const std::string& dir, const runtime::Value& flag,
                       const runtime::TableRef& initTable, const runtime::Value& extension = {}) {
        return journalled("loadComponent", &ComponentManager::doLoadComponent, name, dir, flag, initTable, extension);
    }
    // Calls `destroyComponent` and forgets the component; an unknown name is a log line.
    void unloadComponent(const std::string& name, const runtime::Value& dir = {}) {
        journalled("unloadComponent", &ComponentManager::doUnloadComponent, name, dir);
    }

protected:
    virtual bool doLoadComponent(const std::string& name, const std::string& dir, const runtime::Value& flag,
                                 const runtime::TableRef& initTable, const runtime::Value& extension) = 0;
    virtual void doUnloadComponent(const std::string& name, const runtime::Value& dir) = 0;
};

}  // namespace host
