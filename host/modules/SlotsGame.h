#pragma once

#include <memory>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// The machine the player sits at, as scripts hold it.
class SlotMachine : public runtime::Object {
public:
    std::string_view className() const override { return "SlotMachine"; }
    bool isHostData() const override { return true; }
    // The machine's record: `uiName`, `childGameUIName` (its bonus game's ui name, when it has one), ...
    virtual runtime::TableRef getGameData() = 0;
};

// The venue's slot machines and bonus games.
class SlotsGame : public HostModule {
public:
    static constexpr std::string_view kName = "SlotsGame";
    explicit SlotsGame(Journal& journal) : HostModule(kName, journal) {}
    // The machine the player sits at, or null.
    virtual std::shared_ptr<SlotMachine> getCurrent() = 0;
    // Takes the player off the current machine; the flag is the engine's.
    virtual void leaveGame(const runtime::Value& flag) = 0;
    virtual bool isActiveGame() = 0;
    virtual double getNumOfBonusGamesInCasino() = 0;
    // The ui name of the bonus game that runs now, and of the one marked to run once its download ends: a text,
    // empty or nil when there is none.
    virtual runtime::Value getCurrBonusUIName() = 0;
    virtual runtime::Value getCurrRunOnDownloadBonusUIName() = 0;
    // The venue's machines, each {`uiName`, `bonusGameName` when it has a bonus game, ...}, or null.
    virtual runtime::TableRef getGamesData() = 0;
    // False while the machine may not be left (a spin or a bonus game under way).
    bool canLeaveGame() { return journalled("canLeaveGame", &SlotsGame::doCanLeaveGame); }

protected:
    virtual bool doCanLeaveGame() = 0;
};

}  // namespace host
