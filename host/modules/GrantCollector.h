#pragma once

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// Collects rewards for the player: the reward's id, then the coin fly-out record (`startingPoint` {`x`, `y`},
// `scale`, optional `chequeType`) or nothing for no fly-out. The engine shows the coins flying; no result.
class GrantCollector : public HostModule {
public:
    static constexpr std::string_view kName = "GrantCollector";
    explicit GrantCollector(Journal& journal) : HostModule(kName, journal) {}
    // The third argument, a record with `chequeId` and `chequeType`, comes from one popup only.
    void acceptCheque(const runtime::Value& chequeId, const runtime::Value& dobbersParams = {},
                      const runtime::Value& chequeRecord = {}) {
        journalled("acceptCheque", &GrantCollector::doAcceptCheque, chequeId, dobbersParams, chequeRecord);
    }
    void acceptGrant(const runtime::Value& grantType, const runtime::Value& dobbersParams = {}) {
        journalled("acceptGrant", &GrantCollector::doAcceptGrant, grantType, dobbersParams);
    }
    void acceptCoupon(const runtime::Value& token, const runtime::Value& dobbersParams = {}) {
        journalled("acceptCoupon", &GrantCollector::doAcceptCoupon, token, dobbersParams);
    }

protected:
    virtual void doAcceptCheque(const runtime::Value& chequeId, const runtime::Value& dobbersParams,
                                const runtime::Value& chequeRecord) = 0;
    virtual void doAcceptGrant(const runtime::Value& grantType, const runtime::Value& dobbersParams) = 0;
    virtual void doAcceptCoupon(const runtime::Value& token, const runtime::Value& dobbersParams) = 0;
};

}  // namespace host
