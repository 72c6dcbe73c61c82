#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// The host's analytics: reports, and the player's figures for report parameters.
class Analytics : public HostModule {
public:
    static constexpr std::string_view kName = "Analytics";
    explicit Analytics(Journal& journal) : HostModule(kName, journal) {}
    virtual void reportAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                                 const runtime::TableRef& params) = 0;
    // Neutral defaults, so that a host without the player's figures still answers.
    virtual void reportFinanceAnalytics(const std::string&, const std::string&, const std::string&,
                                        const runtime::TableRef&) {}
    virtual void reportError(const std::string&) {}
    virtual double getXP() { return 0; }
    virtual double getBalance() { return 0; }
    virtual double getCasinoLevel() { return 0; }
    virtual double getStoreLevel() { return 0; }
    virtual double getLPBalance() { return 0; }
    virtual std::string getGameBrand(const runtime::Value& = {}) { return {}; }
    virtual std::string getDeviceType() { return {}; }
    virtual std::string getNetworkType() { return {}; }
};

}  // namespace host
