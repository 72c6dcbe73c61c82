#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "host/modules/ScriptController.h"

namespace host {

// Keeps, per script state, the folders it added to its search path and the callbacks it registered, for the
// component manager and the runner; a state's records go when it ends. A call made outside any state is kept
// under no state (nullptr) and changes no search path.
class DesktopScriptController : public ScriptController {
public:
    DesktopScriptController(Host& host, Journal& journal);

    // The folders in the order added.
    std::vector<std::string> searchPaths(const runtime::ScriptState* state) const;
    // The global function registered for the callback, or nothing.
    std::optional<std::string> callbackFunction(const runtime::ScriptState* state, std::string_view name) const;
    // The live states that registered the callback, in the order of their first registration of any callback.
    std::vector<runtime::ScriptState*> statesWith(std::string_view name) const;
    // Calls the state's registered global function with the arguments through the host's call boundary.
    // False when nothing is registered, the global is no function, or the call raised (logged by the host).
    bool invoke(runtime::ScriptState& state, std::string_view name, std::initializer_list<runtime::Value> args);

private:
    // Puts "<path>/?;<path>/?.lua;" in front of the current state's search path.
    void doAddScriptSearchPath(const std::string& path) override;
    void doRegisterCallback(const std::string& name, const std::string& functionName) override;

    struct Entry {
        runtime::StateId state;  // 0: no state
        std::vector<std::string> paths;
        std::vector<std::pair<std::string, std::string>> callbacks;
    };
    struct Registry {
        std::vector<Entry> entries;
        Entry& of(const runtime::ScriptState* state);
        const Entry* find(const runtime::ScriptState* state) const;
    };

    Host& host_;
    // The state-end hook holds it weakly, so it never reaches a module that is gone.
    std::shared_ptr<Registry> registry_;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
