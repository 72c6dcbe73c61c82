#pragma once

#include "host/HostModule.h"

namespace host {

// The server's clock.
class ServerTimeManager : public HostModule {
public:
    using HostModule::HostModule;
    // Epoch milliseconds, a whole number.
    virtual double getServerTime() = 0;
};

}  // namespace host
