#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The venue's machines as the games menu shows them, and the flag that opens the menu by itself.
class GamesMenu : public HostModule {
public:
    static constexpr std::string_view kName = "GamesMenu";
    explicit GamesMenu(Journal& journal) : HostModule(kName, journal) {}
    // The venue's machine records in order ({`sceneName`, `brandName`?, `uiname`, `enabled`, `new`,
    // `minLevel`?}), or null when the host knows no machines for that venue.
    runtime::TableRef getDataForCasinoName(const std::string& venue) {
        return journalled("getDataForCasinoName", &GamesMenu::doGetDataForCasinoName, venue);
    }
    // True when the menu is to open by itself on the player's return to the venue floor; false until set.
    bool getAutoShowMilestone() { return journalled("getAutoShowMilestone", &GamesMenu::doGetAutoShowMilestone); }
    void setAutoShowMilestone(bool on) { journalled("setAutoShowMilestone", &GamesMenu::doSetAutoShowMilestone, on); }

protected:
    virtual runtime::TableRef doGetDataForCasinoName(const std::string& venue) = 0;
    virtual bool doGetAutoShowMilestone() = 0;
    virtual void doSetAutoShowMilestone(bool on) = 0;
};

}  // namespace host
