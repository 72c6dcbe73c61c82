#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// The venue's machines as the games menu shows them, and the flag that opens the menu by itself.
// getMachineCasinoByMachineUI is an optional member (`offers` tells).
class GamesMenu : public HostModule {
public:
    static constexpr std::string_view kName = "GamesMenu";
    static constexpr std::string_view kGetMachineCasinoByMachineUI = "getMachineCasinoByMachineUI";
    explicit GamesMenu(Journal& journal) : HostModule(kName, journal) {
        optionalMembers({kGetMachineCasinoByMachineUI});
    }
    // The venue's machine records in order ({`sceneName`, `brandName`?, `uiname`, `enabled`, `new`,
    // `minLevel`?}), or null when the host knows no machines for that venue.
    runtime::TableRef getDataForCasinoName(const std::string& venue) {
        return journalled("getDataForCasinoName", &GamesMenu::doGetDataForCasinoName, venue);
    }
    // True when the menu is to open by itself on the player's return to the venue floor; false until set.
    bool getAutoShowMilestone() { return journalled("getAutoShowMilestone", &GamesMenu::doGetAutoShowMilestone); }
    void setAutoShowMilestone(bool on) { journalled("setAutoShowMilestone", &GamesMenu::doSetAutoShowMilestone, on); }
    // The display name of the venue that holds the machine (by its ui name), or nil when no venue does.
    runtime::Value getMachineCasinoByMachineUI(const std::string& uiName) {
        return journalledIfOffered(kGetMachineCasinoByMachineUI, &GamesMenu::doGetMachineCasinoByMachineUI, uiName);
    }
    // The venue name, for travel, of a venue's display name; nil for a display name the menu does not know.
    runtime::Value getCasinoNameFromDisplayName(const std::string& displayName) {
        return journalled("getCasinoNameFromDisplayName", &GamesMenu::doGetCasinoNameFromDisplayName, displayName);
    }

protected:
    virtual runtime::TableRef doGetDataForCasinoName(const std::string& venue) = 0;
    virtual bool doGetAutoShowMilestone() = 0;
    virtual void doSetAutoShowMilestone(bool on) = 0;
    virtual runtime::Value doGetMachineCasinoByMachineUI(const std::string& uiName) = 0;
    virtual runtime::Value doGetCasinoNameFromDisplayName(const std::string& displayName) = 0;
};

}  // namespace host
