#pragma once

#include "host/HostModule.h"

namespace host {

// Touches on the scenes below the popup layers: blocked and given back. The last call wins.
class InputHandler : public HostModule {
public:
    static constexpr std::string_view kName = "InputHandler";
    explicit InputHandler(Journal& journal) : HostModule(kName, journal) {}
    void disableSceneInput() { journalled("disableSceneInput", &InputHandler::doDisableSceneInput); }
    void enableSceneInput() { journalled("enableSceneInput", &InputHandler::doEnableSceneInput); }

protected:
    virtual void doDisableSceneInput() = 0;
    virtual void doEnableSceneInput() = 0;
};

}  // namespace host
