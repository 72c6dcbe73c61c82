#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Script loading and the host's calls into scripts, both for the script state that makes the call.
class ScriptController : public HostModule {
public:
    static constexpr std::string_view kName = "ScriptController";
    explicit ScriptController(Journal& journal) : HostModule(kName, journal) {}
    // Puts a folder in front of the state's module search path.
    void addScriptSearchPath(const std::string& path) {
        journalled("addScriptSearchPath", &ScriptController::doAddScriptSearchPath, path);
    }
    // From now on the host calls the state's global function `functionName` for the callback `name`
    // ("touchEvent", "update"). A later registration of the same name replaces the earlier one.
    void registerCallback(const std::string& name, const std::string& functionName) {
        journalled("registerCallback", &ScriptController::doRegisterCallback, name, functionName);
    }

protected:
    virtual void doAddScriptSearchPath(const std::string& path) = 0;
    virtual void doRegisterCallback(const std::string& name, const std::string& functionName) = 0;
};

}  // namespace host
