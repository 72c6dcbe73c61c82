#pragma once

#include "host/HostModule.h"

namespace host {

// Developer checks of the crash reporting.
class Debug : public HostModule {
public:
    static constexpr std::string_view kName = "Debug";
    explicit Debug(Journal& journal) : HostModule(kName, journal) {}

    // Crashes the app on purpose.
    void forceCrash() { journalled("forceCrash", &Debug::doForceCrash); }

protected:
    virtual void doForceCrash() = 0;
};

}  // namespace host
