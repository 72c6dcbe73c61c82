#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "host/desktop/DesktopSettings.h"
#include "host/modules/BackStateHandler.h"
#include "host/modules/Floaters.h"
#include "host/modules/GamesMenu.h"
#include "host/modules/InputHandler.h"
#include "host/modules/UserActivityLogger.h"

namespace host {

// The machines of a venue from the canned file VENUE.json (a JSON list of machine records) in the settings'
// `gamesMenu.folder`; the auto-show flag lives for the run; the venues of machines and the venue names of display
// names from the settings' `venues`.
class DesktopGamesMenu : public GamesMenu {
public:
    DesktopGamesMenu(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : GamesMenu(journal), host_(host), settings_(std::move(settings)) {}

protected:
    runtime::TableRef doGetDataForCasinoName(const std::string& venue) override;
    bool doGetAutoShowMilestone() override { return autoShow_; }
    void doSetAutoShowMilestone(bool on) override { autoShow_ = on; }
    runtime::Value doGetMachineCasinoByMachineUI(const std::string& uiName) override;
    runtime::Value doGetCasinoNameFromDisplayName(const std::string& displayName) override;

private:
    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
    bool autoShow_ = false;
};

// The settings' venues ({"DISPLAY": {"name": VENUE, "machines": [UI, ...]}}): the display name of the venue named
// `venue`, or nil.
runtime::Value venueDisplayName(const DesktopSettings& settings, const std::string& venue);

// The back-key stack. The device's back key reaches it through pressBackKey.
class DesktopBackStateHandler : public BackStateHandler {
public:
    struct Entry {
        std::string state;
        std::string owner;
    };
    DesktopBackStateHandler(Host& host, Journal& journal) : BackStateHandler(journal), host_(host) {}

    // The back key: the top state's event {`state`, `owner`} on the bus; false when the stack is empty.
    bool backPressed();
    // Bottom to top.
    const std::vector<Entry>& stack() const { return stack_; }

protected:
    void doInsertBackState(const std::string& state, const std::string& owner) override;
    void doRemoveBackState(const std::string& state) override;
    std::string doGetEventNameForState(const std::string& state) override { return "BACK_PRESSED_" + state; }
    // The desktop never disables it: a log line, or the one saying it is ignored while the guide runs.
    void doEnable() override;

private:
    Host& host_;
    std::vector<Entry> stack_;
};

// The desktop draws no scene below the popups, so it only keeps whether their touches are blocked.
class DesktopInputHandler : public InputHandler {
public:
    using InputHandler::InputHandler;
    bool sceneInputEnabled() const { return enabled_; }

protected:
    void doDisableSceneInput() override { enabled_ = false; }
    void doEnableSceneInput() override { enabled_ = true; }

private:
    bool enabled_ = true;
};

// A floater is a log line: "Floaters: STATE over USER_ID", with the amount when one is given.
class DesktopFloaters : public Floaters {
public:
    DesktopFloaters(Host& host, Journal& journal) : Floaters(journal), host_(host) {}

protected:
    void doShowFloater(const std::string& userId, const std::string& state, const runtime::Value& addParams) override;

private:
    Host& host_;
};

// An activity is a log line: "UserActivityLogger: NAME".
class DesktopUserActivityLogger : public UserActivityLogger {
public:
    DesktopUserActivityLogger(Host& host, Journal& journal) : UserActivityLogger(journal), host_(host) {}

protected:
    // The activity is recorded in the harness's events map too.
    void doLogUserActivity(const std::string& name) override;

private:
    Host& host_;
};

// The device's back key on the desktop: while the app configuration's "isGuideActive" holds, the bus event
// "backBtn"; else the popup on screen's onBackPressed; else the top back state's event.
void pressBackKey(Host& host);

// The payload the host sends with a venue event. The returns to the venue floor ("EVENT_GAME_CLOSED",
// "pickASeatCancelledEvent", "pickASeatFailedEvent", "ON_VENUE_READY_TO_BE_SHOWN") carry the app configuration's
// "leftGameToSwitchGame" as it stands at the dispatch, unless the payload gives it.
runtime::Value venueEventPayload(Host& host, const std::string& eventId, const runtime::Value& payload);

}  // namespace host
