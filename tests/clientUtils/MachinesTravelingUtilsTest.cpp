/*
 * Checks how a trip to a slot machine is routed: through the portal, to a seat in the present
 * venue, or to another venue. A test places the player through the host settings, calls go, and
 * reads the host's journal for the events and module calls that followed. The host finishes
 * leaving a machine or a venue on a later frame, so tests look before and after host.frame. The
 * leftGameToSwitchGame flag joins the two halves: it is true while the switch is under way, and
 * the event that ends the wait carries it, which keeps the games menu shut.
 */
#include "clientUtils/MachinesTravelingUtils.h"

#include <gtest/gtest.h>

#include "host/core/Json.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopLobbySettings.h"
#include "host/desktop/DesktopModules.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/modules/Events.h"
#include "host/modules/GamesMenu.h"
#include "libs/mvc/smartAsset/PackageHost.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;
namespace travel = orvo::MachinesTravelingUtils;

namespace {

const std::string kVenues = std::string(ORVO_TEST_DATA) + "/venues";

// A player in the 2D venue "Riviera" (display name "Riviera Nights") seated at goldRush, with the venue's games
// menu running; "Lagoon" holds pearlDiver. Travel runs in a package state of its own, as a dialog's package.
struct TravelTest : ::testing::Test, testutil::PackageHost {
    TravelTest() {
        auto& s = host.settings();
        s.gamesMenuFolder = kVenues;
        s.portalShown = false;
        s.casinoDisplayName = "Riviera Nights";
        // The outer key is the display name a trip is asked for by, the inner name is what the
        // host is given: a trip to "Lagoon" ends in casinoVenueName "LagoonVenue".
        s.venues = *host::parseJson(R"({"Riviera Nights": {"name": "Riviera", "machines": ["goldRush", "starBurst"]},
                                        "Lagoon": {"name": "LagoonVenue", "machines": ["pearlDiver"]}})");
        s.lobby.games = *host::parseJson(R"([{"uiName": "goldRush"}, {"uiName": "starBurst"}])");
        s.lobby.currentMachine = "goldRush";
        // The device's host gives its app version; the settings outlive nothing here but the host.
        host.addModule(std::make_shared<host::DesktopPlatformAppData>(
            host.journal(), std::shared_ptr<const host::DesktopSettings>(std::shared_ptr<void>(), &host.settings())));
        // The module just added is given a settings pointer that owns nothing, so it does not keep
        // the settings alive. Version 1.1.1 is the starting point; the test of travel by version
        // lowers it to 1.1.0 to get the older route.
        host.setAppVersion("1.1.1", 111);
        caller = components->createPackageState("dialog", host::DesktopComponentManager::Road::Desktop);
        // Calls made during setup are dropped, so the counts in a test start from zero.
        host.journal().clear();
    }
    // The venue's games menu, entered: it opens by itself on a return to the floor that it does not ignore.
    void startMenu() {
        menu = launch("GamesMenu", Table::record({{"scriptUrl", "main/features/GamesMenu"},
                                                  {"scriptName", "GamesMenuCode"},
                                                  {"assetName", "GamesMenu"},
                                                  {"assetUrl", kVenues + "/Riviera"},
                                                  {"assetVer", "1"},
                                                  {"params", Table::record({{"currentCasino", "Riviera"},
                                                                            {"casinoDisplayName", "Riviera"},
                                                                            {"currentMachine", "goldRush"}})}}));
        ASSERT_NE(menu, nullptr);
        host.call(nullptr, [&] { events->dispatch("USER_ENTERED_CASINO_WITHOUT_EXP"); });
        host.module<host::GamesMenu>()->setAutoShowMilestone(true);
        // Starting and entering the menu leaves entries of its own, which must not show up in
        // sent() or the call counts.
        host.journal().clear();
    }
    void go(const std::string& ui, std::optional<std::string> venue = std::nullopt) {
        // Runs inside the caller's package state. The last argument comes out again as clickFrom
        // in the event payload.
        host.call(caller, [&] { travel::travelToMachine(ui, venue, Value("event_dialog")); });
    }
    // Nil means the flag was not written at all, false that a switch has ended; the tests rely on
    // telling the two apart.
    Value flag() { return host.module<host::DesktopAppConfig>()->value("leftGameToSwitchGame"); }
    size_t count(const char* module, const char* call) const { return host.journal().callsOf(module, call).size(); }
    // The ids of the events sent on the bus, in order.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Events", "dispatch")) out.push_back(c.args[0].asString());
        return out;
    }
    // Gives the payload of the latest such event, or null when none was sent.
    TableRef lastPayload(const std::string& eventId) const {
        auto all = dispatched(eventId);
        return all.empty() ? nullptr : all.back().asTable();
    }
    // The menu's opening is recognised by the scene file it loads.
    size_t menuLoads() const { return count("GameScene", "createFromFileAsync"); }

    runtime::ScriptState* caller = nullptr;
    // Null until startMenu has run.
    runtime::ScriptState* menu = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(TravelTest, FromThePortalOnlyThePortalIsAskedWhateverTheVenue) {
    host.settings().portalShown = true;
    for (auto venue : {std::optional<std::string>{}, std::optional<std::string>{"Lagoon"}}) {
        // Without this the second pass would find two events in sent().
        host.journal().clear();
        go("pearlDiver", venue);
        EXPECT_EQ(sent(), Strings{"NAVIGATE_TO_MACHINE_EVENT"});
        auto payload = lastPayload("NAVIGATE_TO_MACHINE_EVENT");
        EXPECT_EQ(payload->get("gameId"), Value("pearlDiver"));
        EXPECT_EQ(payload->get("clickFrom"), Value("event_dialog"));
        // The portal takes over before the question of where the player sits comes up, so the
        // games data is not read and the flag stays unwritten.
        EXPECT_EQ(count("SlotsGame", "getGamesData"), 0u);
        EXPECT_TRUE(flag().isNil());
    }
}

TEST_F(TravelTest, SwitchingMachinesWaitsForTheCloseAndTheMenuStaysShut) {
    startMenu();
    go("goldRush");  // the machine the player sits at
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(count("SlotsGame", "leaveGame"), 0u);

    go("starBurst");
    // Already set while the machine is still closing, so that the close event can carry it.
    EXPECT_EQ(flag(), Value(true));
    ASSERT_EQ(count("SlotsGame", "leaveGame"), 1u);
    EXPECT_EQ(host.journal().callsOf("SlotsGame", "leaveGame")[0].args, (runtime::Values{true}));
    EXPECT_TRUE(sent().empty());  // nothing before the machine has closed

    host.frame(0.1);  // the host closes the machine
    // The seat pick answers the close, so it has to come second.
    EXPECT_EQ(sent(), (Strings{"EVENT_GAME_CLOSED", "pickASeatEvent"}));
    // The payload says true although the flag itself reads false below: the event took the value
    // before the reset.
    EXPECT_EQ(lastPayload("EVENT_GAME_CLOSED")->get("leftGameToSwitchGame"), Value(true));
    auto pick = lastPayload("pickASeatEvent");
    EXPECT_EQ(pick->get("gameId"), Value("starBurst"));
    EXPECT_EQ(pick->get("gameBrand"), Value("starBurst"));
    EXPECT_EQ(pick->get("clickFrom"), Value("event_dialog"));
    EXPECT_EQ(pick->get("enableSelectionOnly"), Value(false));
    EXPECT_EQ(flag(), Value(false));
    EXPECT_EQ(menuLoads(), 0u);  // the close carried the switch: the menu does not open over the seat pick

    // The one-shot listener is gone: a later close reaches only the menu, which now opens.
    host.call(nullptr,
              [&] { events->dispatch("EVENT_GAME_CLOSED", host::venueEventPayload(host, "EVENT_GAME_CLOSED", {})); });
    EXPECT_EQ(dispatched("pickASeatEvent").size(), 1u);
    EXPECT_EQ(menuLoads(), 1u);
}

TEST_F(TravelTest, ASecondTravelWhileTheFirstWaitsReplacesItsWait) {
    go("starBurst");
    host.settings().lobby.currentMachine = "goldRush";  // still seated: the close has not come yet
    // The venue is the one the player is in, given by its display name, so this is a change of
    // seat and not a trip elsewhere.
    go("dragonFortune", "Riviera Nights");
    host.frame(0.1);
    auto picks = dispatched("pickASeatEvent");
    // One close ends the wait for both requests: starBurst's was replaced, so dragonFortune alone
    // is picked.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(runtime::field(picks[0], "gameId"), Value("dragonFortune"));
    // Neither request has left a listener behind that could answer a later close.
    EXPECT_EQ(events->listenerCount("EVENT_GAME_CLOSED"), 0u);
}

TEST_F(TravelTest, NotSeatedA2DVenuePicksASeatAtOnceA3DVenueNothing) {
    // An empty machine name means the player has no seat, so there is no close to wait for and no
    // frame needs to run.
    host.settings().lobby.currentMachine.clear();
    go("starBurst");
    EXPECT_EQ(sent(), Strings{"pickASeatEvent"});
    // The flag goes with leaving a machine or a venue; an immediate pick does not touch it.
    EXPECT_TRUE(flag().isNil());

    host.journal().clear();
    host.settings().venueWorld3D = true;
    go("starBurst");
    EXPECT_TRUE(sent().empty());
    // The engine is asked once for the venue world, and with a 3D one the trip ends there without
    // an event.
    EXPECT_EQ(count("VindelEngine", "getVenueWorld"), 1u);
}

TEST_F(TravelTest, DeadEndsSendNothingAndLeaveTheFlagAlone) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument because the lambdas in the table capture nothing.
        std::function<void(TravelTest&)> setUp;
        std::string machine;
        // Without a value the venue has to be found from the machine; a given value is a display
        // name that must be translated.
        std::optional<std::string> venue;
    };
    const Case cases[] = {
        {"a machine that cannot be left", [](TravelTest& t) { t.host.settings().lobby.canLeaveGame = false; },
         "starBurst", std::nullopt},
        {"a host without the machine's venue lookup",
         [](TravelTest& t) { t.host.withholdMember("GamesMenu.getMachineCasinoByMachineUI"); }, "pearlDiver",
         std::nullopt},
        {"a machine no venue holds", [](TravelTest&) {}, "nowhere", std::nullopt},
        {"a venue name the menu cannot translate", [](TravelTest&) {}, "pearlDiver", "Atlantis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TravelTest& t = *this;
        c.setUp(t);
        host.journal().clear();
        go(c.machine, c.venue);
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(count("SlotsGame", "leaveGame"), 0u);
        // A sum of zero means that neither way of changing venue was used.
        EXPECT_EQ(count("PortalManager", "enterVenue") + count("PortalManager", "travelCasinoWithoutPortal"), 0u);
        // Nil rather than false: the flag was not raised and reset, it was left unwritten.
        EXPECT_TRUE(flag().isNil());
        // Undoes the first case's setting, which would otherwise carry over into the next ones.
        host.settings().lobby.canLeaveGame = true;
    }
}

TEST_F(TravelTest, AnotherVenueByVersionAndTheArrivalResetsTheFlag) {
    startMenu();
    // One step below the fixture's 1.1.1, which turns the trip from enterVenue to
    // travelCasinoWithoutPortal.
    host.setAppVersion("1.1.0", 110);
    go("pearlDiver");  // its venue found through the games menu
    auto calls = host.journal().callsOf("PortalManager", "travelCasinoWithoutPortal");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(runtime::field(calls[0].args[0], "casinoVenueName"), Value("LagoonVenue"));
    // The older call carries the venue alone. The machine asked for is not passed on, which is why
    // the player arrives without a seat.
    EXPECT_EQ(calls[0].args[0].asTable()->count(), 1u);
    EXPECT_EQ(flag(), Value(true));
    host.frame(0.1);  // the arrival
    EXPECT_EQ(lastPayload("ON_VENUE_READY_TO_BE_SHOWN")->get("leftGameToSwitchGame"), Value(true));
    // The arrival ends the switch just as a machine's close does: its event goes out with true,
    // then the flag is reset.
    EXPECT_EQ(flag(), Value(false));
    EXPECT_EQ(menuLoads(), 0u);
    EXPECT_EQ(host.settings().casinoDisplayName, "Lagoon");
    EXPECT_EQ(host.settings().lobby.currentMachine, "");  // not seated on an old host

    // Back at 1.1.1 the return trip goes through enterVenue, which is given the machine as well:
    // "Riviera Nights" becomes "Riviera", and the player ends up seated at goldRush.
    host.setAppVersion("1.1.1", 111);
    host.journal().clear();
    go("goldRush", "Riviera Nights");
    calls = host.journal().callsOf("PortalManager", "enterVenue");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(runtime::field(calls[0].args[0], "casinoVenueName"), Value("Riviera"));
    EXPECT_EQ(runtime::field(calls[0].args[0], "gameName"), Value("goldRush"));
    EXPECT_EQ(runtime::field(calls[0].args[0], "showLoadingScreen"), Value(true));
    host.frame(0.1);
    EXPECT_EQ(flag(), Value(false));
    EXPECT_EQ(host.settings().casinoDisplayName, "Riviera Nights");
    EXPECT_EQ(host.settings().lobby.currentMachine, "goldRush");
}

TEST_F(TravelTest, TheModuleLoadsByNameAndTakesAMissingVenueAsNone) {
    // With no seat the pick comes at once, so its payload can be read without running a frame.
    host.settings().lobby.currentMachine.clear();
    host.call(caller, [&] {
        // Script arguments go by position: the nil in second place means no venue, and "promo"
        // must still arrive as the third, clickFrom.
        Value m = caller->require("clientUtils/MachinesTravelingUtils");
        (*runtime::field(m, "travelToMachine").asFunction())({Value("starBurst"), Value(), Value("promo")});
    });
    EXPECT_EQ(runtime::field(Value(lastPayload("pickASeatEvent")), "clickFrom"), Value("promo"));
}
