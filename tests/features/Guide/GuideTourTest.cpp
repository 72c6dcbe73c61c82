#include "features/Guide/GuideFixture.h"
#include "features/Guide/GuideView.h"

using namespace guidetest;

namespace {

// The whole guide package for a new player: the avatar half hands over to the overlay, which tours the venue to
// the first spin and ends the package.
struct GuideTourTest : GuideFixture {
    GuideTourTest() {
        std::vector<std::string> warnings;
        host.settings().apply("gamesMenu.venues", R"({"Riviera": {"name": "Riviera", "machines": ["goldRush"]}})",
                              "test", warnings);
        host.settings().lobby.frameSceneId = "GameFrame";
        host.call(nullptr, [&] {
            scenes->addToManager(
                scenes->createFromFile(Value("GameFrame.json"), Value(std::string(ORVO_TEST_DATA) + "/scenes")));
        });
    }

    std::shared_ptr<orvo::GuideView> overlay() const {
        auto c = context();
        return c ? std::dynamic_pointer_cast<orvo::GuideView>(c->guideView) : nullptr;
    }
    bool pressNext() {
        return scenes->pressButton(Value(scenes->getSceneById(Value("GuideView"))), Value("nextButton"));
    }
    // The avatar half: greeting, the casino entered, a woman of the third skin tone, play, the server's answer.
    void avatarHalf() {
        greet();
        enterCasino();
        ASSERT_TRUE(press("femaleBtn"));
        frames(6);
        pickSkinTone(3);
        ASSERT_TRUE(press("playBtn"));
        ASSERT_TRUE(http->answer("http://login.test/", Table::record({{"success", true}, {"responseCode", 200}})));
        frames(1);
    }
};

using Step = orvo::GuideView::Step;

}  // namespace

TEST_F(GuideTourTest, ANewPlayerGoesFromTheGreetingThroughTheAvatarAndTheTourToTheFirstSpinAndThePackageEnds) {
    ASSERT_TRUE(start(newPlayer()));
    std::weak_ptr<orvo::GuideContext> ctx = context();
    std::weak_ptr<orvo::GuideCode> code = this->code();
    std::weak_ptr<orvo::GuideView> view = overlay();
    ASSERT_FALSE(ctx.expired() || code.expired() || view.expired());
    host.journal().clear();  // the missing model configuration's report

    avatarHalf();
    ASSERT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    EXPECT_TRUE(code.expired() || code.lock()->isDestroyed);
    EXPECT_EQ(scenes->getSceneById(Value("GuideCode")), nullptr);
    // The overlay took over from the package's own scene folder, in the venue of the launch's machine.
    auto load = calls("GameScene", "createFromFileAsync");
    ASSERT_EQ(load.size(), 2u);
    EXPECT_EQ(load[1].args[1], Value(assets()));
    EXPECT_EQ(load[1].args[7], Value("GuideView"));
    auto entered = calls("PortalManager", "enterVenue");
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(runtime::field(entered[0].args[0], "casinoName"), Value("Riviera"));
    ASSERT_EQ(view.lock()->step(), Step::WaitingForLogin);

    // The host removes the lobby's portal: login has finished and Welcome begins.
    send("casinoPortalRemovedEvent");
    EXPECT_EQ(view.lock()->step(), Step::Welcome);
    frames(6);
    ASSERT_TRUE(pressNext());
    ASSERT_EQ(view.lock()->step(), Step::Ready);

    // One answer to each "SHOW_GAME_FRAME" while the tour runs, not one from each view.
    size_t hides = dispatched("HIDE_GAME_FRAME").size();
    send("SHOW_GAME_FRAME");
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), hides + 1);

    send("gamesButtonShown");
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), 1u);
    frames(6);
    send("casinoPortalDisplayedMessage");
    send("gamesMenuDataEvent", Table::record({{"position", Table::record({{"x", 60}, {"y", 200}})},
                                              {"sceneId", "GameFrame"},
                                              {"entityId", "gamesBtn"}}));
    ASSERT_EQ(view.lock()->step(), Step::GamesMenu);
    send("pickASeatEvent");
    send("pickASeatEventEnded");
    send("EVENT_GAME_DISPLAYED");
    ASSERT_EQ(view.lock()->step(), Step::Spin);

    hides = dispatched("HIDE_GAME_FRAME").size();
    send("SPIN_EVENT");
    EXPECT_FALSE(config->getBoolean("isGuideActive"));
    EXPECT_EQ(dispatched("SHOW_GAME_FRAME").size(), 2u);
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), hides);  // the frame stays shown at the end
    EXPECT_EQ(dispatched("GUIDE_FINISHED_LUTAVO").size(), 1u);
    ASSERT_EQ(calls("SmartAsset", "destroy").size(), 1u);
    EXPECT_EQ(calls("SmartAsset", "destroy")[0].args[0], Value(kKey));

    // Both halves' reports and activities, once each.
    EXPECT_EQ(actions(), (std::vector<std::string>{"chooseCasino", "showGender", "selectGender", "showCharacter",
                                                   "selectCharacter", "showPlayButton", "clickPlayButton",
                                                   "viewWelcome", "clickWelcome", "openGamesMenu", "completeGuide"}));
    EXPECT_EQ(reports("completeGuide").at(0).where, "navigate/guide");
    EXPECT_EQ(activities(), (std::vector<std::string>{"GENDER_DISPLAYED", "RACE_DISPLAYED", "READY_TO_PLAY_DISPLAYED",
                                                      "viewWelcome", "completeGuide"}));
    // At the enter-casino click, at the portal's removal and when Welcome began.
    EXPECT_EQ(dispatched("guideStartedEvent").size(), 3u);

    // The host ends the package: nothing of the guide is left.
    frames(1);
    EXPECT_FALSE(running());
    EXPECT_TRUE(ctx.expired());
    EXPECT_TRUE(code.expired());
    EXPECT_TRUE(view.expired());
    for (const char* id : {"GuideCode", "GuideView", "highlightScene"})
        EXPECT_EQ(scenes->getSceneById(Value(id)), nullptr) << id;
    for (const char* eventId : {"SHOW_GAME_FRAME", "casinoPortalRemovedEvent", "SPIN_EVENT", "startGuideViewEvent",
                                "SMART_GAME_GUIDE_START", "backBtn"})
        EXPECT_EQ(events->listenerCount(eventId), 0u) << eventId;
    hides = dispatched("HIDE_GAME_FRAME").size();
    send("SHOW_GAME_FRAME");
    send("casinoPortalRemovedEvent");
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), hides);
}

// A player with an avatar: the overlay starts on the frame after the lady's exit, the package stays with it.
TEST_F(GuideTourTest, ThePlayerWithAnAvatarIsHandedToTheTourWithoutTheSteps) {
    ASSERT_TRUE(start(newPlayer({{"isSkipAvatarCreation", true}})));
    std::weak_ptr<orvo::GuideView> view = overlay();
    greet();
    send("lobbyEnterCasinoClicked");
    for (int i = 0; i < 10 && dispatched("startGuideViewEvent").empty(); ++i) frames(1);
    ASSERT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    frames(1);
    EXPECT_TRUE(code()->isDestroyed);
    EXPECT_TRUE(http->requests.empty());
    EXPECT_TRUE(running());
    ASSERT_EQ(view.lock()->step(), Step::WaitingForLogin);
    send("casinoPortalRemovedEvent");
    EXPECT_EQ(view.lock()->step(), Step::Welcome);
    EXPECT_EQ(dispatched("guideStartedEvent").size(), 2u);  // the overlay's alone: no enter-casino click counted
}

// A failed portal for a player with an avatar: the package ends right after the start, the overlay with it, and
// nothing the overlay began stays.
TEST_F(GuideTourTest, AFailedPortalEndsThePackageBeforeTheTourShowsAnything) {
    ASSERT_TRUE(start(newPlayer({{"isSkipAvatarCreation", true}})));
    std::weak_ptr<orvo::GuideContext> ctx = context();
    std::weak_ptr<orvo::GuideView> view = overlay();
    send("showLoginEvent", Table::record({{"portalLoadingFailed", true}}));
    EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    ASSERT_EQ(calls("SmartAsset", "destroy").size(), 1u);
    send("casinoPortalLoadFailedEvent");
    frames(2);
    EXPECT_FALSE(running());
    EXPECT_TRUE(ctx.expired());
    EXPECT_TRUE(view.expired());
    // The host ends the package at the end of the frame in which the scene may have come: none of it stays.
    EXPECT_EQ(scenes->getSceneById(Value("GuideView")), nullptr);
    EXPECT_EQ(scenes->getSceneById(Value("highlightScene")), nullptr);
    EXPECT_EQ(events->listenerCount("SHOW_GAME_FRAME"), 0u);
}
