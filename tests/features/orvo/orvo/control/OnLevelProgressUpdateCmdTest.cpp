/*
 * Checks that a LevelProgressUpdateEvent with levelUp true makes the host show its level-up
 * popups, with the event's fields as parameters, unless "disableLevelupPopups" is on.
 */
#include "features/orvo/orvo/control/OnLevelProgressUpdateCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct LevelUpTest : lobbytest::LobbyFixture {
    LevelUpTest() {
        build();
        host.journal().clear();
    }
};

}  // namespace

TEST_F(LevelUpTest, ALevelUpShowsTheHostsPopupsUnlessTheyAreTurnedOff) {
    dispatch("LevelProgressUpdateEvent", Table::record({{"levelUp", true}, {"level", 12}}));
    frames();
    ASSERT_EQ(popups->shown().size(), 1u);
    EXPECT_EQ(popups->shown()[0].call, "showPopupsOnLevelUp");
    EXPECT_EQ(popups->shown()[0].params.asTable()->get("level"), Value(12));
    // The dispatched record has no eventId; it is added on the way to the popups.
    EXPECT_EQ(popups->shown()[0].params.asTable()->get("eventId"), Value("LevelProgressUpdateEvent"));

    config->set("disableLevelupPopups", true);
    dispatch("LevelProgressUpdateEvent", Table::record({{"levelUp", true}}));
    frames();
    // The list still holds the popup of the first event, so a count of 1 means the second added
    // none.
    EXPECT_EQ(popups->shown().size(), 1u);
    EXPECT_TRUE(printed("avoiding showing LevelUp popup because 'disableLevelupPopups' is on"));
}

TEST_F(LevelUpTest, ProgressWithoutALevelUpAsksNothing) {
    dispatch("LevelProgressUpdateEvent", Table::record({{"levelUp", false}, {"xp", 10}}));
    frames();
    // Without a level-up the command stops before it reads the switch.
    EXPECT_EQ(count("AppConfig", "getBoolean"), 0u);
    EXPECT_TRUE(popups->shown().empty());
}
