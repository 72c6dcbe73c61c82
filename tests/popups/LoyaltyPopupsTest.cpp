/*
 * Tests the loyalty popups in two layers. First the function that chooses a look is checked as a
 * plain table of inputs, with no host or scene. Then the popups are shown with settings, host data
 * and scenes that lead to those looks, and the tests read the background's state, the buttons that
 * were wired and the analytics reports. Wiring and reports are looked up in the host's journal,
 * which keeps growing over a test, so several tests clear it before showing the next popup.
 */
#include "popups/LoyaltyPopup.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;
using orvo::popups::chooseLoyaltyState;
using orvo::popups::LoyaltyLookInputs;
using orvo::popups::rewardsEnabledFor;

// Several inputs can hold at once, so the cases also fix which one wins. A false
// "shouldShowRewards" beats all the rest, and a reached daily cap beats being closed on Android.
// Closed on Android in turn beats rewards being on, and "lpState" is what remains when nothing
// else applies. With everything at its default there is no state at all.
TEST(LoyaltyLook, TheFirstRuleThatAppliesChoosesTheState) {
    struct Case {
        const char* title;
        LoyaltyLookInputs in;
        std::optional<std::string> state;
    };
    // Takes the inputs by value, so each case changes its own copy and `lp` stays as it is for the
    // next one.
    auto with = [](LoyaltyLookInputs in, auto&& change) {
        change(in);
        return in;
    };
    const auto lp = with({}, [](auto& i) { i.lpEnabled = true; });
    const Case cases[] = {
        {"lp off, nothing given", {}, std::nullopt},
        {"shouldShowRewards false wins over everything",
         with(lp,
              [](auto& i) {
                  // False differs from absent here: absent leaves the choice to the other rules,
                  // as the next case shows.
                  i.shouldShowRewards = false;
                  i.isDailyCapReached = i.accumulatorEnabled = i.sceneHasAccumulator = i.rewardsEnabled = true;
              }),
         "animateIdleState"},
        {"shouldShowRewards absent does not count", lp, "lpState"},
        {"shouldShowRewards true does not count", with(lp, [](auto& i) { i.shouldShowRewards = true; }), "lpState"},
        {"rewards on", with(lp, [](auto& i) { i.rewardsEnabled = true; }), "rewardsState"},
        {"rewards on, closed on Android, not Android",
         with(lp, [](auto& i) { i.rewardsEnabled = i.rewardsClosedOnAndroid = true; }), "rewardsState"},
        {"rewards on, closed on Android, Android",
         with(lp, [](auto& i) { i.rewardsEnabled = i.rewardsClosedOnAndroid = i.android = true; }), "noRealRewards"},
        {"rewards off, closed on Android, Android",
         with(lp, [](auto& i) { i.rewardsClosedOnAndroid = i.android = true; }), "noRealRewards"},
        {"accumulator without the scene's states", with(lp, [](auto& i) { i.accumulatorEnabled = true; }), "lpState"},
        {"accumulator", with(lp, [](auto& i) { i.accumulatorEnabled = i.sceneHasAccumulator = true; }),
         "rewardsAccumulatorState"},
        {"daily cap, even closed on Android",
         with(lp,
              [](auto& i) {
                  // The cap is set along with the accumulator and the scene's states for it, so
                  // this case is the accumulator look with the cap reached.
                  i.accumulatorEnabled = i.sceneHasAccumulator = i.isDailyCapReached = true;
                  i.rewardsClosedOnAndroid = i.android = true;
              }),
         "dailyCapReachedState"},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseLoyaltyState(c.in), c.state) << c.title;

    // The second argument counts when the third, Firebase, is true. It cannot make up for a false
    // first argument, as the last line shows.
    EXPECT_TRUE(rewardsEnabledFor(true, false, false));
    EXPECT_FALSE(rewardsEnabledFor(true, false, true));  // Firebase needs "rewardsEnabledApple"
    EXPECT_TRUE(rewardsEnabledFor(true, true, true));
    EXPECT_FALSE(rewardsEnabledFor(false, true, false));
}

struct LoyaltyTest : PopupFixture {
    LoyaltyTest() : PopupFixture() {}
    // Can just turn settings on. A test that needs one off again sets it on the module itself.
    void settings(std::initializer_list<const char*> on) {
        for (const char* key : on) host.module<host::DesktopAppConfig>()->set(key, true);
    }
    Value bgState() const { return scene()->get("bg")->getState(); }
    // Searches the whole journal, so wiring done by an earlier popup in the same test counts too.
    // Clear the journal before expecting false after a popup that did wire the button.
    bool wired(const char* button) const {
        for (const auto& c : host.journal().callsOf("Scene", "addEventListener"))
            if (c.args.at(1) == Value(button)) return true;
        return false;
    }
    // Gives the parameters of the first report with this action, or null when there is none. After
    // a second popup it would still return the first one's report unless the journal was cleared
    // in between.
    TableRef report(const char* action) const {
        for (const auto& c : host.journal().callsOf("Analytics", "reportAnalytics"))
            if (c.args.at(2) == Value(action)) return c.args.at(3).asTable();
        return nullptr;
    }
};

TEST_F(LoyaltyTest, TheChosenLookItsButtonAndItsReport) {
    settings({"lpEnabled", "rewardsEnabled"});
    // This flag decides where the report says the click came from: "env" while it is false,
    // "lobby" when it is true further down.
    host.settings().portalShown = false;
    show("LoyaltyPopup", Table::make(), "LoyaltyPopupClassic.json");
    EXPECT_EQ(bgState(), Value("rewardsState"));
    EXPECT_TRUE(scene()->get("rewardsBtn")->visible());
    auto viewed = report("view_lp_accumulator");
    ASSERT_TRUE(viewed);
    EXPECT_EQ(viewed->get("clickFrom"), Value("env"));
    EXPECT_EQ(viewed->get("popup_state"), Value("rewardsState"));
    EXPECT_EQ(viewed->get("casinoLevel"), Value(1));
    // The rewards button opens the store and closes.
    ASSERT_TRUE(press("rewardsBtn"));
    EXPECT_EQ(count("RewardsStore", "showStore"), 1u);
    EXPECT_FALSE(popups->isPopupShown());

    // Nothing chosen: the scene's own look stays, and the report still says "animateIdleState".
    host.module<host::DesktopAppConfig>()->set("lpEnabled", false);
    host.settings().portalShown = true;
    // Needed because both lookups search from the start of the journal and would find the first
    // popup's report and wiring.
    host.journal().clear();
    show("LoyaltyPopup", Table::make(), "LoyaltyPopupClassic.json");
    EXPECT_EQ(bgState(), Value("lpState"));
    EXPECT_EQ(report("view_lp_accumulator")->get("popup_state"), Value("animateIdleState"));
    EXPECT_EQ(report("view_lp_accumulator")->get("clickFrom"), Value("lobby"));
    EXPECT_FALSE(wired("rewardsBtn"));
    ASSERT_TRUE(press("xBtn"));
}

TEST_F(LoyaltyTest, ThePlatformAndTheSignInComeFromTheHost) {
    settings({"lpEnabled", "rewardsEnabled", "rewardsClosedOnAndroid"});
    // The module shares the host's own settings. The deleter does nothing because the host owns
    // them, and deleting them here would destroy them twice. Changes made to the settings later
    // are seen through the same pointer.
    host.addModule(std::make_shared<host::DesktopPlatformAppData>(
        host.journal(), std::shared_ptr<const host::DesktopSettings>(&host.settings(), [](auto*) {})));
    host.settings().platformType = "GooglePlay";
    show("LoyaltyPopup", Table::make(), "LoyaltyPopupClassic.json");
    // Rewards are on, but they are closed on Android and the platform is "GooglePlay", so the look
    // without real rewards wins and its button is not wired.
    EXPECT_EQ(bgState(), Value("noRealRewards"));
    EXPECT_FALSE(wired("rewardsBtn"));
    ASSERT_TRUE(press("xBtn"));

    // With the Android rule lifted, the Firebase sign-in alone turns the rewards off.
    host.module<host::DesktopAppConfig>()->set("rewardsClosedOnAndroid", false);
    host.settings().firebaseLogin = true;
    show("LoyaltyPopup", Table::make(), "LoyaltyPopupClassic.json");
    EXPECT_EQ(bgState(), Value("lpState"));  // Firebase without "rewardsEnabledApple"
    ASSERT_TRUE(press("xBtn"));
}

// The accumulator look appears although "rewardsEnabled" was not set. Its button then has no store
// to open, so pressing it switches the background to "animateIdleState" and leaves the popup up. A
// second press is accepted as well, and "xBtn" closes it.
TEST_F(LoyaltyTest, TheProgressLookWithRewardsOffFallsBackToComingSoonAndStaysOpen) {
    settings({"lpEnabled", "enableLpAccumulator"});
    show("LoyaltyPopup", Table::record({{"nextMilestoneAmount", 1500}}));
    EXPECT_EQ(bgState(), Value("rewardsAccumulatorState"));
    EXPECT_EQ(scene()->get("amount")->getText(), Value("1,500"));
    auto shown = host.journal().callsOf("Entity", "setNumberWithParams");
    ASSERT_EQ(shown.size(), 1u);
    // Compared from argument 1 on, since argument 0 is the entity. The amount is passed as the
    // number 1500, and the scene shows it as "1,500".
    EXPECT_EQ(runtime::Values(shown[0].args.begin() + 1, shown[0].args.end()),
              (runtime::Values{1500, false, 0, false}));
    ASSERT_TRUE(press("rewardsBtn"));
    EXPECT_EQ(bgState(), Value("animateIdleState"));
    EXPECT_TRUE(popups->isPopupShown());
    EXPECT_EQ(count("RewardsStore", "showStore"), 0u);
    ASSERT_TRUE(press("rewardsBtn"));  // still wired
    ASSERT_TRUE(press("xBtn"));
    EXPECT_FALSE(popups->isPopupShown());

    // The same settings as above: the cap in the record is enough to change the look.
    show("LoyaltyPopup", Table::record({{"isDailyCapReached", true}}));
    EXPECT_EQ(bgState(), Value("dailyCapReachedState"));
    ASSERT_TRUE(press("xBtn"));
}

// What shows the button is the chosen look, not the background's state: without a "bg" entity the
// rewards look still wires it. "disableRewardsButton" overrules the look and leaves the button
// hidden and without a listener.
TEST_F(LoyaltyTest, TheRewardsButtonFollowsTheLookAloneAndCanBeTurnedOff) {
    settings({"lpEnabled", "rewardsEnabled", "disableRewardsButton"});
    show("LoyaltyPopup", Table::make(), "LoyaltyPopupClassic.json");
    EXPECT_FALSE(scene()->get("rewardsBtn")->visible());
    EXPECT_FALSE(wired("rewardsBtn"));
    ASSERT_TRUE(press("xBtn"));

    // No "bg": no state is set, yet the rewards look still shows and wires its button.
    host.module<host::DesktopAppConfig>()->set("disableRewardsButton", false);
    // The popup above wired nothing, but its report is still in the journal, and the lookup below
    // would return that one.
    host.journal().clear();
    show("LoyaltyPopup", Table::make(), "LoyaltyPopupNoBg.json");
    EXPECT_TRUE(wired("rewardsBtn"));
    EXPECT_EQ(report("view_lp_accumulator")->get("popup_state"), Value("rewardsState"));
    ASSERT_TRUE(press("rewardsBtn"));
    EXPECT_EQ(count("RewardsStore", "showStore"), 1u);

    // shouldShowRewards false: the coming-soon look and no button.
    host.journal().clear();
    show("LoyaltyPopup", Table::record({{"shouldShowRewards", false}}), "LoyaltyPopup.json");
    EXPECT_EQ(bgState(), Value("animateIdleState"));
    EXPECT_FALSE(wired("rewardsBtn"));
    ASSERT_TRUE(press("xBtn"));
}

// The upper case reaches plain ASCII letters, so "zoë ann" becomes "ZOë ANN". A nil name greets as
// "ANON", while an empty one is a name of its own and stays empty.
TEST_F(LoyaltyTest, TheEntranceGreetsByNameUpperCaseOrAnon) {
    host.settings().analytics.lpBalance = 320;
    struct Case {
        const char* title;
        Value firstName;
        const char* shown;
    };
    for (const Case& c :
         {Case{"lower case", "zoë ann", "ZOë ANN"}, Case{"absent", {}, "ANON"}, Case{"empty", "", ""}}) {
        SCOPED_TRACE(c.title);
        // Each pass expects a single text call and takes the first report, so nothing may remain
        // from the pass before.
        host.journal().clear();
        auto record = Table::record({{"LPEntranceState", "welcomeBackState"}});
        record->set("firstName", c.firstName);
        show("LPEntrancePopup", record);
        EXPECT_EQ(scene()->get("nameArea")->getText(), Value(c.shown));
        auto set = host.journal().callsOf("Entity", "setStringWithParams");
        ASSERT_EQ(set.size(), 1u);
        // The spacing is the last argument of the call.
        EXPECT_EQ(set[0].args.back(), Value(-7));
        EXPECT_EQ(scene()->get("bg")->getState(), Value("welcomeBackState"));
        auto viewed = report("viewPopup");
        ASSERT_TRUE(viewed);
        EXPECT_EQ(viewed->get("lpBalance"), Value(320));
        EXPECT_EQ(host.journal().callsOf("Analytics", "reportAnalytics")[0].args.at(0), Value("LP"));
        ASSERT_TRUE(press("ok"));
    }
    // With no "LPEntranceState" in the record the background is given no state, and the popup can
    // still be closed.
    show("LPEntrancePopup", Table::make());
    EXPECT_TRUE(scene()->get("bg")->getState().isNil());
    ASSERT_TRUE(press("xBtn"));
    EXPECT_FALSE(popups->isPopupShown());
}

// On a device without Apple sign-in the button is disabled and has no listener, so pressing it
// fails and the popup stays up for the Facebook button. Once the setting is on, the next popup
// offers it. Either sign-in closes the popup.
TEST_F(LoyaltyTest, ReachedMaxOffersAppleOnlyWhereTheDeviceHasIt) {
    host.addModule(std::make_shared<host::DesktopPlatformAppData>(
        host.journal(), std::shared_ptr<const host::DesktopSettings>(&host.settings(), [](auto*) {})));
    show("LPReachedMaxPopup");
    EXPECT_EQ(scene()->get("apple")->getButtonState(), Value("disabled"));
    EXPECT_FALSE(wired("apple"));
    EXPECT_FALSE(press("apple"));
    ASSERT_TRUE(press("FB"));
    EXPECT_EQ(count("ScriptUtils", "connectToFB"), 1u);
    EXPECT_FALSE(popups->isPopupShown());

    // Changed between two popups, which shows that support is asked for anew on each opening.
    host.settings().appleLoginSupported = true;
    show("LPReachedMaxPopup");
    ASSERT_TRUE(press("apple"));
    EXPECT_EQ(count("ScriptUtils", "connectToApple"), 1u);
    EXPECT_FALSE(popups->isPopupShown());
    // Holds for both popups, as the journal was not cleared in this test.
    EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
}

}  // namespace
