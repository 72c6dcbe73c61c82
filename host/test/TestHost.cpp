#include "host/test/TestHost.h"

namespace host {

TestHost::TestHost() : TestHost(Options{}) {}

TestHost::TestHost(Options options)
    : DesktopHost(DesktopSettings{.developVersion = options.developVersion, .echoAlerts = false}) {
    journal().setEnabled(true);
    if (!options.withPlatformAppData) removeModule("PlatformAppData");
    setOutput([this](std::string_view entry) { printed_.emplace_back(entry); });
}

}  // namespace host
