#pragma once

#include <memory>
#include <string>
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
    // The smart-asset key of the machine's package.
    virtual std::string getAssetKey() = 0;
};

// The venue's slot machines and bonus games.
class SlotsGame : public HostModule {
public:
    static constexpr std::string_view kName = "SlotsGame";
    explicit SlotsGame(Journal& journal) : HostModule(kName, journal) {}
    // The machine the player sits at, or null.
    std::shared_ptr<SlotMachine> getCurrent() { return journalled("getCurrent", &SlotsGame::doGetCurrent); }
    // Takes the player off the current machine; the flag is the engine's.
    void leaveGame(const runtime::Value& flag) { journalled("leaveGame", &SlotsGame::doLeaveGame, flag); }
    bool isActiveGame() { return journalled("isActiveGame", &SlotsGame::doIsActiveGame); }
    double getNumOfBonusGamesInCasino() {
        return journalled("getNumOfBonusGamesInCasino", &SlotsGame::doGetNumOfBonusGamesInCasino);
    }
    // The ui name of the bonus game that runs now, and of the one marked to run once its download ends: a text,
    // empty or nil when there is none.
    // The smart-asset key of the bonus game that runs now: a text, empty or nil when there is none.
    runtime::Value getCurrentBonusKey() { return journalled("getCurrentBonusKey", &SlotsGame::doGetCurrentBonusKey); }
    runtime::Value getCurrBonusUIName() { return journalled("getCurrBonusUIName", &SlotsGame::doGetCurrBonusUIName); }
    runtime::Value getCurrRunOnDownloadBonusUIName() {
        return journalled("getCurrRunOnDownloadBonusUIName", &SlotsGame::doGetCurrRunOnDownloadBonusUIName);
    }
    // The venue's machines, each {`uiName`, `bonusGameName` when it has a bonus game, ...}, or null.
    runtime::TableRef getGamesData() { return journalled("getGamesData", &SlotsGame::doGetGamesData); }
    // False while the machine may not be left (a spin or a bonus game under way).
    bool canLeaveGame() { return journalled("canLeaveGame", &SlotsGame::doCanLeaveGame); }

protected:
    virtual std::shared_ptr<SlotMachine> doGetCurrent() = 0;
    virtual void doLeaveGame(const runtime::Value& flag) = 0;
    virtual bool doIsActiveGame() = 0;
    virtual double doGetNumOfBonusGamesInCasino() = 0;
    virtual runtime::Value doGetCurrBonusUIName() = 0;
    virtual runtime::Value doGetCurrentBonusKey() = 0;
    virtual runtime::Value doGetCurrRunOnDownloadBonusUIName() = 0;
    virtual runtime::TableRef doGetGamesData() = 0;
    virtual bool doCanLeaveGame() = 0;
};

}  // namespace host
