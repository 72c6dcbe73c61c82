#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The loyalty tier programme. Optional: a host without it has no tiers to show. Records are the caller's own
// copies.
class Velmar : public HostModule {
public:
    static constexpr std::string_view kName = "Velmar";
    explicit Velmar(Journal& journal) : HostModule(kName, journal) {}
    // The player's tier status now: `success` (set when the status could be had) and `status` with the `tier`.
    runtime::TableRef getVelmarStatus() { return journalled("getVelmarStatus", &Velmar::doGetVelmarStatus); }
    // The status before the last purchase, in the same form.
    runtime::TableRef getPreviousVelmarStatus() {
        return journalled("getPreviousVelmarStatus", &Velmar::doGetPreviousVelmarStatus);
    }
    // `tiers`, indexed by tier, each with `chipPackagePercentage` (a text such as "5%"), and `status` with the
    // current `tier`.
    runtime::TableRef getVelmarData() { return journalled("getVelmarData", &Velmar::doGetVelmarData); }
    // The folder of the widget scene files.
    std::string getWidgetResourcePath() {
        return journalled("getWidgetResourcePath", &Velmar::doGetWidgetResourcePath);
    }
    // The picture of the current tier's badge, or of `tier` when given; `flag` is the engine's.
    std::string getBadgeResourcePath(bool flag, const runtime::Value& tier = {}) {
        return journalledPresent("getBadgeResourcePath", &Velmar::doGetBadgeResourcePath, flag, tier);
    }

    // Developer calls: adds loyalty points to the player (absent: none given), fetches the status again.
    void addVelmarPoints(const runtime::Value& points) {
        journalledPresent("addVelmarPoints", &Velmar::doAddVelmarPoints, points);
    }
    void refreshVelmarStatus() { journalled("refreshVelmarStatus", &Velmar::doRefreshVelmarStatus); }

protected:
    virtual void doAddVelmarPoints(const runtime::Value& points) = 0;
    virtual void doRefreshVelmarStatus() = 0;
    virtual runtime::TableRef doGetVelmarStatus() = 0;
    virtual runtime::TableRef doGetPreviousVelmarStatus() = 0;
    virtual runtime::TableRef doGetVelmarData() = 0;
    virtual std::string doGetWidgetResourcePath() = 0;
    virtual std::string doGetBadgeResourcePath(bool flag, const runtime::Value& tier) = 0;
};

}  // namespace host
