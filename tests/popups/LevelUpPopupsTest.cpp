/*
 * Tests the popup that announces a new level and the one that previews the next level. Most tests
 * open them through the popup facility and move time on with host frames, then count the accepted
 * cheques in the journal. One test runs the script in a state of its own, where loading, the
 * loaded event and the updates are separate steps. The thread through the level-up tests is that
 * its bonus cheque is accepted once, whichever way the popup closes.
 */
#include "popups/NewLevelUpPopup.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopScriptController.h"
#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;

struct LevelUpPopupTest : PopupFixture {
    // With this setting on, closing the popup accepts the cheque. It is set before a popup opens,
    // and one test below turns it off.
    LevelUpPopupTest() { host.module<host::DesktopAppConfig>()->set("levelupBonusInCheque", true); }
    // Just the two fields that change how the popup behaves are parameters. Passing Value() for
    // either gives a record in which it is nil.
    static TableRef levelUp(Value maxBet = 60, Value chequeId = "2222") {
        return Table::record({{"level", 6},
                              {"bonusCoins", 1000},
                              {"nextLevelMaxBet", maxBet},
                              {"balance", 5000},
                              {"balanceVersion", -1},
                              {"chequeId", chequeId}});
    }
    Value text(const char* id) const { return scene()->get(id)->getText(); }
    size_t cheques() const { return count("GrantCollector", "acceptCheque"); }
    // Advances the host by n times dt seconds: frames(20, 0.5) is ten seconds.
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) host.frame(dt);
    }

    // The popup's script in a state of its own, driven by the test and not by the popup facility, so that the
    // test decides when "POPUP_LOADED" comes and when `update` runs.
    runtime::ScriptState* bare = nullptr;
    std::shared_ptr<host::Scene> bareScene;
    // Does by hand what is needed to start the popup: a state, a scene and a record that names
    // both the scene and the popup's id. The caller has to destroy the state and release the
    // scene.
    void openBare(const Value& uId) {
        auto& package = host.module<host::DesktopComponentManager>()->app();
        bare = &host.createState("bare");
        bareScene = scenes->createFromFile(Value(kPopupScenes + "/NewLevelUpPopup.json"), Value(""));
        auto record = levelUp();
        // The script is told its scene by id, and "uId" is what a later "POPUP_LOADED" is compared
        // with.
        record->set("sceneName", bareScene->id());
        record->set("uId", uId);
        // The order matters: the desktop set-up and the globals come before the popup's script,
        // and "moduleInit" can be called once that script has been loaded.
        host.call(bare, [&] {
            package.setUpDesktopState(*bare);
            bare->require("globals");
            bare->require("popups/NewLevelUpPopup");
            (*bare->global("moduleInit").asFunction())({Value(record)});
        });
    }
    // Calls the script's own "update" and not a host frame, so time passes for this state alone.
    void bareUpdate(int n, double dt) {
        for (int i = 0; i < n; ++i) host.module<host::DesktopScriptController>()->invoke(*bare, "update", {Value(dt)});
    }
    // The id is sent with the type it is given in, so popupLoaded("5") and popupLoaded(5) are
    // different events to the popup.
    void popupLoaded(const Value& popupId) {
        host.module<host::Events>()->dispatch("POPUP_LOADED", Value(Table::record({{"popupId", popupId}})));
    }
};

TEST_F(LevelUpPopupTest, TheLevelTheBonusAndTheNextMaxBetEachWithItsSpacing) {
    show("NewLevelUpPopup", levelUp());
    EXPECT_EQ(scene()->get("btmPart")->getState(), Value("withMaxBet"));
    EXPECT_EQ(text("levelText"), Value("6"));
    EXPECT_EQ(text("amount"), Value("1,000"));
    EXPECT_EQ(text("maxBet"), Value("60"));
    auto calls = host.journal().callsOf("Entity", "setNumberWithParams");
    ASSERT_EQ(calls.size(), 3u);
    // Argument 0 is the entity, so the comparison starts at the one after it. The calls come in
    // the order level, max bet, amount, with the spacings 4, 1 and -2.
    EXPECT_EQ(runtime::Values(calls[0].args.begin() + 1, calls[0].args.end()), (runtime::Values{6, true, 4, false}));
    EXPECT_EQ(calls[1].args.at(3), Value(1));   // maxBet
    EXPECT_EQ(calls[2].args.at(3), Value(-2));  // amount
    ASSERT_TRUE(press("xBtn"));

    // Four ways to have no next max bet: zero, nil, text that is no number, and zero as text. Each
    // gives the look without it and leaves the text empty.
    for (const Value& none : {Value(0), Value(), Value("none"), Value("0")}) {
        SCOPED_TRACE(runtime::toText(none));
        show("NewLevelUpPopup", levelUp(none));
        EXPECT_EQ(scene()->get("btmPart")->getState(), Value("withoutMaxBet"));
        EXPECT_EQ(text("maxBet"), Value(""));
        EXPECT_EQ(text("amount"), Value("1,000"));
        ASSERT_TRUE(press("collectBtn"));
    }
}

TEST_F(LevelUpPopupTest, TenSecondsAfterItCameOnScreenItClosesAndCollectsOnce) {
    show("NewLevelUpPopup", levelUp());
    // 19 frames of 0.5 make 9.5 seconds, just short of the limit. The single frame after the
    // checks reaches ten.
    frames(19, 0.5);
    EXPECT_TRUE(popups->isPopupShown());
    EXPECT_EQ(cheques(), 0u);
    frames(1, 0.5);
    EXPECT_FALSE(popups->isPopupShown());
    auto accepted = host.journal().callsOf("GrantCollector", "acceptCheque");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].args.at(0), Value("2222"));
    EXPECT_EQ(accepted[0].args.at(1).asTable()->get("scale"), Value(0.5));
    // Fifteen more seconds, in which a count that was still running would collect again.
    frames(30, 0.5);
    EXPECT_EQ(cheques(), 1u);
}

// The button is pressed at second 4, and fifteen further seconds carry the clock past the tenth.
// The automatic close must not add a second cheque, and neither the popup nor its listener may
// outlive the close.
TEST_F(LevelUpPopupTest, EveryCloseRoadCollectsExactlyOnce) {
    for (const char* button : {"collectBtn", "xBtn"}) {
        SCOPED_TRACE(button);
        host.journal().clear();
        show("NewLevelUpPopup", levelUp());
        std::weak_ptr<runtime::Object> popup = popups->shownState()->global("_module").asObject();
        frames(8, 0.5);  // second 4
        ASSERT_TRUE(press(button));
        EXPECT_FALSE(popups->isPopupShown());
        frames(30, 0.5);
        EXPECT_EQ(cheques(), 1u);
        EXPECT_TRUE(popup.expired());
        EXPECT_EQ(host.module<host::Events>()->listenerCount("POPUP_LOADED"), 0u);
    }
}

// The record's id is the number 5, so neither the text "5" nor the number 6 starts the count. The
// 40 updates of 0.5 are twenty seconds, twice the limit, and still nothing is collected. After the
// button has closed the popup, its own id comes too late to matter.
TEST_F(LevelUpPopupTest, OnlyItsOwnPopupLoadedStartsTheCountAndALateOneAfterClosingDoesNothing) {
    openBare(5);
    popupLoaded("5");  // another kind of id
    popupLoaded(6);
    bareUpdate(40, 0.5);
    EXPECT_EQ(cheques(), 0u);  // never closes by itself
    // The events for other ids did not use up the listener: it still waits for its own.
    EXPECT_EQ(host.module<host::Events>()->listenerCount("POPUP_LOADED"), 1u);

    // Pressed on the scene directly, because this popup was not opened by the popup facility.
    ASSERT_TRUE(scenes->pressButton(Value(bareScene), Value("collectBtn")));
    EXPECT_EQ(cheques(), 1u);
    EXPECT_EQ(host.module<host::Events>()->listenerCount("POPUP_LOADED"), 0u);
    popupLoaded(5);
    bareUpdate(40, 0.5);
    EXPECT_EQ(cheques(), 1u);
    host.destroyState(*bare);
    bareScene->release();
}

// With the setting off, one popup runs out after ten seconds and another is closed by its button,
// and neither accepts a cheque or raises an alert. With it on and a nil cheque id, the popup
// alerts, reports and still closes.
TEST_F(LevelUpPopupTest, WithoutTheChequeSettingNothingIsCollectedAndAMissingChequeIsToldAndReported) {
    host.module<host::DesktopAppConfig>()->set("levelupBonusInCheque", false);
    show("NewLevelUpPopup", levelUp());
    frames(20, 0.5);
    show("NewLevelUpPopup", levelUp());
    ASSERT_TRUE(press("collectBtn"));
    EXPECT_EQ(cheques(), 0u);
    EXPECT_EQ(count("Alerts", "showSimpleAlert"), 0u);

    host.module<host::DesktopAppConfig>()->set("levelupBonusInCheque", true);
    show("NewLevelUpPopup", levelUp(60, Value()));
    ASSERT_TRUE(press("xBtn"));
    EXPECT_EQ(cheques(), 0u);
    EXPECT_FALSE(popups->isPopupShown());
    auto alerts = host.journal().callsOf("Alerts", "showSimpleAlert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].args, (runtime::Values{"Level up", "Collect level up with no chequeId", "OK", true}));
    auto reports = host.journal().callsOf("Analytics", "reportAnalytics");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].args, (runtime::Values{"error", "onLevelup", "noChequeId", Value()}));
}

// The host picks the popup's fields out of the progress record: the cheque id and balance version
// arrive, the "levelUp" flag does not.
TEST_F(LevelUpPopupTest, TheHostsLevelUpOpensThePopupWithTheRecordsFields) {
    auto progress = levelUp();
    progress->set("levelUp", true);
    progress->set("eventId", "LevelProgressUpdateEvent");
    popups->showPopupsOnLevelUp(Value(progress));
    ASSERT_TRUE(scene());
    EXPECT_EQ(scene()->id(), Value("NewLevelUpPopup"));
    EXPECT_EQ(text("maxBet"), Value("60"));
    const auto& record = popups->shownState()->global("_module").as<orvo::popups::PopupBase>()->initParamsTable();
    EXPECT_EQ(record->get("chequeId"), Value("2222"));
    EXPECT_EQ(record->get("balanceVersion"), Value(-1));
    EXPECT_TRUE(record->get("levelUp").isNil());
    frames(20, 0.5);
    EXPECT_EQ(cheques(), 1u);
}

// Both buttons just close this popup, with no cheque and no report. The values may be numbers or
// text: "1200" is shown as "1,200".
TEST_F(LevelUpPopupTest, TheNextLevelPreviewShowsItsValuesAsGivenAndOnlyCloses) {
    for (const char* button : {"ok", "xBtn"}) {
        SCOPED_TRACE(button);
        show("NextLevelPopup", Table::record({{"nextLevelBonus", 2500}, {"xpToNextLevel", "1200"}, {"nextLevel", 7}}));
        EXPECT_EQ(text("amount"), Value("2,500"));
        EXPECT_EQ(text("xpToNextLevel"), Value("1,200"));
        EXPECT_EQ(text("nextLevel"), Value("7"));
        // Centred on its own marker: 5 characters of 10 plus 4 spacings of 2, around x 300.
        EXPECT_EQ(scene()->get("textArea")->x(), 300 - 58 / 2.0);
        auto calls = host.journal().callsOf("Entity", "setNumberWithParams");
        EXPECT_TRUE(calls.back().args.at(4).isNil());  // three arguments, no trailing flag
        // Cleared so that the counts below cover the press alone.
        host.journal().clear();
        ASSERT_TRUE(press(button));
        EXPECT_FALSE(popups->isPopupShown());
        EXPECT_EQ(count("Popup", "closePopup"), 1u);
        EXPECT_EQ(count("GrantCollector", "acceptCheque"), 0u);
        EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
    }
}

}  // namespace
