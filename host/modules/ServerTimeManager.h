#pragma once

#include "host/HostModule.h"

namespace host {

// The server's clock.
class ServerTimeManager : public HostModule {
public:
    static constexpr std::string_view kName = "ServerTimeManager";
    explicit ServerTimeManager(Journal& journal) : HostModule(kName, journal) {}
    // Epoch milliseconds, a whole number.
    double getServerTime() { return journalled("getServerTime", &ServerTimeManager::doGetServerTime); }

protected:
    virtual double doGetServerTime() = 0;
};

}  // namespace host
