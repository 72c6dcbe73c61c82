#pragma once

#include "host/HostModule.h"

namespace host {

// Device and build facts.
class PlatformAppData : public HostModule {
public:
    using HostModule::HostModule;
    virtual bool isDevelopVersion() = 0;
};

}  // namespace host
