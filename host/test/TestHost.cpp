#include "host/test/TestHost.h"

#include <chrono>
#include <thread>

#include "host/core/NativeLRU.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopDownloadManager.h"
#include "host/desktop/DesktopGamingNetwork.h"
#include "host/desktop/DesktopHttp.h"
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

std::shared_ptr<DesktopAppConfig> TestHost::appConfig() const { return module<DesktopAppConfig>(); }
std::shared_ptr<DesktopLocalCache> TestHost::localCache() const { return module<DesktopLocalCache>(); }
std::shared_ptr<DesktopAnalytics> TestHost::analytics() const { return module<DesktopAnalytics>(); }
std::shared_ptr<DesktopScreen> TestHost::screen() const { return module<DesktopScreen>(); }
std::shared_ptr<DesktopScriptController> TestHost::scriptController() const {
    return module<DesktopScriptController>();
}
std::shared_ptr<TestServerTimeManager> TestHost::serverTime() const { return module<TestServerTimeManager>(); }
std::shared_ptr<DesktopHttp> TestHost::http() const { return module<DesktopHttp>(); }
std::shared_ptr<DesktopDownloadManager> TestHost::downloads() const { return module<DesktopDownloadManager>(); }
std::shared_ptr<NativeLRU> TestHost::lru() const { return module<NativeLRU>(); }
std::shared_ptr<DesktopGamingNetwork> TestHost::gamingNetwork() const { return module<DesktopGamingNetwork>(); }

bool TestHost::deliverGameServerEvent(const std::string& eventId, const runtime::Value& payload) {
    auto network = gamingNetwork();
    return network && network->deliverEvent(eventId, payload);
}

bool TestHost::frameUntil(const std::function<bool()>& done, double wallSeconds, double dt) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (true) {
        frame(dt);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        auto h = http();
        auto d = downloads();
        bool waited = (h && h->wait(5)) | (d && d->wait(5));
        if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace host
