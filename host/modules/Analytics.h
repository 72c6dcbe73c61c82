/*
 * Declares the analytics module as public wrappers over protected virtual do-methods. Each wrapper
 * passes its name, the do-method and the arguments on to the journalling helpers of HostModule,
 * and returns the answer where there is one. A host derives from the class and overrides what it
 * supports; only the plain report has no default.
 */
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
    void reportAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                         const runtime::TableRef& params) {
        // The name given here is a plain string that the compiler does not check against the
        // method, so renaming one means changing both.
        journalled("reportAnalytics", &Analytics::doReportAnalytics, feature, context, action, params);
    }
    void reportFinanceAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                                const runtime::TableRef& params) {
        journalled("reportFinanceAnalytics", &Analytics::doReportFinanceAnalytics, feature, context, action, params);
    }
    void reportError(const std::string& name) { journalled("reportError", &Analytics::doReportError, name); }
    double getXP() { return journalled("getXP", &Analytics::doGetXP); }
    double getBalance() { return journalled("getBalance", &Analytics::doGetBalance); }
    double getCasinoLevel() { return journalled("getCasinoLevel", &Analytics::doGetCasinoLevel); }
    double getStoreLevel() { return journalled("getStoreLevel", &Analytics::doGetStoreLevel); }
    double getLPBalance() { return journalled("getLPBalance", &Analytics::doGetLPBalance); }
    // The machine id is optional.
    std::string getGameBrand(const runtime::Value& gameId = {}) {
        // The one wrapper with an optional argument, and the one that uses journalledPresent; a
        // caller who leaves the id out passes a default-constructed Value.
        return journalledPresent("getGameBrand", &Analytics::doGetGameBrand, gameId);
    }
    std::string getDeviceType() { return journalled("getDeviceType", &Analytics::doGetDeviceType); }
    std::string getNetworkType() { return journalled("getNetworkType", &Analytics::doGetNetworkType); }

protected:
    // Pure virtual, unlike the rest: a host must say what becomes of a report.
    virtual void doReportAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                                   const runtime::TableRef& params) = 0;
    // Neutral defaults, so that a host without the player's figures still answers.
    virtual void doReportFinanceAnalytics(const std::string&, const std::string&, const std::string&,
                                          const runtime::TableRef&) {}
    // Without an override the error report is dropped silently.
    virtual void doReportError(const std::string&) {}
    // A caller cannot tell this default from a real figure of 0, and the same holds for the four
    // figures below.
    virtual double doGetXP() { return 0; }
    virtual double doGetBalance() { return 0; }
    virtual double doGetCasinoLevel() { return 0; }
    virtual double doGetStoreLevel() { return 0; }
    virtual double doGetLPBalance() { return 0; }
    // Here and in the two methods below, an empty text stands for no answer.
    virtual std::string doGetGameBrand(const runtime::Value&) { return {}; }
    virtual std::string doGetDeviceType() { return {}; }
    virtual std::string doGetNetworkType() { return {}; }
};

}  // namespace host
