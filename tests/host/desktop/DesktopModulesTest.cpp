/*
 * Checks analytics, platform data, screen size and server time on the desktop. The modules read
 * the host's settings at the call, so tests change a setting and ask again without rebuilding
 * anything. Calls are journalled with their arguments, and table arguments are copied at that
 * moment. The two clock tests cover the system clock and a clock that starts at a set time and
 * moves with the frames.
 */
#include "host/desktop/DesktopModules.h"

#include <gtest/gtest.h>

#include <chrono>

#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

namespace {

struct Modules : ::testing::Test {
    host::TestHost host{{.withPlatformAppData = true}};
    std::shared_ptr<host::DesktopAnalytics> analytics = host.module<host::DesktopAnalytics>();
    std::shared_ptr<host::DesktopPlatformAppData> appData = host.module<host::DesktopPlatformAppData>();
};

// A pair lets one comparison cover both axes and prints both numbers on failure.
std::pair<double, double> xy(const runtime::TableRef& t) { return {t->get("x").asNumber(), t->get("y").asNumber()}; }
std::pair<double, double> wh(const runtime::TableRef& t) { return {t->get("w").asNumber(), t->get("h").asNumber()}; }

}  // namespace

TEST_F(Modules, ReportsAreJournalledWithTheParamsAsTheyWereAtTheReport) {
    auto params = Table::record({{"xp", 10}, {"clickFrom", "idle"}});
    analytics->reportAnalytics("profile", "profile", "openProfile", params);
    // Written after the report: the journal must still hold 10, or later changes by the caller
    // would rewrite what was reported.
    params->set("xp", 99);
    // Missing params are journalled as nil, so the entry still has four arguments.
    analytics->reportFinanceAnalytics("purchase", "store", "buy", nullptr);
    analytics->reportError("DefaultAvatarDueToConnectivity");

    auto calls = host.journal().callsOf("Analytics", "reportAnalytics");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 4u);
    EXPECT_EQ(calls[0].args[0], Value("profile"));
    EXPECT_EQ(calls[0].args[2], Value("openProfile"));
    EXPECT_EQ(calls[0].args[3].asTable()->get("xp"), Value(10));
    EXPECT_EQ(calls[0].args[3].asTable()->get("clickFrom"), Value("idle"));
    auto finance = host.journal().callsOf("Analytics", "reportFinanceAnalytics");
    ASSERT_EQ(finance.size(), 1u);
    EXPECT_EQ(finance[0].args, (runtime::Values{"purchase", "store", "buy", Value()}));
    EXPECT_EQ(host.journal().callsOf("Analytics", "reportError")[0].args,
              (runtime::Values{"DefaultAvatarDueToConnectivity"}));

    // Errors are kept in a list of their own, so the two reports are counted without the error.
    ASSERT_EQ(analytics->reports().size(), 2u);
    EXPECT_EQ(analytics->reports()[1].call, "reportFinanceAnalytics");
    EXPECT_EQ(analytics->errors(), (std::vector<std::string>{"DefaultAvatarDueToConnectivity"}));
}

TEST_F(Modules, PlayerFiguresComeFromTheSettingsAsTheyAreNow) {
    // Written through the module, while the lines below write through the host's settings; the
    // getters must see both.
    analytics->values().xp = 1500;
    host.settings().analytics.balance = 250000;
    host.settings().analytics.storeLevel = 7;
    host.settings().analytics.gameBrand = "orvo";
    EXPECT_EQ(analytics->getXP(), 1500);
    EXPECT_EQ(analytics->getBalance(), 250000);
    // Not set above, so this is the default.
    EXPECT_EQ(analytics->getCasinoLevel(), 1);
    EXPECT_EQ(analytics->getStoreLevel(), 7);
    EXPECT_EQ(analytics->getGameBrand("machine7"), "orvo");
    EXPECT_EQ(analytics->getDeviceType(), "desktop");
    EXPECT_EQ(host.journal().callsOf("Analytics", "getGameBrand")[0].args, (runtime::Values{"machine7"}));
    EXPECT_EQ(host.journal().callsOf("Analytics", "getXP").size(), 1u);
}

TEST_F(Modules, DisplayScaleAndScreenFollowTheSettings) {
    host.settings().screenWidth = 2272;
    host.settings().screenHeight = 1280;
    // With no arguments the target is 1136 by 640: 2272 / 1136 = 2 and 1280 / 640 = 2.
    EXPECT_EQ(xy(appData->getDisplayScale()), std::make_pair(2.0, 2.0));
    // The axes are scaled apart: 2272 / 1136 = 2, but 1280 / 320 = 4.
    EXPECT_EQ(xy(appData->getDisplayScale(1136, 320)), std::make_pair(2.0, 4.0));
    // A target that is no resolution falls back to the form factor's.
    EXPECT_EQ(xy(appData->getDisplayScale(0, 320)), std::make_pair(2.0, 2.0));
    // A number given as text is not converted. The whole target is replaced, so y is 2 and not the
    // 4 that 320 would give.
    EXPECT_EQ(xy(appData->getDisplayScale("1136", 320)), std::make_pair(2.0, 2.0));
    EXPECT_EQ(wh(host.module<host::DesktopScreen>()->size()), std::make_pair(2272.0, 1280.0));
    // The screen divided by the display scale: 2272 / 2 = 1136 and 1280 / 2 = 640.
    EXPECT_EQ(wh(host.module<host::DesktopScreen>()->getScaledScreenSize()), std::make_pair(1136.0, 640.0));

    auto calls = host.journal().callsOf("PlatformAppData", "getDisplayScale");
    // The four direct calls. The scaled size above adds none, so the journal shows what callers
    // asked for and not internal use.
    ASSERT_EQ(calls.size(), 4u);
    // Arguments are journalled as passed; defaults are not filled in.
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(calls[1].args, (runtime::Values{1136, 320}));
}

TEST_F(Modules, BuildFactsComeFromTheSettings) {
    host.settings().platformType = "GooglePlay";
    host.settings().hardCodedAppVersion = 111;
    EXPECT_EQ(appData->getGraphicFormFactor(false), "1136_640");
    EXPECT_EQ(appData->getPlatformType(), "GooglePlay");
    EXPECT_EQ(appData->getHardCodedAppVersion(), 111);
    EXPECT_EQ(appData->getAppVersion(), "1.0.0");
    EXPECT_FALSE(appData->isDevelopVersion());  // the test host's default
    EXPECT_FALSE(appData->isAppleLoginSupportedByOS());
    EXPECT_EQ(host.journal().callsOf("PlatformAppData", "getGraphicFormFactor")[0].args, (runtime::Values{false}));
}

TEST(DesktopServerTimeManager, GivesTheSystemClockInWholeMilliseconds) {
    host::Journal journal;
    host::DesktopServerTimeManager clock(journal);
    auto ms = [] {
        return static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    // The clock is read before and after the call, so the test needs no tolerance. Both sides are
    // cut to whole milliseconds, which keeps the comparisons valid within one millisecond.
    double before = ms();
    double t = clock.getServerTime();
    EXPECT_LE(before, t);
    EXPECT_LE(t, ms());
    EXPECT_EQ(t, std::floor(t));
}

TEST(DesktopServerTimeManager, TheSettingServerTimeStartsTheClockThereAndTheFramesMoveIt) {
    // The settings are filled in before the host is built, because the start time has to be known
    // when its clock is made.
    host::DesktopHost desktop([] {
        host::DesktopSettings s;
        s.persistent = false;
        std::vector<std::string> warnings;
        s.apply("serverTime", "1700000000000.7", "test", warnings);
        return s;
    }());
    auto clock = desktop.module<host::ServerTimeManager>();
    // The fraction .7 is dropped, not rounded up.
    EXPECT_EQ(clock->getServerTime(), 1700000000000);
    // The frame's length is in seconds and the clock in milliseconds, so 1.5 adds 1500, whatever
    // real time has passed.
    desktop.frame(1.5);
    EXPECT_EQ(clock->getServerTime(), 1700000001500);
}
