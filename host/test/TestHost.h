#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/desktop/DesktopHost.h"

namespace host {

class DesktopAnalytics;
class DesktopAppConfig;
class DesktopLocalCache;
class DesktopScreen;
class DesktopScriptController;
class TestServerTimeManager;

// The desktop host for tests: every host call is journalled, printed entries are captured, server time runs on
// the frame clock, the app configuration and the local cache live in memory unless a test gives a data
// directory, and like the unit-test host of the device it offers no PlatformAppData unless a test asks for one.
class TestHost : public DesktopHost {
public:
    struct Options {
        bool withPlatformAppData = false;
        bool developVersion = false;
        std::string dataDir{};  // empty: nothing is saved
    };
    TestHost();
    explicit TestHost(Options options);

    // Every printed entry, in order; an entry may span several lines.
    const std::vector<std::string>& printed() const { return printed_; }
    void clearPrinted() { printed_.clear(); }

    // The modules, for setting up what the host would give; null once a test removed the module.
    std::shared_ptr<DesktopAppConfig> appConfig() const;
    std::shared_ptr<DesktopLocalCache> localCache() const;
    std::shared_ptr<DesktopAnalytics> analytics() const;
    std::shared_ptr<DesktopScreen> screen() const;
    std::shared_ptr<DesktopScriptController> scriptController() const;
    std::shared_ptr<TestServerTimeManager> serverTime() const;

private:
    std::vector<std::string> printed_;
};

}  // namespace host
