#include "host/desktop/DesktopHost.h"

#include "host/desktop/DesktopModules.h"

namespace host {

DesktopHost::DesktopHost(DesktopSettings settings) : settings_(settings) {
    addModule(std::make_shared<DesktopAlerts>(journal(), settings_.echoAlerts));
    addModule(std::make_shared<DesktopPlatformAppData>(journal(), settings_.developVersion));
    addModule(std::make_shared<DesktopStringUtils>(journal()));
}

}  // namespace host
