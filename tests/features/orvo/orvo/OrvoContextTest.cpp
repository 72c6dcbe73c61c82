/*
 * Checks the lobby context's whole life: what it loads and launches at startup, which host events
 * it listens to, how events become commands, and what destroy takes back. Much of the behaviour
 * happens inside build(), so the tests set assets and switches first and look at the journal
 * afterwards. Where only a later step matters, the journal or the printed lines are cleared in
 * between, so that traces of the startup can't satisfy or spoil a check. Commands from events run
 * only once frames() has been called.
 */
#include "features/orvo/orvo/OrvoContext.h"

#include "features/orvo/orvo/LobbyFixture.h"
#include "features/orvo/orvo/service/GameServerListener.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"
#include "host/desktop/DesktopGamingNetwork.h"
#include "libs/mvc/base/AnalyticsReporter.h"

using lobbytest::LobbyFixture;
using runtime::Table;
using runtime::Value;

namespace {

struct OrvoContextTest : LobbyFixture {
    // Compared as a whole list, so the order counts: the context registers and removes its
    // listeners in this sequence.
    const std::vector<std::string> hostEvents{"LevelProgressUpdateEvent", "FAIL_SAFE_EVENT", "SCRIPT_ERROR_EVENT",
                                              "REENTER_APP_THROUGH_URL", "pickASeatEventWithGameDetails"};
};

}  // namespace

TEST_F(OrvoContextTest, StartsFromItsFourFilesWithEveryConfiguredClass) {
    // Has to be set before build(), because the context tries to launch this asset while it
    // starts.
    smartAssets->assets["Ustrel"] = Table::make();
    auto ctx = build();

    EXPECT_TRUE(printed("OrvoContext.init"));
    EXPECT_EQ(ctx->feature, "orvo");
    // The level used when the params carry no biParams, as is the case with initTable().
    EXPECT_EQ(ctx->analyticsReporter->level, 20);
    EXPECT_EQ(ctx->assetsPath, Value("/nowhere/assets/"));
    EXPECT_TRUE(ctx->initialized);
    // Every row's class loads, the two the lobby never makes included.
    EXPECT_EQ(ctx->factory->commands.size(), 9u);
    EXPECT_EQ(ctx->factory->services.size(), 5u);
    EXPECT_TRUE(ctx->factory->views.empty());
    EXPECT_EQ(ctx->getModel()->get("failSafeMap").asTable()->get("BonusGameType"), Value("bonusGameFailSafeCmd"));
    EXPECT_EQ(alerts(), testutil::Alerts{});
    ASSERT_TRUE(ctx->liveCmds);
    ASSERT_TRUE(ctx->gameServerListener);

    // The exact order is part of the check: the data is looked up first, the settings and the
    // preload follow, and the launch comes last.
    EXPECT_EQ(calls("SmartAsset"),
              (std::vector<std::string>{"getDataDetails Ustrel", "setPermContext Ustrel true",
                                        "setOverrideParams Ustrel true", "setResetOnScriptError Ustrel true",
                                        "preload Ustrel", "launch Ustrel nil"}));
    // Both launch commands ran: with their switches off they only show their buttons as coming soon.
    EXPECT_TRUE(printed("StartApiAndLaunchACSCmd:execute"));
    EXPECT_TRUE(printed("StartApiAndLaunchFriendsServiceCmd:execute"));
}

TEST_F(OrvoContextTest, TheAnalyticsFeatureIsTheLobbysAndTheLevelComesFromTheParams) {
    auto params = initTable();
    // The two fields are treated differently: the given feature "other" is ignored, while the
    // level 10 replaces the default of 20.
    params->set("biParams", Table::record({{"feature", "other"}, {"biLevel", 10}}));
    auto ctx = build(params);
    EXPECT_EQ(ctx->feature, "orvo");
    EXPECT_EQ(ctx->analyticsReporter->level, 10);
}

TEST_F(OrvoContextTest, UstrelIsLaunchedOnlyWithDataAndWhenNotRunning) {
    // No asset data exists here, so the launch ends after the lookup with an error line, and the
    // context still starts.
    build();
    EXPECT_EQ(calls("SmartAsset"), (std::vector<std::string>{"getDataDetails Ustrel"}));
    EXPECT_TRUE(printed("[ERROR] OrvoContext:launchSmartAsset trying to launch 'Ustrel' but data doesnt exist!"));

    // Now the data exists but the asset counts as running. The journal is cleared so that the
    // single lookup expected below belongs to the second attempt and not to the one in build().
    smartAssets->assets["Ustrel"] = Table::make();
    smartAssets->running.insert("Ustrel");
    host.journal().clear();
    context->launchSmartAsset("Ustrel");
    EXPECT_EQ(calls("SmartAsset"), (std::vector<std::string>{"getDataDetails Ustrel"}));
    EXPECT_TRUE(printed("skipping smart asset launch because it is already launched. smartAssetKey=Ustrel"));
}

TEST_F(OrvoContextTest, ListensToFiveHostEventsUnderItsIdsAndRemovesThemAtDestroy) {
    build();
    std::vector<std::string> listened, removed;
    for (const auto& c : host.journal().callsOf("Events", "listenTo")) {
        listened.push_back(runtime::toText(c.args[0]));
        // The listener's id is built from the event's name, and the removal below has to pass the
        // same id. A change to the prefix on one side only would leave listeners behind.
        EXPECT_EQ(c.args[3], Value("OrvoContext_listener_" + runtime::toText(c.args[0])));
    }
    EXPECT_EQ(listened, hostEvents);
    auto network = host.module<host::DesktopGamingNetwork>();
    EXPECT_TRUE(network->hasHandler("QUOL_showChequeSmass"));

    context->destroy();
    for (const auto& c : host.journal().callsOf("Events", "removeEventListener")) {
        removed.push_back(runtime::toText(c.args[0]));
        EXPECT_EQ(c.args[1], Value("OrvoContext_listener_" + runtime::toText(c.args[0])));
    }
    EXPECT_EQ(removed, hostEvents);
    auto events = host.module<host::Events>();
    // The journal shows only that removal was asked for; the count shows that no listener is left
    // in the Events module.
    for (const auto& id : hostEvents) EXPECT_EQ(events->listenerCount(id), 0u) << id;
    EXPECT_FALSE(network->hasHandler("QUOL_showChequeSmass"));
    EXPECT_TRUE(printed("GameServerListener:destroy"));
    // The context gives up both helpers at destroy, so code that may run after it has to expect
    // null.
    EXPECT_FALSE(context->liveCmds);
    EXPECT_FALSE(context->gameServerListener);
    EXPECT_TRUE(context->isDestroyed);

    // A second destroy repeats only the base part.
    host.journal().clear();
    host.clearPrinted();
    context->destroy();
    EXPECT_EQ(count("Events", "removeEventListener"), 0u);
    EXPECT_FALSE(printed("GameServerListener:destroy"));
    EXPECT_FALSE(printed("[DEBUG] LiveCmdsManager:destroy"));
}

TEST_F(OrvoContextTest, HostEventsAndContextEventsRunAFreshCommandEach) {
    build();
    // The host event and the context's own event lead to the same effect by two routes, one reset
    // each, which makes two after the frame.
    dispatch("REENTER_APP_THROUGH_URL", Table::record({{"coupon", "X"}}));
    context->eventManager->postEvent(
        orvo::Event::make("onReenterAppThroughUrl", {}, Value(Table::record({{"ref", "friend"}}))));
    EXPECT_EQ(utils->resets(), 0);  // host events wait for the context's next frame
    frames();
    EXPECT_EQ(utils->resets(), 2);

    // The pick-a-seat pair: a venue with two bonus games where the chosen machine needs another one.
    lobby->bonusGamesInCasino = 2;
    lobby->currBonusUIName = "b1";
    lobby->games = Value(Table::array({Table::record({{"uiName", "m2"}, {"bonusGameName", "b2"}})}));
    dispatch("pickASeatEventWithGameDetails", Table::record({{"gameUIName", "m2"}}));
    context->eventManager->postEvent(
        orvo::Event::make("onPickASeatEvent", {}, Value(Table::record({{"gameUIName", "m2"}}))));
    frames();
    EXPECT_EQ(printedWith("OnPickASeatEventCmd:execute"), 2u);
    size_t kills = 0;
    // The test's own dispatch is in the journal too, so only the kill events are counted: one for
    // each of the two commands.
    for (const auto& c : host.journal().callsOf("Events", "dispatch"))
        if (c.args[0] == Value("KILL_CURRENT_BONUS_GAME_EVENT")) ++kills;
    EXPECT_EQ(kills, 2u);
}

TEST_F(OrvoContextTest, LiveCommandsAreKilledWithTheContext) {
    // The switch is read during build(); with it on, the avatar command sends its request right
    // away and is still waiting for the answer when build() returns.
    config->set("enableAvatarFeature", true);
    build();
    ASSERT_EQ(http->requests.size(), 1u);
    // The request's owner is the command that waits for it, which lets the test find that command
    // among the live ones.
    auto acs = http->requests[0].owner().as<orvo::Command>();
    EXPECT_TRUE(context->liveCmds->contains(acs));

    // The order matters: the context goes while the request is still open, and the answer comes
    // afterwards. Clearing the journal leaves only what the late answer causes.
    context->destroy();
    smartAssets->assets.clear();
    host.journal().clear();
    // A good answer in full, so that nothing but the kill can keep the command from completing.
    ASSERT_TRUE(http->answer("http://closet.test/", lobbytest::goodAnswer(lobbytest::envelope(
                                                        Value(Table::record({{"assets", Table::make()}}))))));
    // The answer did reach the HTTP command, which stopped there: no completion, no asset calls
    // and no analytics report.
    EXPECT_TRUE(printed("command HttpRequestCmd was killed while async http request."));
    EXPECT_FALSE(printed("StartApiAndLaunchACSCmd:onComplete"));
    EXPECT_TRUE(calls("SmartAsset").empty());
    EXPECT_TRUE(reports().empty());
}
