#include "host/test/TestHost.h"

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopLocalCache.h"
#include "host/desktop/DesktopModules.h"
#include "host/desktop/DesktopScriptController.h"
#include "host/test/TestServerTimeManager.h"

namespace host {

namespace {

DesktopSettings settingsFor(const TestHost::Options& options) {
    DesktopSettings s;
    s.developVersion = options.developVersion;
    s.echoAlerts = false;
    s.persistent = !options.dataDir.empty();
    s.dataDir = options.dataDir;
    return s;
}

}  // namespace

TestHost::TestHost() : TestHost(Options{}) {}

TestHost::TestHost(Options options) : DesktopHost(settingsFor(options)) {
    journal().setEnabled(true);
    if (!options.withPlatformAppData) removeModule("PlatformAppData");
    addModule(std::make_shared<TestServerTimeManager>(*this, journal()));
    setOutput([this](std::string_view entry) { printed_.emplace_back(entry); });
}

std::shared_ptr<DesktopAppConfig> TestHost::appConfig() const { return module<DesktopAppConfig>("AppConfig"); }
std::shared_ptr<DesktopLocalCache> TestHost::localCache() const { return module<DesktopLocalCache>("LocalCache"); }
std::shared_ptr<DesktopAnalytics> TestHost::analytics() const { return module<DesktopAnalytics>("Analytics"); }
std::shared_ptr<DesktopScreen> TestHost::screen() const { return module<DesktopScreen>("Screen"); }
std::shared_ptr<DesktopScriptController> TestHost::scriptController() const {
    return module<DesktopScriptController>("ScriptController");
}
std::shared_ptr<TestServerTimeManager> TestHost::serverTime() const {
    return module<TestServerTimeManager>("ServerTimeManager");
}

}  // namespace host
