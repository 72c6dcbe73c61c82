#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The portal: the lobby screen over the venues.
class PortalManager : public HostModule {
public:
    static constexpr std::string_view kName = "PortalManager";
    explicit PortalManager(Journal& journal) : HostModule(kName, journal) {}
    // Whether the portal (the lobby) is what the player sees, rather than a venue.
    bool isPortalShown() { return journalled("isPortalShown", &PortalManager::doIsPortalShown); }

protected:
    virtual bool doIsPortalShown() = 0;
};

}  // namespace host
