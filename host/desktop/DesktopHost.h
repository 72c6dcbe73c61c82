#pragma once

#include "host/Host.h"

namespace host {

struct DesktopSettings {
    bool developVersion = true;  // the desktop runner is a development tool
    bool echoAlerts = true;      // native alerts written to standard error
};

// The host on the desktop: every module the system uses, implemented here.
class DesktopHost : public Host {
public:
    explicit DesktopHost(DesktopSettings settings = {});

    const DesktopSettings& settings() const { return settings_; }

private:
    DesktopSettings settings_;
};

}  // namespace host
