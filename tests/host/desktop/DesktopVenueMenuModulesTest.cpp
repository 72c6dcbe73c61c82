/*
 * Checks the desktop modules around the venue menu: the machine list read from a venue's JSON
 * file, the stack of states that the back key serves, and the flag added to events that lead back
 * to the floor. The fixture takes its modules from one TestHost, so a setting or app config value
 * changed in a test counts from the next call on. Results are return values, events dispatched
 * into the journal and printed warnings.
 */
#include "host/desktop/DesktopVenueMenuModules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/TempDir.h"
#include "host/modules/Events.h"
#include "host/test/TestHost.h"

using runtime::Table;
using runtime::Value;

namespace {

struct VenueMenuModules : ::testing::Test {
    host::TestHost host;
    std::shared_ptr<host::DesktopGamesMenu> menu = host.module<host::DesktopGamesMenu>();
    std::shared_ptr<host::DesktopBackStateHandler> back = host.module<host::DesktopBackStateHandler>();

    // Collects the payload, the second argument, of each dispatch of this event. The journal is
    // not cleared between steps, so the counts add up over a test.
    std::vector<Value> dispatched(const std::string& eventId) const {
        std::vector<Value> out;
        for (const auto& c : host.journal().callsOf("Events", "dispatch"))
            if (c.args[0] == Value(eventId)) out.push_back(c.args[1]);
        return out;
    }
    bool printedStarting(const std::string& start) const {
        return std::any_of(host.printed().begin(), host.printed().end(),
                           [&](const std::string& p) { return p.rfind(start, 0) == 0; });
    }
};

}  // namespace

TEST_F(VenueMenuModules, TheMachinesOfAVenueComeFromItsFileAndOnlyAPlainNameIsLookedUp) {
    EXPECT_EQ(menu->getDataForCasinoName("Riviera"), nullptr);  // no folder set
    testutil::TempDir dir;
    dir.write("Riviera.json", R"([{"sceneName": "goldRush", "enabled": true}])");
    // An object where the module wants an array of machines; it is well-formed JSON, so only the
    // shape is wrong.
    dir.write("Broken.json", R"({"sceneName": "goldRush"})");
    // Lies one level above the "venues" folder used at the end, so "../outside" would reach a real
    // file there if names were not checked.
    dir.write("outside.json", R"([{"sceneName": "x"}])");
    std::vector<std::string> warnings;
    host.settings().apply("gamesMenu.folder", (dir.path() / "venues").string(), "test", warnings);
    ASSERT_TRUE(warnings.empty());
    EXPECT_EQ(host.settings().gamesMenuFolder, (dir.path() / "venues").string());
    // Created only now: apply accepted the folder without a warning before it existed.
    std::filesystem::create_directories(dir.path() / "venues");
    host.settings().gamesMenuFolder = dir.path().string();

    auto machines = menu->getDataForCasinoName("Riviera");
    ASSERT_NE(machines, nullptr);
    // Tables count from 1, so this is the first machine.
    EXPECT_EQ(runtime::field(machines->get(1), "sceneName"), Value("goldRush"));
    EXPECT_EQ(menu->getDataForCasinoName("Nowhere"), nullptr);
    EXPECT_EQ(menu->getDataForCasinoName("Broken"), nullptr);
    EXPECT_TRUE(printedStarting("[WARN] GamesMenu.getDataForCasinoName: " + (dir.path() / "Broken.json").string()));
    host.settings().gamesMenuFolder = (dir.path() / "venues").string();
    for (const char* name : {"../outside", "a/b", "..", "", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(menu->getDataForCasinoName(name), nullptr);
    }
    // The null alone could also come from a file that is not there; this line shows that the name
    // itself was refused.
    EXPECT_TRUE(printedStarting("[WARN] GamesMenu.getDataForCasinoName: \"../outside\" is no venue name"));

    EXPECT_FALSE(menu->getAutoShowMilestone());
    menu->setAutoShowMilestone(true);
    EXPECT_TRUE(menu->getAutoShowMilestone());
    EXPECT_EQ(host.journal().callsOf("GamesMenu", "setAutoShowMilestone").at(0).args, (runtime::Values{true}));
}

TEST_F(VenueMenuModules, TheBackStackKeepsOneEntryPerStateAndOwnerAndTheKeyGoesToItsTop) {
    EXPECT_FALSE(back->backPressed());
    back->insertBackState("GAMES_MENU", "lobby");
    back->insertBackState("PROFILE", "lobby");
    // The same state and owner again moves the pair to the top instead of adding a third entry,
    // leaving PROFILE below GAMES_MENU.
    back->insertBackState("GAMES_MENU", "lobby");
    ASSERT_EQ(back->stack().size(), 2u);
    EXPECT_EQ(back->stack().back().state, "GAMES_MENU");
    // Another owner makes it a separate entry, even though the state is already on the stack.
    back->insertBackState("GAMES_MENU", "guide");
    EXPECT_EQ(back->stack().size(), 3u);

    EXPECT_EQ(back->getEventNameForState("GAMES_MENU"), "BACK_PRESSED_GAMES_MENU");
    host::pressBackKey(host);
    auto pressed = dispatched("BACK_PRESSED_GAMES_MENU");
    ASSERT_EQ(pressed.size(), 1u);
    // Both GAMES_MENU entries share one event name, so the owner in the payload tells which of
    // them got the key: the guide's, inserted last.
    EXPECT_EQ(runtime::field(pressed[0], "owner"), Value("guide"));

    // While the guide runs, the key is its bus event alone.
    host.module<host::DesktopAppConfig>()->setValue("isGuideActive", true);
    host::pressBackKey(host);
    EXPECT_EQ(dispatched("backBtn").size(), 1u);
    // Still the one event from the first press; the second press added only "backBtn".
    EXPECT_EQ(dispatched("BACK_PRESSED_GAMES_MENU").size(), 1u);

    // Removal goes by state alone, so the entries of both owners, lobby and guide, leave together
    // and the stack shrinks from 3 to 1.
    back->removeBackState("GAMES_MENU");
    ASSERT_EQ(back->stack().size(), 1u);
    EXPECT_EQ(back->stack()[0].state, "PROFILE");
    back->removeBackState("NONE");
    EXPECT_EQ(back->stack().size(), 1u);
}

TEST_F(VenueMenuModules, TheWaysBackToTheFloorCarryTheSwitchFlagAsItStandsAtTheDispatch) {
    // With nothing set in the app config the flag is added as false, and the fields already in the
    // payload stay.
    auto closed = host::venueEventPayload(host, "EVENT_GAME_CLOSED", Value(Table::record({{"gameId", "x"}})));
    EXPECT_EQ(runtime::field(closed, "leftGameToSwitchGame"), Value(false));
    EXPECT_EQ(runtime::field(closed, "gameId"), Value("x"));
    host.module<host::DesktopAppConfig>()->setProperty("leftGameToSwitchGame", true);
    // An event without a payload still gets a table that carries the flag.
    EXPECT_EQ(runtime::field(host::venueEventPayload(host, "EVENT_GAME_CLOSED", Value()), "leftGameToSwitchGame"),
              Value(true));
    // A flag already in the payload wins over the app config, which says true at this point.
    auto given = Value(Table::record({{"leftGameToSwitchGame", false}}));
    EXPECT_EQ(runtime::field(host::venueEventPayload(host, "EVENT_GAME_CLOSED", given), "leftGameToSwitchGame"),
              Value(false));
    // The other returns to the floor carry it too; other events go as they are.
    for (const char* ret : {"pickASeatCancelledEvent", "pickASeatFailedEvent", "ON_VENUE_READY_TO_BE_SHOWN"})
        EXPECT_EQ(runtime::field(host::venueEventPayload(host, ret, Value()), "leftGameToSwitchGame"), Value(true))
            << ret;
    EXPECT_EQ(host::venueEventPayload(host, "gameMenuShowEvent", given), given);
}
