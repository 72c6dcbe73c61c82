/*
 * Runs the games menu of a test venue on a desktop host, from the event that opens it to its
 * destruction, and checks the scene, the bus events, the reports and the touch input. Menu
 * prepares the host and the launch parameters, start() launches the package, and the helpers then
 * send events, press buttons and advance time in frames of 0.1 s. Results come mostly from the
 * host journal, which keeps growing until a test clears it, so counts run from the last clear.
 * Opening takes a frame for the scene load and then the enter animation, which is why the order of
 * send() and frames() calls matters.
 */
#include "features/GamesMenu/GamesMenuCode.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/modules/AppConfig.h"
#include "host/modules/GamesMenu.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/JournalQueries.h"
#include "host/test/TestServerTimeManager.h"
#include "libs/mvc/smartAsset/PackageHost.h"
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

const std::string kVenues = std::string(ORVO_TEST_DATA) + "/venues";

// The menu of the venue "Riviera" (tests/data/venues), launched as the smart-asset runner launches it. The
// venue holds goldRush (level 1), dragonFortune (level 10), starBurst (new, level 20), pharaoh (not enabled)
// and ghostReels, which has no button in the scene.
struct Menu : testutil::PackageHost {
    // These initializers use the host of the PackageHost base, which is constructed before the
    // members of Menu.
    std::shared_ptr<host::FrameGameScene> scenes = host.module<host::FrameGameScene>();
    std::shared_ptr<host::DesktopBackStateHandler> backStates = host.module<host::DesktopBackStateHandler>();
    std::shared_ptr<host::DesktopInputHandler> input = host.module<host::DesktopInputHandler>();
    runtime::ScriptState* state = nullptr;

    // Prepares without launching, so that a test can still change levels, flags or modules before
    // it calls start().
    explicit Menu(const std::string& currentMachine = "goldRush") {
        host.settings().gamesMenuFolder = kVenues;
        // A fixed clock makes the flowId of the reports predictable: 1700000123456 ms becomes
        // 1700000123 whole seconds.
        host.module<host::TestServerTimeManager>()->setServerTime(1700000123456);
        params = Table::record({{"scriptUrl", "main/features/GamesMenu"},
                                {"scriptName", "GamesMenuCode"},
                                {"assetName", "GamesMenu"},
                                {"assetUrl", kVenues + "/Riviera"},
                                {"assetVer", "7"},
                                {"params", Table::record({{"currentCasino", "Riviera"},
                                                          {"casinoDisplayName", "Riviera"},
                                                          {"currentMachine", currentMachine}})}});
    }
    // A failed ASSERT returns from this function alone, not from the test that called it.
    void start() {
        state = launch("GamesMenu", params);
        ASSERT_NE(state, nullptr);
    }
    // Hands out a weak pointer so that a caller can watch the menu die without prolonging its
    // life. It reads the script state, so it has to be called before the package is destroyed.
    std::weak_ptr<runtime::Object> instance() const {
        return state->global("_launcher").as<orvo::SmartAssetLauncher>()->instance;
    }
    void send(const std::string& eventId, const TableRef& payload = Table::make()) {
        host.call(nullptr, [&] { events->dispatch(eventId, Value(payload)); });
    }
    // Time moves in steps of dt, so a cue at 0.25 s is seen after three default frames (0.3 s),
    // not after two.
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) host.frame(dt);
    }
    // Opened by the host's games button: loaded on the next frame, idle once the 0.5 s enter animation ends.
    void open() {
        send("gameMenuShowEvent");
        frames(1);
    }
    // One frame for the load, then 6 * 0.1 = 0.6 s, which is past the 0.5 s enter animation.
    void openToIdle() {
        open();
        frames(6);
    }
    void enterVenue() { send("USER_ENTERED_CASINO_WITHOUT_EXP"); }
    std::shared_ptr<host::Scene> scene() const { return scenes->getSceneById(Value("GamesMenu")); }
    // Null when the scene is not up, which stateOf() turns into "none".
    std::shared_ptr<host::Entity> entity(const std::string& id) const {
        auto s = scene();
        return s ? s->get(Value(id)) : nullptr;
    }
    // True means that the press reached the scene, not that the menu accepted it: a locked machine
    // also gives true. Whether a pick counted is seen from "pickASeatEvent". Without a scene the
    // result is false.
    bool pick(const std::string& machine) {
        auto s = scene();
        return s && scenes->pressButton(Value(s), Value("gameButton"), true, Value(s->get(Value("btn_" + machine))));
    }
    bool pressClose() {
        auto s = scene();
        return s && scenes->pressButton(Value(s), Value("xBtn"));
    }
    std::vector<host::HostCall> calls(const char* module, const char* call) const {
        return host.journal().callsOf(module, call);
    }
    size_t count(const char* module, const char* call) const { return host::countOf(host.journal(), module, call); }
    // The reports of an action: {context, params}.
    std::vector<std::pair<Value, TableRef>> reports(const std::string& action) const {
        // Matches on the action in argument 2 and pairs the context (argument 1) with the
        // parameter table (argument 3), in the order of reporting.
        std::vector<std::pair<Value, TableRef>> out;
        for (const auto& c : calls("Analytics", "reportAnalytics"))
            if (c.args[2] == Value(action)) out.emplace_back(c.args[1], c.args[3].asTable());
        return out;
    }
    size_t activities(const std::string& name) const {
        size_t n = 0;
        // Adds the comparison itself, which counts as 1 for a matching name and 0 otherwise.
        for (const auto& c : calls("UserActivityLogger", "logUserActivity")) n += c.args[0] == Value(name);
        return n;
    }
    bool autoShow() { return host.module<host::GamesMenu>()->getAutoShowMilestone(); }
    // Counts loads requested, whether or not they finish, so a test can check it right after an
    // event without running a frame.
    size_t loads() const { return count("GameScene", "createFromFileAsync"); }

    TableRef params;
};

struct GamesMenuTest : ::testing::Test, Menu {};

// The text "none" keeps a missing entity a readable mismatch in the test output instead of a null
// access.
std::string stateOf(const std::shared_ptr<host::Entity>& e) { return e ? runtime::toText(e->getState()) : "none"; }

}  // namespace

TEST_F(GamesMenuTest, OpensOverTheVenueSetsItsButtonsByTheLockRuleAndTellsTheGuideWhereTheMachineIs) {
    start();
    host.journal().clear();
    open();

    // At scene-up: the games button goes, then the portal bar, then the scene goes on the popup layer.
    std::vector<std::string> order;
    // Reduces the journal to the steps whose order matters. Of the dispatched events just two are
    // kept, under their event id; the other calls are kept as "Module.call" and the rest is
    // dropped.
    for (const auto& c : host.journal().calls()) {
        std::string name = std::string(c.module) + "." + std::string(c.call);
        if (name == "Events.dispatch" && c.args[0] != Value("hideGamesButton") &&
            c.args[0] != Value("casinoPortalDisplayedMessage"))
            continue;
        if (name == "Events.dispatch" || name == "GameScene.addToManager" || name == "GamesMenu.setAutoShowMilestone" ||
            name == "InputHandler.disableSceneInput" || name == "BackStateHandler.insertBackState" ||
            name == "GameScene.createFromFileAsync")
            order.push_back(name == "Events.dispatch" ? runtime::toText(c.args[0]) : name);
    }
    // The first three steps belong to the request: touches are blocked and the back entry is in
    // place before the load starts. The other four come when the scene arrives a frame later, and
    // the auto-show flag is set last, after the scene is on its layer.
    EXPECT_EQ(order, (std::vector<std::string>{"InputHandler.disableSceneInput", "BackStateHandler.insertBackState",
                                               "GameScene.createFromFileAsync", "hideGamesButton",
                                               "casinoPortalDisplayedMessage", "GameScene.addToManager",
                                               "GamesMenu.setAutoShowMilestone"}));
    auto load = calls("GameScene", "createFromFileAsync").at(0).args;
    EXPECT_EQ(load[0], Value("RivieraGamesMenu.scene"));
    EXPECT_EQ(load[4], Value("GamesMenuCodeSceneLoader"));
    EXPECT_EQ(load[7], Value("GamesMenu"));
    EXPECT_EQ(load[8], Value("0_0"));
    EXPECT_EQ(dispatched("casinoPortalDisplayedMessage").at(0).asTable()->get("asMilestoneBar"), Value(true));
    EXPECT_EQ(calls("GameScene", "addToManager").at(0).args[1], Value("kScenePopupLayer"));
    EXPECT_FALSE(input->sceneInputEnabled());
    EXPECT_EQ(host.module<host::DesktopAppConfig>()->getBoolean("gamesMenuShown"), true);
    ASSERT_EQ(backStates->stack().size(), 1u);
    EXPECT_EQ(backStates->stack()[0].owner, "lobby");

    auto shown = reports("showGamesMenu");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, Value("exist"));
    EXPECT_EQ(shown[0].second->get("onTrigger"), Value("manual"));
    EXPECT_EQ(shown[0].second->get("flowId"), Value(1700000123.0));
    EXPECT_EQ(shown[0].second->get("vName"), Value("Riviera"));
    EXPECT_EQ(shown[0].second->get("clickFrom"), Value("games"));
    EXPECT_EQ(shown[0].second->get("assetVer"), Value("7"));
    EXPECT_EQ(shown[0].second->get("casinoLevel"), Value(1));

    // The enter animation: buttons animate, indicators show the lock rule (never "newState").
    EXPECT_EQ(stateOf(entity("gamesMenu")), "enterState");
    EXPECT_EQ(stateOf(entity("btn_starBurst")), "animationButtonState");
    // Two rules meet in this machine: it is new, but its level 20 is above the player's 1. While
    // entering, the indicator shows the lock and the level; once idle, the button itself shows
    // "newState".
    EXPECT_EQ(stateOf(entity("btn_starBurst")->get(Value("indicatorEntity"))), "lockState");
    EXPECT_EQ(runtime::toText(entity("btn_starBurst")->get(Value("indicatorEntity"))->get(Value("text"))->getText()),
              "20");
    EXPECT_EQ(stateOf(entity("btn_pharaoh")->get(Value("indicatorEntity"))), "comingSoonState");
    // A machine of the venue without a button in the scene is reported by a printed line, and the
    // menu still opens with the others.
    EXPECT_TRUE(std::any_of(host.printed().begin(), host.printed().end(), [](const std::string& line) {
        return line.find("no button btn_ghostReels") != std::string::npos;
    }));
    EXPECT_FALSE(entity("xBtn")->visible());
    frames(3);  // the cue at 0.25 s
    EXPECT_TRUE(entity("xBtn")->visible());
    // The position of the machine is held back until the menu is idle; the same event is expected
    // once after the next frames.
    EXPECT_TRUE(dispatched("gamesMenuDataEvent").empty());

    // With the three frames before, 0.6 s have passed since the load, so the 0.5 s enter animation
    // is over.
    frames(3);  // idle
    EXPECT_EQ(stateOf(entity("gamesMenu")), "animateIdleState");
    EXPECT_EQ(stateOf(entity("btn_goldRush")), "availableState");
    EXPECT_EQ(stateOf(entity("btn_dragonFortune")), "lockState");
    EXPECT_EQ(runtime::toText(entity("btn_dragonFortune")->get(Value("text"))->getText()), "10");
    EXPECT_EQ(stateOf(entity("btn_starBurst")), "newState");
    EXPECT_EQ(stateOf(entity("btn_pharaoh")), "comingSoonState");
    auto data = dispatched("gamesMenuDataEvent");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].asTable()->get("sceneId"), Value("GamesMenu"));
    EXPECT_EQ(data[0].asTable()->get("entityId"), Value("btn_goldRush"));
    // The position sent must be the absolute one on screen, compared here with what the entity
    // itself gives.
    auto position = entity("btn_goldRush")->getAbsolutePosition();
    EXPECT_EQ(data[0].asTable()->get("position").asTable()->get("x"), position->get("x"));
    EXPECT_EQ(data[0].asTable()->get("position").asTable()->get("y"), position->get("y"));
    EXPECT_EQ(activities("GAMES_MENU_DISPLAYED"), 1u);

    // Locked and coming-soon machines take no pick; the new one does, above the player's level.
    EXPECT_TRUE(pick("dragonFortune"));
    EXPECT_TRUE(pick("pharaoh"));
    EXPECT_TRUE(dispatched("pickASeatEvent").empty());
    EXPECT_TRUE(pick("starBurst"));
    auto seat = dispatched("pickASeatEvent");
    ASSERT_EQ(seat.size(), 1u);
    EXPECT_EQ(seat[0].asTable()->get("gameId"), Value("starBurst"));
    EXPECT_EQ(seat[0].asTable()->get("gameBrand"), Value("Star Burst"));
    // The mark is the number 1, not a boolean, and stays nil for a machine that is not new, as the
    // pick of goldRush in a later test shows.
    EXPECT_EQ(seat[0].asTable()->get("new"), Value(1));
    EXPECT_EQ(seat[0].asTable()->get("openAtLvl"), Value(20));
}

TEST(GamesMenuLockRule, TheLevelsOfThePlayerAndTheJoinedFriendOpenAMachine) {
    struct Case {
        double player;
        std::optional<double> friendLevel;
        const char* state;  // of dragonFortune, level 10
    };
    // Either level is enough to reach 10. With player 9 and friend 12 the machine opens through
    // the friend; with 9 and 9 neither reaches it; with 10 and 0 the player's level opens it, as
    // an equal level is sufficient. In the last case joinFriendLevel is not set and the 9 decides
    // alone.
    const Case cases[] = {
        {9, 12, "availableState"}, {9, 9, "lockState"}, {10, 0, "availableState"}, {9, std::nullopt, "lockState"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        // A new host and menu for each case, since both levels are put in place before the launch.
        Menu menu;
        menu.host.settings().analytics.casinoLevel = c.player;
        if (c.friendLevel) menu.host.module<host::DesktopAppConfig>()->setValue("joinFriendLevel", *c.friendLevel);
        menu.start();
        menu.openToIdle();
        auto button = menu.entity("btn_dragonFortune");
        EXPECT_EQ(stateOf(button), c.state);
        // An open machine has its level text emptied; a locked one keeps showing the level it
        // needs.
        EXPECT_EQ(runtime::toText(button->get(Value("text"))->getText()),
                  std::string(c.state) == "lockState" ? "10" : "");
        menu.pick("dragonFortune");
        EXPECT_EQ(menu.dispatched("pickASeatEvent").size(), std::string(c.state) == "lockState" ? 0u : 1u);
    }
}

TEST_F(GamesMenuTest, APickSendsTheMachineKeepsTheAutoShowAndReopensOnTheWayBackFromTheMachine) {
    start();
    // Without the venue entry the menu does not open by itself on the way back to the floor; the
    // floor cases further down check that guard.
    enterVenue();
    openToIdle();
    ASSERT_TRUE(pick("goldRush"));

    auto seat = dispatched("pickASeatEvent");
    ASSERT_EQ(seat.size(), 1u);
    const auto& payload = seat[0].asTable();
    EXPECT_EQ(payload->get("gameId"), Value("goldRush"));
    EXPECT_EQ(payload->get("gameBrand"), Value("Gold Rush Deluxe"));
    EXPECT_EQ(payload->get("clickFrom"), Value("games"));
    EXPECT_EQ(payload->get("enableSelectionOnly"), Value(false));
    EXPECT_EQ(payload->get("openAtLvl"), Value(1));
    EXPECT_TRUE(payload->get("new").isNil());
    auto chosen = reports("chooseSlot");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, Value("exist"));
    EXPECT_EQ(chosen[0].second->get("gameBrand"), Value("Gold Rush Deluxe"));
    // The picked button, the other buttons and the menu root each get their own leaving state:
    // "entranceState", "exitState" and "closeState".
    EXPECT_EQ(stateOf(entity("btn_goldRush")), "entranceState");
    EXPECT_EQ(stateOf(entity("btn_dragonFortune")), "exitState");
    EXPECT_EQ(stateOf(entity("gamesMenu")), "closeState");
    EXPECT_FALSE(entity("xBtn")->visible());

    // Leaving for the machine, a second pick, the back key and a close request change nothing.
    EXPECT_TRUE(pick("starBurst"));
    host::pressBackKey(host);
    send("CLOSE_GAMES_MENU_EVENT");
    EXPECT_EQ(dispatched("pickASeatEvent").size(), 1u);
    EXPECT_TRUE(reports("closeGamesMenu").empty());
    // This is what sets a pick apart from a close: the flag survives and makes the menu open by
    // itself after the machine. A close clears it.
    EXPECT_TRUE(autoShow());

    frames(5);  // the leaving animation ends
    auto closed = dispatched("gamesMenuClosedEvent");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].asTable()->get("isGameSelected"), Value(true));
    EXPECT_EQ(dispatched("casinoPortalClosedEvent").size(), 1u);
    EXPECT_EQ(count("InputHandler", "enableSceneInput"), 0u);  // blocked for the machine that opens
    EXPECT_EQ(host.module<host::DesktopAppConfig>()->getBoolean("gamesMenuShown"), false);
    EXPECT_FALSE(scene());
    EXPECT_EQ(scenes->liveScenes(), 0u);
    EXPECT_EQ(activities("GAMES_MENU_HIDDEN"), 1u);
    EXPECT_EQ(backStates->stack().size(), 1u);  // left inserted by the pick

    // Back from the machine: the menu opens by itself, and the back stack still holds one entry.
    send("EVENT_GAME_CLOSED");
    frames(1);
    ASSERT_TRUE(scene());
    auto shown = reports("showGamesMenu");
    // The journal was not cleared in this test, so the first opening is report 0 and the automatic
    // one is report 1.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second->get("onTrigger"), Value("auto"));
    // The entry left by the pick is not doubled by the second opening. Otherwise the stack would
    // grow with each machine visited.
    EXPECT_EQ(backStates->stack().size(), 1u);
    // A picked entry keeps what the pick wrote into it.
    frames(6);
    ASSERT_TRUE(pick("goldRush"));
    // Compares the contents of the second pick with the first, so the fields written by one pick
    // must neither pile up nor change in the next.
    EXPECT_TRUE(orvo::deepcompare(dispatched("pickASeatEvent").at(1), seat[0]));
}

TEST_F(GamesMenuTest, EveryCloseRoadPlaysTheCloseAnimationClearsTheAutoShowAndGivesTheTouchesBack) {
    struct Road {
        const char* name;
        std::function<void(Menu&)> close;
    };
    // The ways out differ in how the request arrives, but the same checks follow for each, down to
    // the "manual" trigger and the sound.
    const Road roads[] = {
        {"xBtn", [](Menu& m) { ASSERT_TRUE(m.pressClose()); }},
        {"back key", [](Menu& m) { host::pressBackKey(m.host); }},
        {"close event", [](Menu& m) { m.send("CLOSE_GAMES_MENU_EVENT"); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        Menu m;
        m.start();
        m.enterVenue();
        m.openToIdle();
        // Removes the opening from the record, so the loads() check further down counts what
        // happens after the close and not the first load.
        m.host.journal().clear();
        road.close(m);
        auto closing = m.reports("closeGamesMenu");
        ASSERT_EQ(closing.size(), 1u);
        EXPECT_EQ(closing[0].first, Value("exist"));
        EXPECT_EQ(closing[0].second->get("onTrigger"), Value("manual"));
        EXPECT_EQ(m.calls("Scene", "playSound").back().args[1], Value("back_button"));
        EXPECT_EQ(stateOf(m.entity("gamesMenu")), "closeState");
        // The auto-show flag and the back entry go at once with the request; the touches and the
        // closed event wait for the end of the animation.
        EXPECT_FALSE(m.autoShow());
        EXPECT_TRUE(m.backStates->stack().empty());
        // A second request while closing does nothing more.
        m.send("CLOSE_GAMES_MENU_EVENT");
        EXPECT_EQ(m.reports("closeGamesMenu").size(), 1u);
        // The scene is still there during the animation and takes the press, but a closing menu
        // sends no seat event for it.
        EXPECT_TRUE(m.pick("goldRush"));
        EXPECT_TRUE(m.dispatched("pickASeatEvent").empty());

        m.frames(2);  // the cue at 0.2 s: the games button comes back while the menu animates out
        EXPECT_EQ(m.dispatched("showGamesButton").size(), 1u);
        EXPECT_TRUE(m.dispatched("gamesMenuClosedEvent").empty());
        // Together with the two frames before, 0.5 s of closing have passed, enough for the menu
        // to finish and remove its scene.
        m.frames(3);
        auto closed = m.dispatched("gamesMenuClosedEvent");
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0].asTable()->get("isGameSelected"), Value(false));
        EXPECT_TRUE(m.input->sceneInputEnabled());
        EXPECT_EQ(m.activities("GAMES_MENU_HIDDEN"), 1u);
        EXPECT_FALSE(m.scene());

        // Cleared auto-show: the way back from a machine only brings the games button back.
        m.send("EVENT_GAME_CLOSED");
        m.frames(1);
        EXPECT_EQ(m.loads(), 0u);
        // One from the cue of the close animation and one from the way back that opened nothing.
        EXPECT_EQ(m.dispatched("showGamesButton").size(), 2u);
        // And the host's games button opens it again.
        m.open();
        EXPECT_TRUE(m.scene());
    }
}

TEST_F(GamesMenuTest, InGuideModeOnlyTheGuidesMachineCanBePickedAndTheCloseButtonDoesNothing) {
    // Set before the launch, so the menu starts in guide mode. The guide's machine is the
    // currentMachine of the parameters, here goldRush.
    host.module<host::DesktopAppConfig>()->setValue("isGuideActive", true);
    start();
    openToIdle();
    EXPECT_EQ(reports("showGamesMenu").at(0).first, Value("guide"));
    EXPECT_TRUE(entity("xBtn")->visible());
    // The result is left unread: what counts is that no "closeGamesMenu" report follows, from this
    // press or from the back key.
    pressClose();
    host::pressBackKey(host);  // the guide's "backBtn" on the bus, not the menu's back event
    EXPECT_EQ(dispatched("backBtn").size(), 1u);
    EXPECT_TRUE(reports("closeGamesMenu").empty());
    // Outside guide mode this new machine can be picked, so the refusal here comes from the guide
    // and not from the lock rule.
    EXPECT_TRUE(pick("starBurst"));
    EXPECT_TRUE(dispatched("pickASeatEvent").empty());
    EXPECT_EQ(dispatched("gamesMenuDataEvent").size(), 1u);

    ASSERT_TRUE(pick("goldRush"));
    auto seat = dispatched("pickASeatEvent");
    ASSERT_EQ(seat.size(), 1u);
    // Tells the receiver of the event that the pick was made under the guide; the same field is
    // false for a normal pick.
    EXPECT_EQ(seat[0].asTable()->get("enableSelectionOnly"), Value(true));
    EXPECT_EQ(reports("chooseSlot").at(0).first, Value("guide"));
}

TEST(GamesMenuGuide, WithoutTheGuidesMachineInTheSceneNoPositionGoesOutAndGuideModeEnds) {
    // ghostReels belongs to the venue but has no button in the scene, so there is no position to
    // send.
    Menu m("ghostReels");
    m.host.module<host::DesktopAppConfig>()->setValue("isGuideActive", true);
    m.start();
    m.openToIdle();
    EXPECT_TRUE(m.dispatched("gamesMenuDataEvent").empty());
    // The close works although isGuideActive is still set in the host, and its report carries
    // "exist" instead of "guide": the menu has left guide mode by itself.
    m.send("CLOSE_GAMES_MENU_EVENT");
    m.frames(5);
    EXPECT_EQ(m.reports("closeGamesMenu").at(0).first, Value("exist"));
}

TEST(GamesMenuFloor, TheWayBackToTheFloorOpensNothingUnderItsGuards) {
    struct Case {
        const char* name;
        bool entered;
        TableRef record;
        bool guide;
        bool opens;
    };
    // The first row meets every condition, and each other row breaks one of them: no venue entry,
    // a machine named in the record, a switch between machines, a running guide. A new guard is
    // best added as one more row that differs from the first in a single field.
    const Case cases[] = {
        {"opens", true, Table::make(), false, true},
        {"before the venue entry", false, Table::make(), false, false},
        {"for a machine", true, Table::record({{"gameId", "goldRush"}}), false, false},
        {"switching machines", true, Table::record({{"leftGameToSwitchGame", true}}), false, false},
        {"guide running", true, Table::make(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Menu m;
        m.start();
        // Set by hand in place of a pick, so that the flag cannot be the reason why a row opens
        // nothing.
        m.host.module<host::GamesMenu>()->setAutoShowMilestone(true);
        // Switched on after the launch, so the guard has to read the current value and not the one
        // at start.
        if (c.guide) m.host.module<host::DesktopAppConfig>()->setValue("isGuideActive", true);
        if (c.entered) m.enterVenue();
        m.send("pickASeatCancelledEvent", c.record);
        // The event requests the load directly, so no frame is needed before counting.
        EXPECT_EQ(m.loads(), c.opens ? 1u : 0u);
        EXPECT_TRUE(m.dispatched("showGamesButton").empty());
    }

    // While the menu loads or is up, the end of the venue entry opens no second one.
    Menu m;
    m.start();
    m.host.module<host::GamesMenu>()->setAutoShowMilestone(true);
    m.enterVenue();
    // The first two events arrive before a frame has run, so the scene is not up yet; the third
    // arrives after the load ended. One load in total shows that both the loading and the open
    // menu hold back another.
    m.send("ON_VENUE_READY_TO_BE_SHOWN");
    m.send("ENTERING_CASINO_EXP_ENDED");
    m.frames(1);
    m.send("ENTERING_CASINO_EXP_ENDED");
    EXPECT_EQ(m.loads(), 1u);

    // Without the auto-show flag, the end of the venue entry (after the entry without it) shows the games button.
    Menu plain;
    plain.start();
    plain.enterVenue();
    plain.send("ENTERING_CASINO_EXP_ENDED");
    EXPECT_EQ(plain.dispatched("showGamesButton").size(), 1u);
    // One call although two entry events were sent, and again no load: the touches come back
    // together with the games button.
    EXPECT_EQ(plain.count("InputHandler", "enableSceneInput"), 1u);
    EXPECT_EQ(plain.loads(), 0u);
}

TEST_F(GamesMenuTest, AFailedLoadReportsItClearsTheAutoShowAndGivesTheTouchesBackWithoutTheGamesButton) {
    start();
    enterVenue();
    openToIdle();
    // A pick that runs to its end is how this test gets a closed menu with the auto-show flag
    // still set.
    ASSERT_TRUE(pick("goldRush"));
    frames(5);
    std::vector<std::string> warnings;
    // Makes the host fail the next load of this scene file. A setting that is not accepted leaves
    // a warning, and the check below then stops the test before it could pass for the wrong
    // reason.
    host.settings().apply("scene.load.RivieraGamesMenu.scene", "fail", "test", warnings);
    ASSERT_TRUE(warnings.empty()) << warnings[0];
    host.journal().clear();
    send("EVENT_GAME_CLOSED");  // auto-show is still set from the pick
    frames(1);

    auto failed = reports("gamesMenuLoadFailed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].first, Value("error"));
    EXPECT_EQ(failed[0].second->get("vName"), Value("Riviera"));
    EXPECT_EQ(failed[0].second->get("assetVer"), Value("7"));
    // A failed load is reported without a flowId, unlike the "showGamesMenu" report of a menu that
    // came up.
    EXPECT_TRUE(failed[0].second->get("flowId").isNil());
    EXPECT_EQ(scenes->liveScenes(), 0u);
    // The cleared flag prevents the menu from trying the failing load again by itself on the next
    // way back. A press of the games button does not depend on it.
    EXPECT_FALSE(autoShow());
    EXPECT_TRUE(backStates->stack().empty());
    EXPECT_EQ(host.module<host::DesktopAppConfig>()->getBoolean("gamesMenuShown"), false);
    // Listeners get the same closing events as after a normal close, though no scene ever
    // appeared, so whoever waits for the end of the menu is not left waiting.
    auto closed = dispatched("gamesMenuClosedEvent");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].asTable()->get("isGameSelected"), Value(false));
    EXPECT_EQ(dispatched("casinoPortalClosedEvent").size(), 1u);
    EXPECT_TRUE(input->sceneInputEnabled());
    EXPECT_TRUE(dispatched("showGamesButton").empty());
    EXPECT_EQ(activities("GAMES_MENU_HIDDEN"), 1u);

    // The next press of the games button tries again.
    host.settings().apply("scene.load.RivieraGamesMenu.scene", "1", "test", warnings);
    open();
    EXPECT_TRUE(scene());
}

TEST_F(GamesMenuTest, ACloseRequestWhileLoadingLetsTheSceneComeUpAllTheSame) {
    start();
    send("gameMenuShowEvent");
    send("CLOSE_GAMES_MENU_EVENT");
    // The request takes effect in part: the flag and the back entry are cleared at once, but the
    // load is not stopped and no closed event goes out.
    EXPECT_FALSE(autoShow());
    EXPECT_TRUE(backStates->stack().empty());
    EXPECT_TRUE(dispatched("gamesMenuClosedEvent").empty());
    frames(1);
    EXPECT_TRUE(scenes->isOnManager(scene()));
    // The arriving scene sets the flag again, as on any opening, and so overrides what the close
    // request had cleared.
    EXPECT_TRUE(autoShow());
    EXPECT_TRUE(reports("closeGamesMenu").empty());
}

TEST_F(GamesMenuTest, DestroyedInAnyStateItAnnouncesTheEndOfClosingAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(Menu&)> into;
        bool touchesBack;
    };
    // The states differ in what is pending at the destroy: nothing, a load, an open scene, or a
    // leaving animation. Touches come back in the first three; after a pick they stay blocked for
    // the machine that opens.
    const Case cases[] = {
        {"closed", [](Menu&) {}, true},
        {"loading", [](Menu& m) { m.send("gameMenuShowEvent"); }, true},
        {"idle", [](Menu& m) { m.openToIdle(); }, true},
        {"leaving for a machine",
         [](Menu& m) {
             m.openToIdle();
             m.pick("goldRush");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Menu m;
        m.start();
        c.into(m);
        // Taken before the destroy, since instance() needs the script state, and weak, so that
        // expired() below can tell whether anything still holds the menu.
        auto menu = m.instance();
        m.host.journal().clear();
        m.smartAsset->destroy("GamesMenu");
        // Exactly one announcement, even for a menu that was never opened.
        EXPECT_EQ(m.dispatched("gamesMenuClosedEvent").size(), 1u);
        EXPECT_EQ(m.dispatched("casinoPortalClosedEvent").size(), 1u);
        EXPECT_EQ(m.count("InputHandler", "enableSceneInput"), c.touchesBack ? 1u : 0u);
        EXPECT_EQ(m.activities("GAMES_MENU_HIDDEN"), 1u);
        EXPECT_FALSE(m.host.alive(m.state));
        for (const char* id : {"ENTERING_CASINO_EXP_ENDED", "USER_ENTERED_CASINO_WITHOUT_EXP", "gameMenuShowEvent",
                               "EVENT_GAME_CLOSED", "CLOSE_GAMES_MENU_EVENT", "BACK_PRESSED_GAMES_MENU"})
            EXPECT_EQ(m.events->listenerCount(id), 0u) << id;
        m.host.journal().clear();
        // Gives a load still pending time to end, then sends the opening event to show that
        // nothing reacts to it any more.
        m.frames(6);
        m.send("gameMenuShowEvent");
        m.frames(2);
        EXPECT_EQ(m.count("GameScene", "addToManager"), 0u);
        EXPECT_EQ(m.scenes->liveScenes(), 0u);
        EXPECT_TRUE(menu.expired());
    }
}

TEST_F(GamesMenuTest, ALoadEndingAfterTheMenuWasDestroyedCallsNothingOfItAndTheSceneGoes) {
    start();
    send("gameMenuShowEvent");
    // The shared pointer keeps the object in memory after its destroy(), so the load ends while
    // the menu still exists but is finished. Here it must be the destroyed state, not a missing
    // object, that keeps the callback from acting.
    auto menu = instance().lock();
    // destroy() runs inside the menu's own script state, and the cast to a reference throws if the
    // instance is no EntryDestroy.
    host.call(state, [&] { dynamic_cast<orvo::EntryDestroy&>(*menu).destroy(); });
    host.journal().clear();
    frames(1);
    EXPECT_EQ(count("GameScene", "addToManager"), 0u);
    EXPECT_TRUE(dispatched("hideGamesButton").empty());
    // The scene that arrives late has no owner to show or remove it, so it must not remain alive
    // in the host.
    EXPECT_EQ(scenes->liveScenes(), 0u);
}

TEST_F(GamesMenuTest, WithoutTheUserActivityLoggerEverythingElseRuns) {
    // Removed before the launch, so the menu never sees the module. Opening, the position event,
    // closing and the return of the touches must not depend on it.
    host.removeModule<host::UserActivityLogger>();
    start();
    openToIdle();
    EXPECT_EQ(dispatched("gamesMenuDataEvent").size(), 1u);
    ASSERT_TRUE(pressClose());
    frames(5);
    EXPECT_EQ(dispatched("gamesMenuClosedEvent").size(), 1u);
    EXPECT_EQ(count("UserActivityLogger", "logUserActivity"), 0u);
    EXPECT_TRUE(input->sceneInputEnabled());
}
