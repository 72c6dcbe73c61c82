#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// The venue world: who and what is in the venue the player is in. setVenueFlags is an optional member (`offers`
// tells).
class VindelEngine : public HostModule {
public:
    static constexpr std::string_view kName = "VindelEngine";
    static constexpr std::string_view kSetVenueFlags = "setVenueFlags";
    explicit VindelEngine(Journal& journal) : HostModule(kName, journal) { optionalMembers({kSetVenueFlags}); }
    // The ids of the players seated in the active machine group, as the values of a list; null without a group.
    runtime::TableRef getActiveGroupUsers() {
        return journalled("getActiveGroupUsers", &VindelEngine::doGetActiveGroupUsers);
    }
    // False while no profile bubble may open.
    bool shouldShowUserProfile() { return journalled("shouldShowUserProfile", &VindelEngine::doShouldShowUserProfile); }
    // The id of the player whose avatar lies under the point {`x`, `y`} (screen points, as touches come), or nil.
    runtime::Value hitTestMovingItems(const runtime::TableRef& point) {
        return journalled("hitTestMovingItems", &VindelEngine::doHitTestMovingItems, point);
    }
    // The 3D world of the venue the player is in; nil in a 2D venue, which has seat picking instead.
    runtime::Value getVenueWorld() { return journalled("getVenueWorld", &VindelEngine::doGetVenueWorld); }
    // The 3D venue's rendering and behaviour flags, by name, replacing those set before; nothing clears them all
    // (an empty list is a list, not nothing).
    void setVenueFlags(const std::optional<std::vector<std::string>>& flags = std::nullopt) {
        journalledIfOffered(kSetVenueFlags, &VindelEngine::doSetVenueFlags, flags);
    }

protected:
    virtual runtime::TableRef doGetActiveGroupUsers() = 0;
    virtual bool doShouldShowUserProfile() = 0;
    virtual runtime::Value doHitTestMovingItems(const runtime::TableRef& point) = 0;
    virtual void doSetVenueFlags(const std::optional<std::vector<std::string>>& flags) = 0;
    virtual runtime::Value doGetVenueWorld() = 0;
};

}  // namespace host
