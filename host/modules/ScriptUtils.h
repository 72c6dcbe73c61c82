#pragma once

#include "host/HostModule.h"

namespace host {

// The host's utility module, bound as "ScriptUtils" (the scripts call it `Utils`).
class ScriptUtils : public HostModule {
public:
    using HostModule::HostModule;
    // True on a device short of memory.
    virtual bool isMemoryLow() = 0;
    // Restarts the app and logs the player in again.
    virtual void appResetAndLogin() = 0;
};

}  // namespace host
