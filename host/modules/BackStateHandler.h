#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The back-key state stack: the back key goes to the state on top, as the bus event that
// getEventNameForState names for it.
// - Inserting a state that is already on the stack under the same owner keeps one entry, moved to the top.
// - removeBackState removes every entry of the state, whatever its owner; a state not on the stack is no error.
// - enable turns the back-key handling on again after a machine's loading turned it off; while the app
//   configuration's "isGuideActive" is true the host ignores it (the guide then gets the back key as "backBtn").
class BackStateHandler : public HostModule {
public:
    static constexpr std::string_view kName = "BackStateHandler";
    explicit BackStateHandler(Journal& journal) : HostModule(kName, journal) {}
    void insertBackState(const std::string& state, const std::string& owner) {
        journalled("insertBackState", &BackStateHandler::doInsertBackState, state, owner);
    }
    void removeBackState(const std::string& state) {
        journalled("removeBackState", &BackStateHandler::doRemoveBackState, state);
    }
    void enable() { journalled("enable", &BackStateHandler::doEnable); }
    // The id of the event dispatched when the back key is pressed in that state; the same for every call.
    std::string getEventNameForState(const std::string& state) {
        return journalled("getEventNameForState", &BackStateHandler::doGetEventNameForState, state);
    }

protected:
    virtual void doInsertBackState(const std::string& state, const std::string& owner) = 0;
    virtual void doRemoveBackState(const std::string& state) = 0;
    virtual std::string doGetEventNameForState(const std::string& state) = 0;
    virtual void doEnable() = 0;
};

}  // namespace host
