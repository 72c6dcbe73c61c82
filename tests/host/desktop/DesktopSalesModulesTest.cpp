/*
 * Checks where the Velmar records come from and how the special deal timer counts down. The first
 * test reads the records before and after a settings text is applied to the same host, so it shows
 * that the module looks at the settings on each call. The timer is driven by hand through
 * advance(), and its messages are collected in a list.
 */
#include "host/desktop/DesktopSalesModules.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopPopup.h"
#include "host/desktop/DesktopSettings.h"
#include "host/test/TestHost.h"

namespace {

using runtime::Value;

TEST(DesktopSales, VelmarComesFromTheSettingsOrItsCannedDefaults) {
    host::TestHost host;
    auto velmar = host.module<host::Velmar>();
    ASSERT_TRUE(velmar);
    EXPECT_EQ(velmar->getVelmarStatus()->get("success"), Value(true));
    EXPECT_EQ(runtime::field(velmar->getVelmarData()->get("status"), "tier"), Value(2));
    // The status before the last purchase names its tier inside `status`, as the purchase popup reads it.
    EXPECT_EQ(runtime::field(velmar->getPreviousVelmarStatus()->get("status"), "tier"), Value(1));
    host.module<host::DesktopPopup>()->setSceneFolder("/scenes/popups");
    EXPECT_EQ(velmar->getWidgetResourcePath(), "/scenes/popups");
    // A caller's change to a record stays its own.
    velmar->getVelmarStatus()->set("success", false);
    EXPECT_EQ(velmar->getVelmarStatus()->get("success"), Value(true));

    std::vector<std::string> warnings;
    auto& settings = host.settings();
    host::readSettingsText(
        "velmar.status = {\"success\": false}\nvelmar.widgetPath = /widgets\n"
        "velmar.data = [not json",
        "test", settings, warnings);
    // Only the third line is bad. The two before it still apply, and velmar.data falls back to its
    // canned record, which has "tiers".
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("test:3: bad value"), std::string::npos) << warnings[0];
    EXPECT_EQ(velmar->getVelmarStatus()->get("success"), Value(false));
    EXPECT_EQ(velmar->getWidgetResourcePath(), "/widgets");
    EXPECT_TRUE(velmar->getVelmarData()->has("tiers"));
}

TEST(DesktopSales, TheSpecialDealTimerTicksEachWholeSecondThenTellsTheTimeIsUpOnce) {
    std::vector<std::string> sent;
    host::SpecialDealTimer timer([&](const std::string& id, const runtime::TableRef& payload) {
        // Ticks are kept as their seconds and other messages as their id, so one list shows the
        // order of both.
        sent.push_back(id == "MSG_SPECIAL_DEAL_TIMER_TICK" ? runtime::toText(payload->get("secondsLeft")) : id);
    });
    timer.start(2.5);
    // After 1.0 s there are 1.5 s left, sent as "1"; after 2.0 s, 0.5 s are left, sent as "0"; at
    // 2.5 s the time is up. The remaining steps up to 4.0 s send nothing.
    for (int i = 0; i < 8; ++i) timer.advance(0.5);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "0", "MSG_SPECIAL_DEAL_TIMER_TIMES_UP"}));
    EXPECT_FALSE(timer.running());

    sent.clear();
    // A negative length counts as already over: no tick, and one final message despite two
    // advances.
    timer.start(-4);
    timer.advance(0.1);
    timer.advance(0.1);
    EXPECT_EQ(sent, (std::vector<std::string>{"MSG_SPECIAL_DEAL_TIMER_TIMES_UP"}));
}

}  // namespace
