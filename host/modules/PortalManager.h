#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The portal: the lobby screen over the venues.
class PortalManager : public HostModule {
public:
    static constexpr std::string_view kName = "PortalManager";
    explicit PortalManager(Journal& journal) : HostModule(kName, journal) {}
    // Whether the portal (the lobby) is what the player sees, rather than a venue.
    bool isPortalShown() { return journalled("isPortalShown", &PortalManager::doIsPortalShown); }
    // The display name of the venue the player is in, as the portal and the games menu show it; empty in the
    // portal.
    std::string getCurrentCasinoDisplayName() {
        return journalled("getCurrentCasinoDisplayName", &PortalManager::doGetCurrentCasinoDisplayName);
    }
    // {casinoVenueName, gameName, showLoadingScreen}: travels to the venue and opens the machine there. The host
    // announces the arrival with "ON_VENUE_READY_TO_BE_SHOWN".
    void enterVenue(const runtime::TableRef& params) { journalled("enterVenue", &PortalManager::doEnterVenue, params); }
    // {casinoVenueName}: travels to the venue without seating the player; the arrival as with enterVenue.
    void travelCasinoWithoutPortal(const runtime::TableRef& params) {
        journalled("travelCasinoWithoutPortal", &PortalManager::doTravelCasinoWithoutPortal, params);
    }

protected:
    virtual bool doIsPortalShown() = 0;
    virtual std::string doGetCurrentCasinoDisplayName() = 0;
    virtual void doEnterVenue(const runtime::TableRef& params) = 0;
    virtual void doTravelCasinoWithoutPortal(const runtime::TableRef& params) = 0;
};

}  // namespace host
