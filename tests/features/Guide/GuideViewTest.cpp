/*
 * Runs the guide overlay inside a test host and judges it from outside: events go in through
 * send(), time passes through frames(), and the results are read from the overlay's step, the
 * host's journal of calls and the events dispatched. The helpers toWelcome(), toReady() and
 * toSeated() each build on the one before, so a test picks the point of the tour it needs and goes
 * on from there. Counts reach back to the last clearing of the journal, which is why tests that
 * loop over cases clear it between them. The overlay is held weakly, so its expiry shows that the
 * package has let it go.
 */
#include "features/Guide/GuideView.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "host/modules/GameScene.h"
#include "host/modules/UserActivityLogger.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/JournalQueries.h"
#include "libs/mvc/smartAsset/PackageHost.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// The guide package: its scene and view configuration, and the configuration files beside its modules.
const std::string kGuideData = std::string(ORVO_TEST_DATA) + "/guide";
// Climbs out of the test data folder into the source tree, so the two must keep their places
// relative to each other.
const std::string kGuideModules = std::string(ORVO_TEST_DATA) + "/../../src/features/Guide";
// Serves twice: as the host's games menu folder and as the parent of the asset folder that
// launchMenu() hands to the menu package.
const std::string kVenues = std::string(ORVO_TEST_DATA) + "/venues";
// The host's scenes: the game frame and a machine.
const std::string kHostScenes = std::string(ORVO_TEST_DATA) + "/scenes";

// Settings, launch parameters and scene folder may be changed by a test up to the moment it calls
// start(), which is where the folder and parameters are read. The host comes from a base class, so
// it already exists when the members below are initialised from it.
struct GuideViewTest : ::testing::Test, testutil::PackageHost {
    std::shared_ptr<host::FrameGameScene> scenes = host.module<host::FrameGameScene>();
    // The script state of the launched package, not owned here and null until start() has run.
    // Tests destroy the package from within this state or set globals on it.
    runtime::ScriptState* guide = nullptr;
    // Weak on purpose: a strong pointer here would keep the overlay alive and the expiry checks
    // after a destroy could not pass.
    std::weak_ptr<orvo::GuideView> view;
    TableRef launchParams = Table::record({{"currentMachine", "goldRush"}});
    // Comes first on the package's search path and is also its asset URL, so pointing it at
    // another folder swaps the scene while the modules stay the same.
    std::string sceneFolder = kGuideData;

    // Prepares a host that has a venue with one machine and the game frame on screen, but no guide
    // yet. The settings pointer given to the platform data module is built on an empty owner: it
    // points into the host's own settings and never deletes them, so it is valid just as long as
    // the host is.
    GuideViewTest() {
        host.settings().formFactor = "960_640";
        host.settings().gamesMenuFolder = kVenues;
        host.settings().lobby.frameSceneId = "GameFrame";
        std::vector<std::string> warnings;
        host.settings().apply("gamesMenu.venues", R"({"Riviera": {"name": "Riviera", "machines": ["goldRush"]}})",
                              "test", warnings);
        // The test host offers no PlatformAppData of its own.
        host.addModule(std::make_shared<host::DesktopPlatformAppData>(
            host.journal(), std::shared_ptr<const host::DesktopSettings>(std::shared_ptr<void>(), &host.settings())));
        // Scene work goes through host.call, here with no script state, as do the event dispatches
        // further down.
        host.call(nullptr, [&] {
            auto frame = scenes->createFromFile(Value("GameFrame.json"), Value(kHostScenes));
            scenes->addToManager(frame);
        });
        // Creating the game frame has already been journalled. Without this clearing, the tests
        // that expect no addToManager call at all would count the one made here.
        host.journal().clear();
    }

    // The host ends its packages before it goes, as the runner does on exit.
    void TearDown() override {
        // Several tests end the package themselves, so it is destroyed here just when its state is
        // still known.
        if (smartAsset->stateOf("Guide")) host.call(nullptr, [&] { smartAsset->destroy("Guide"); });
        frames(1);
    }
    // Launches the package and takes hold of its overlay without starting the tour; that takes
    // "startGuideViewEvent". A failed ASSERT leaves this helper alone, not the calling test, which
    // then goes on with the guide or view unset.
    void start() {
        // Set again at each start, so a scene folder changed by the test takes effect.
        components->setPackagePaths({sceneFolder, kGuideModules});
        guide = launch("Guide", Table::record({{"scriptUrl", "main/features/Guide/"},
                                               {"scriptName", "Stage"},
                                               {"assetName", "Guide"},
                                               {"assetKey", "Guide"},
                                               {"assetUrl", sceneFolder + "/"},
                                               {"params", launchParams}}));
        ASSERT_NE(guide, nullptr);
        // The overlay is reached through the context the package stores among its own globals. The
        // strong pointers taken here end with this function and leave just the weak one behind.
        auto context = guide->global("_context").as<orvo::GuideContext>();
        ASSERT_TRUE(context);
        auto overlay = std::dynamic_pointer_cast<orvo::GuideView>(context->guideView);
        ASSERT_TRUE(overlay);
        view = overlay;
    }
    // Names the same venue and machine as the constructor's venue settings and the guide's launch
    // parameters; the machine button the guide later highlights depends on that agreement.
    void launchMenu() {
        ASSERT_NE(launch("GamesMenu", Table::record({{"scriptUrl", "main/features/GamesMenu"},
                                                     {"scriptName", "GamesMenuCode"},
                                                     {"assetName", "GamesMenu"},
                                                     {"assetUrl", kVenues + "/Riviera"},
                                                     {"params", Table::record({{"currentCasino", "Riviera"},
                                                                               {"casinoDisplayName", "Riviera"},
                                                                               {"currentMachine", "goldRush"}})}})),
                  nullptr);
    }
    // The default payload is a fresh empty table for each call, not nil. Handlers run before
    // send() returns, so a step change they make can be checked without a frame in between.
    void send(const std::string& eventId, const TableRef& payload = Table::make()) {
        host.call(nullptr, [&] { events->dispatch(eventId, Value(payload)); });
    }
    // With the default step, frames(6) lets 0.6 seconds pass, which the tests use to outlast an
    // entry animation of the lady or of the menu.
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) host.frame(dt);
    }
    std::shared_ptr<orvo::GuideView> overlay() const { return view.lock(); }
    // A view that is gone reads as Ended, so a test cannot tell the two apart by this alone and
    // checks view.expired() for the package's end.
    orvo::GuideView::Step step() const { return overlay() ? overlay()->step() : orvo::GuideView::Step::Ended; }
    std::shared_ptr<host::Scene> scene(const char* id) const { return scenes->getSceneById(Value(id)); }

    // Start, scene up, login finished: the welcome lady's entry ends and her next button takes taps.
    void toWelcome() {
        start();
        send("startGuideViewEvent");
        // The scene is loaded asynchronously and is up after one frame. The login sent next is
        // then the later of the two conditions, so Welcome begins inside that dispatch.
        frames(1);
        send("casinoPortalRemovedEvent");
        frames(6);
    }
    bool pressNext() { return scenes->pressButton(Value(scene("GuideView")), Value("nextButton")); }
    // Welcome tapped away, the games button up and the ready lady's entry ended.
    void toReady() {
        toWelcome();
        // The tap is refused while the lady's entry still runs, so this relies on the six frames
        // at the end of toWelcome().
        ASSERT_TRUE(pressNext());
        send("gamesButtonShown");
        frames(6);
    }
    // Plays the games menu's part with events alone, without launching that package. The reported
    // entity is the games button of the game frame, which is on screen, so the focus finds
    // something to highlight. By the end the lady has been through welcome, ready, selectMachine
    // and pickASeat.
    void toSeated() {
        toReady();
        send("casinoPortalDisplayedMessage");
        send("gamesMenuDataEvent", Table::record({{"position", Table::record({{"x", 60}, {"y", 200}})},
                                                  {"sceneId", "GameFrame"},
                                                  {"entityId", "gamesBtn"}}));
        send("pickASeatEvent");
        send("pickASeatEventEnded");
    }
    // The machine's scene is added before the report, because the report names an entity by scene
    // and id and the focus looks it up there. The rectangle's middle is at 980 + 140 / 2 = 1050
    // and 520 + 100 / 2 = 570.
    void spinReport() {
        host.call(nullptr,
                  [&] { scenes->addToManager(scenes->createFromFile(Value("Machine.json"), Value(kHostScenes))); });
        send("SMART_GAME_GUIDE_START", Table::record({{"sceneId", "goldRushMachine"},
                                                      {"entityId", "spinBtn"},
                                                      {"x", 980},
                                                      {"y", 520},
                                                      {"w", 140},
                                                      {"h", 100}}));
    }

    size_t count(const char* module, const char* call) const { return host::countOf(host.journal(), module, call); }
    // The lady's states, in the order set.
    std::vector<std::string> ladyStates() const {
        std::vector<std::string> out;
        // The first argument of a journalled entity call is the entity itself, so the state's name
        // is the second.
        for (const auto& c : host.journal().callsOf("Entity", "setState")) {
            std::string state = runtime::toText(c.args[1]);
            if (state != "gamesMenuStars" && state != "spinBtnStars" && state != "normalState") out.push_back(state);
        }
        return out;
    }
    // Where the stars were put, in order.
    std::vector<std::pair<double, double>> starMoves() const {
        // Just calls with three arguments set a position: the entity, x and y. Shorter ones are
        // skipped, and a coordinate that is no number comes out as -1.
        std::vector<std::pair<double, double>> out;
        for (const auto& c : host.journal().callsOf("Entity", "position"))
            if (c.args.size() == 3)
                out.emplace_back(runtime::toNumber(c.args[1]).value_or(-1), runtime::toNumber(c.args[2]).value_or(-1));
        return out;
    }
    // Joins the first three arguments of each guide report into one line, such as "login guide
    // viewWelcome", so a whole run can be compared as a list.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Analytics", "reportAnalytics"))
            if (c.args[1] == Value("guide"))
                out.push_back(runtime::toText(c.args[0]) + " " + runtime::toText(c.args[1]) + " " +
                              runtime::toText(c.args[2]));
        return out;
    }
    size_t activities(const std::string& name) const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& c : host.journal().callsOf("UserActivityLogger", "logUserActivity"))
            n += c.args[0] == Value(name);
        return n;
    }
    bool isGuideActive() { return host.module<host::AppConfig>()->getBoolean("isGuideActive"); }
};

using Step = orvo::GuideView::Step;

}  // namespace

// The whole tour with the venue's own games menu: games button, games menu, a seat at goldRush, the first spin,
// then the end is reported and the guide package is gone, its overlay with it.
TEST_F(GuideViewTest, WalksThePlayerFromTheGamesButtonThroughTheMenuToTheFirstSpinAndEndsThePackage) {
    start();
    EXPECT_TRUE(isGuideActive());
    launchMenu();
    send("USER_ENTERED_CASINO_WITHOUT_EXP");

    send("startGuideViewEvent");
    // The venue is entered within the dispatch of the start event, before the scene has loaded, so
    // no frame is needed to see it.
    auto entered = host.journal().callsOf("PortalManager", "enterVenue");
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(runtime::toText(runtime::field(entered[0].args[0], Value("casinoName"))), "Riviera");
    EXPECT_EQ(runtime::field(entered[0].args[0], Value("gameName")), Value("goldRush"));
    EXPECT_EQ(runtime::field(entered[0].args[0], Value("sendAnalytics")), Value(false));
    auto load = host.journal().callsOf("GameScene", "createFromFileAsync");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].args[8], Value("1136_640"));  // the screen's aspect at the form factor's height

    // The frame completes the load; with the scene up and no login yet, the overlay waits.
    frames(1);
    EXPECT_EQ(step(), Step::WaitingForLogin);
    send("casinoPortalRemovedEvent");
    EXPECT_EQ(step(), Step::Welcome);
    EXPECT_EQ(count("InputHandler", "disableSceneInput"), 1u);
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), 1u);
    EXPECT_EQ(dispatched("hideGamesButton").size(), 1u);
    pressNext();  // not armed before her entry has ended
    EXPECT_EQ(step(), Step::Welcome);
    frames(6);
    EXPECT_EQ(activities("viewWelcome"), 1u);
    ASSERT_TRUE(pressNext());
    EXPECT_EQ(step(), Step::Ready);
    // The tap asks for the games button, but the highlight comes only when the button reports
    // itself shown, which is the event sent next.
    EXPECT_EQ(dispatched("showGamesButton").size(), 1u);

    send("gamesButtonShown");
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), 1u);
    frames(6);  // the ready lady's entry
    send("gameMenuShowEvent");
    frames(1);  // the menu's scene is up: "casinoPortalDisplayedMessage" ends Ready
    EXPECT_EQ(count("Scene", "stopSound"), 1u);
    frames(6);  // its entrance animation: the machine's button is reported
    ASSERT_EQ(step(), Step::GamesMenu);
    auto highlights = host.journal().callsOf("Scene", "createHighlightEntityForEntity");
    ASSERT_EQ(highlights.size(), 2u);
    auto menuScene = scene("GamesMenu");
    ASSERT_TRUE(menuScene);
    // The journal keeps an entity as its identity text, so the highlighted one is compared by that
    // text with the menu's own button entity.
    EXPECT_EQ(runtime::toText(highlights[1].args[1]), menuScene->get(Value("btn_goldRush"))->identityText());

    // The press is aimed at the button inside one particular machine's entity, since the button's
    // id alone does not say which machine is meant.
    ASSERT_TRUE(
        scenes->pressButton(Value(menuScene), Value("gameButton"), true, Value(menuScene->get(Value("btn_goldRush")))));
    EXPECT_EQ(step(), Step::PickMachine);
    send("pickASeatEventEnded");
    send("EVENT_GAME_DISPLAYED");
    // Being displayed is enough to enter the last step. The spin button's report comes afterwards
    // and adds the third highlight, after those for the games button and the machine button.
    EXPECT_EQ(step(), Step::Spin);
    spinReport();
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), 3u);

    // From here on the checks concern the first spin alone. The HIDE_GAME_FRAME sent at Welcome
    // also drops out, so the check for none below speaks of the ending.
    host.journal().clear();
    send("SPIN_EVENT");
    // The order matters here: the reports have to go out before the destroy, which ends the
    // package that sends them.
    EXPECT_EQ(host::callSequence(host.journal(), {"MediaBuyers.sendMediaFirstSpin", "MediaBuyers.sendTrackEvent",
                                                  "UserActivityLogger.logUserActivity", "SmartAsset.destroy"}),
              (std::vector<std::string>{"MediaBuyers.sendMediaFirstSpin", "MediaBuyers.sendTrackEvent",
                                        "UserActivityLogger.logUserActivity", "SmartAsset.destroy"}));
    EXPECT_FALSE(isGuideActive());
    EXPECT_EQ(dispatched("SHOW_GAME_FRAME").size(), 1u);
    EXPECT_TRUE(dispatched("HIDE_GAME_FRAME").empty());  // its own last SHOW_GAME_FRAME is not answered
    EXPECT_EQ(dispatched("GUIDE_FINISHED_LUTAVO").size(), 1u);
    // The destroyed package is let go on the next frame, so expiry is not checked earlier.
    frames(1);
    EXPECT_TRUE(view.expired());
    EXPECT_FALSE(scene("GuideView"));
    EXPECT_FALSE(scene("highlightScene"));
}

TEST_F(GuideViewTest, ReportsEachStepStraightToTheHost) {
    toSeated();
    send("EVENT_GAME_DISPLAYED");
    send("SPIN_EVENT");
    // The first three are filed under "login" and the last under "navigate", as the first argument
    // of each call shows.
    EXPECT_EQ(reports(), (std::vector<std::string>{"login guide viewWelcome", "login guide clickWelcome",
                                                   "login guide openGamesMenu", "navigate guide completeGuide"}));
    auto sent = host.journal().callsOf("Analytics", "reportAnalytics");
    // The fourth argument is the table of extra parameters; the last report sent stands for the
    // rest.
    Value params = sent.back().args[3];
    EXPECT_EQ(runtime::field(params, Value("dt")), Value("desktop"));
    EXPECT_EQ(runtime::field(params, Value("net")), Value("wifi"));
    EXPECT_EQ(ladyStates(), (std::vector<std::string>{"welcome", "ready", "selectMachine", "pickASeat", "spin"}));
}

// Welcome begins once, at the later of scene-up and login, whatever the order and however many portal events.
TEST_F(GuideViewTest, WelcomeBeginsOnceAtTheLaterOfSceneAndLogin) {
    // Both orders run in the same fixture, so each pass must end its package and clear the journal
    // before the next one starts.
    for (bool loginFirst : {true, false}) {
        SCOPED_TRACE(loginFirst);
        GuideViewTest* t = this;
        if (!loginFirst) {
            t->start();
            t->send("startGuideViewEvent");
            t->frames(1);
            // The scene is up, but without a login the lady must not appear.
            EXPECT_EQ(t->ladyStates().size(), 0u);
            t->send("casinoPortalRemovedEvent");
        } else {
            t->start();
            t->send("casinoPortalLoadFailedEvent");
            t->send("startGuideViewEvent");
            // The failed portal load counts as the login's end too. What is missing now is the
            // scene, and the next frame brings it.
            EXPECT_EQ(t->ladyStates().size(), 0u);
            t->frames(1);
        }
        // With Welcome begun, two more portal events follow. They must neither set the lady's
        // state again nor disable the scene input a second time.
        t->send("casinoPortalRemovedEvent");
        t->send("casinoPortalLoadFailedEvent");
        EXPECT_EQ(t->ladyStates(), (std::vector<std::string>{"welcome"}));
        EXPECT_EQ(t->count("InputHandler", "disableSceneInput"), 1u);
        // One per portal event and one as Welcome begins.
        EXPECT_EQ(t->dispatched("guideStartedEvent").size(), 4u);
        // Run from the package's own state, and followed by a frame so that the next start meets
        // no leftover.
        t->host.call(t->guide, [&] { t->smartAsset->destroy("Guide"); });
        t->frames(1);
        t->host.journal().clear();
    }
}

TEST_F(GuideViewTest, CollectsTheFirstGrantOnlyWhenEntitledToOneOfSomeSize) {
    // Entitlement and size must both hold: a size of 5000 without entitlement gives nothing, and
    // neither does entitlement with a size of 0.
    struct Case {
        bool entitled;
        double size;
        size_t grants;
    } cases[] = {{true, 5000, 1}, {true, 0, 0}, {false, 5000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entitled << " " << c.size);
        // Both values are in place before the package starts and the login events arrive.
        host.module<host::AppConfig>()->setValue("isEntitledForGrant", c.entitled);
        host.module<host::AppConfig>()->setValue("grantSize", c.size);
        host.journal().clear();
        start();
        send("casinoPortalRemovedEvent");
        // A second portal event must not collect again, so the expected count stays at one.
        send("casinoPortalRemovedEvent");
        auto grants = host.journal().callsOf("GrantCollector", "acceptGrant");
        ASSERT_EQ(grants.size(), c.grants);
        if (c.grants) {
            EXPECT_EQ(grants[0].args[0], Value("checkin"));
            EXPECT_TRUE(grants[0].args[1].isNil());  // no start point
        }
        host.call(guide, [&] { smartAsset->destroy("Guide"); });
        frames(1);
    }
}

TEST_F(GuideViewTest, InAThreeDVenueTheMachineComesStraightAfterWelcome) {
    // Has to be set before toWelcome(), which starts the package.
    host.settings().venueWorld3D = true;
    toWelcome();
    ASSERT_TRUE(pressNext());
    EXPECT_TRUE(dispatched("showGamesButton").empty());
    // The games button is not just left unshown; the overlay does not listen for it either, so the
    // Ready step is left out altogether.
    EXPECT_EQ(events->listenerCount("gamesButtonShown"), 0u);
    send("EVENT_GAME_DISPLAYED");
    EXPECT_EQ(step(), Step::Spin);
    // The display event has an empty payload and names no button, so there is nothing to highlight
    // until the report arrives.
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), 0u);
    spinReport();  // the later report adds the focus, not a second lady
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), 1u);
    EXPECT_EQ(ladyStates(), (std::vector<std::string>{"welcome", "spin"}));
    // A repeated display must not enter the step again, which would add a second "spin" to the
    // list.
    send("EVENT_GAME_DISPLAYED");
    EXPECT_EQ(ladyStates(), (std::vector<std::string>{"welcome", "spin"}));
}

TEST_F(GuideViewTest, SpinIsEnteredOnceByWhicheverOfItsHooksFiresFirst) {
    // A wide screen: the machine's 1136x640 scene is stretched on x by its width, the guide's 960x640 one keeps the
    // screen's height and so its scale (the desktop loads a scene at its file's resolution).
    host.settings().screenWidth = 1386;
    // The spin button reported first: focus and lady together; the machine's display changes nothing.
    toSeated();
    spinReport();
    EXPECT_EQ(step(), Step::Spin);
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), 3u);  // games button, machine button, spin button
    send("EVENT_GAME_DISPLAYED");
    EXPECT_EQ(ladyStates(), (std::vector<std::string>{"welcome", "ready", "selectMachine", "pickASeat", "spin"}));
    // The stars at the middle of the spin button, carried by the ratio of the two display scales.
    auto moves = starMoves();
    // Guards the back() calls below, which need at least one move.
    ASSERT_FALSE(moves.empty());
    // Half of the 140 width is 70, so the middle lies at 1050. Scaled by 1386 / 1136, about 1.22,
    // and divided by the guide's own scale of 1.0, that gives about 1281.07. The height keeps its
    // scale, so y stays at 570.
    EXPECT_NEAR(moves.back().first, (980 + 70) * (1386.0 / 1136) / 1.0, 1e-9);
    EXPECT_NEAR(moves.back().second, 520 + 50, 1e-9);
}

TEST_F(GuideViewTest, AnswersEveryShowGameFrameWhileItRuns) {
    start();
    send("SHOW_GAME_FRAME");
    EXPECT_TRUE(dispatched("HIDE_GAME_FRAME").empty());  // not before Welcome
    toWelcome();
    send("SHOW_GAME_FRAME");
    send("SHOW_GAME_FRAME");
    auto hides = dispatched("HIDE_GAME_FRAME");
    // One comes from Welcome itself and one from each of the two SHOW_GAME_FRAME events after it.
    // The first carries affectGamesBtn as false, while the answers carry no payload.
    ASSERT_EQ(hides.size(), 3u);
    EXPECT_EQ(runtime::field(hides[0], Value("affectGamesBtn")), Value(false));
    EXPECT_TRUE(hides[1].isNil());
}

// The shift is a fixed amount for each axis, whatever the inset's size or side: 10 on one side and
// 4 on the other both give x = 100, and 20 and 8 both give y = -30. An axis without insets is left
// alone.
TEST_F(GuideViewTest, MovesTheLadyOffTheScreensUnusableEdges) {
    struct Case {
        std::pair<double, double> horizontal, vertical;
        bool withheld;
        size_t xs, ys;
    } cases[] = {{{10, 0}, {0, 0}, false, 1, 0},
                 {{0, 0}, {0, 20}, false, 0, 1},
                 {{0, 4}, {8, 0}, false, 1, 1},
                 {{10, 10}, {10, 10}, true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal.first << c.vertical.second << c.withheld);
        host.settings().horizontalInsets = c.horizontal;
        host.settings().verticalInsets = c.vertical;
        // With the horizontal reading unavailable, neither axis is moved, although both have
        // insets. Nothing in the loop gives the member back, so this case has to come last.
        if (c.withheld) host.withholdMember("PlatformAppData.getDeviceHorizontalEdgeInsets");
        host.journal().clear();
        toWelcome();
        auto xs = host.journal().callsOf("Entity", "x"), ys = host.journal().callsOf("Entity", "y");
        ASSERT_EQ(xs.size(), c.xs);
        ASSERT_EQ(ys.size(), c.ys);
        if (c.xs) {
            EXPECT_EQ(xs[0].args[1], Value(100));
        }
        if (c.ys) {
            EXPECT_EQ(ys[0].args[1], Value(-30));
        }
        host.call(guide, [&] { smartAsset->destroy("Guide"); });
        frames(1);
    }
}

TEST_F(GuideViewTest, ASceneThatFailsToLoadShowsNoStep) {
    // Makes the load of the guide's scene fail. Login and start both happen, so the failed scene
    // is all that keeps Welcome from beginning.
    host.settings().scenes.loads["Guide.scene"] = host::SceneLoadRule{1, true};
    start();
    send("startGuideViewEvent");
    send("casinoPortalRemovedEvent");
    frames(2);
    EXPECT_TRUE(host.hasPrinted("GuideView scene loading failed!!"));
    EXPECT_TRUE(ladyStates().empty());
    EXPECT_EQ(count("GameScene", "addToManager"), 0u);
    // A failed load does not end the guide: its active flag stays set.
    EXPECT_TRUE(isGuideActive());
}

TEST_F(GuideViewTest, APackageEndedWhileTheSceneLoadsPutsNothingOnScreen) {
    start();
    // With the login already done, the scene's arrival is all that is missing, so a load finishing
    // after the destroy would otherwise begin Welcome at once.
    send("casinoPortalRemovedEvent");
    send("startGuideViewEvent");
    host.call(nullptr, [&] { smartAsset->destroy("Guide"); });
    // Gives the pending load time to finish, so its late result would show if it still had an
    // effect.
    frames(3);
    EXPECT_TRUE(view.expired());
    EXPECT_EQ(count("GameScene", "addToManager"), 0u);
    EXPECT_FALSE(scene("GuideView"));
    EXPECT_TRUE(ladyStates().empty());
}

TEST_F(GuideViewTest, AFocusOnAMissingEntityStillPlacesTheStars) {
    toReady();
    send("casinoPortalDisplayedMessage");
    // toReady() has already highlighted the games button, so the check is for no increase instead
    // of zero.
    size_t before = count("Scene", "createHighlightEntityForEntity");
    // The menu package was never launched, so the named scene and button cannot be found. The step
    // still begins, and the stars go to the reported 60, 200.
    send("gamesMenuDataEvent", Table::record({{"position", Table::record({{"x", 60}, {"y", 200}})},
                                              {"sceneId", "GamesMenu"},
                                              {"entityId", "btn_goldRush"}}));
    EXPECT_EQ(step(), Step::GamesMenu);
    EXPECT_EQ(count("Scene", "createHighlightEntityForEntity"), before);
    auto moves = starMoves();
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), std::make_pair(60.0, 200.0));
}

TEST_F(GuideViewTest, ALadyWithoutTheStepsStateIsShownAsSheIsAndTheStepGoesOn) {
    sceneFolder = kGuideData + "/stateless";
    toWelcome();
    // With no state to play there is no entry whose end could be waited for. The next button must
    // then take taps anyway, or the tour would stop at Welcome.
    EXPECT_EQ(count("Entity", "addStateEndEventListener"), 0u);
    EXPECT_TRUE(ladyStates().empty());
    EXPECT_TRUE(pressNext());
    EXPECT_EQ(step(), Step::Ready);
}

TEST_F(GuideViewTest, RunsWithoutActivitiesOnAHostWithoutTheirLogger) {
    // Removed before the start, so the whole tour runs without the module and must still reach its
    // destroy.
    host.removeModule<host::UserActivityLogger>();
    toSeated();
    send("EVENT_GAME_DISPLAYED");
    send("SPIN_EVENT");
    EXPECT_EQ(count("UserActivityLogger", "logUserActivity"), 0u);
    EXPECT_EQ(count("SmartAsset", "destroy"), 1u);
}

TEST_F(GuideViewTest, UnderTheDesktopRunnerEntersNoVenueAndAsksTheRunnerToEndThePackage) {
    start();
    // This global changes both ends of the tour: no venue is entered at the start, and the finish
    // goes out as a "destroyForWexo" event in place of a destroy by the package itself.
    guide->setGlobal("RUNNING_IN_WEXO", true);
    // toSeated() goes through start() once more, so the journal is cleared to count just what
    // happens from there on.
    host.journal().clear();
    toSeated();
    send("EVENT_GAME_DISPLAYED");
    send("SPIN_EVENT");
    EXPECT_EQ(count("PortalManager", "enterVenue"), 0u);
    EXPECT_EQ(dispatched("destroyForWexo").size(), 1u);
    EXPECT_EQ(count("SmartAsset", "destroy"), 0u);
}

TEST_F(GuideViewTest, DestroyTakesEveryListenerAndBothScenesAway) {
    // Ready is the earliest point of the tour at which both the guide's own scene and the
    // highlight scene are up.
    toReady();
    // This pointer may keep the scene object alive past the destroy. That does not disturb the
    // checks below, which look it up by id again.
    auto highlight = scene("highlightScene");
    ASSERT_TRUE(scene("GuideView") && highlight);
    host.call(guide, [&] { smartAsset->destroy("Guide"); });
    frames(1);
    EXPECT_TRUE(view.expired());
    EXPECT_FALSE(scene("GuideView"));
    EXPECT_FALSE(scene("highlightScene"));
    for (const char* id : {"casinoPortalRemovedEvent", "casinoPortalLoadFailedEvent", "SHOW_GAME_FRAME",
                           "SMART_GAME_GUIDE_START", "casinoPortalDisplayedMessage"})
        EXPECT_EQ(events->listenerCount(id), 0u) << id;
    send("SHOW_GAME_FRAME");
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), 1u);  // only the one sent at Welcome
}
