/*
 * Checks when picking a seat at a machine sends KILL_CURRENT_BONUS_GAME_EVENT for the current
 * bonus game. killsFor() dispatches the pick, runs the frames and looks for that event in the
 * journal. The outcome depends on whether memory is low, on the number of bonus games in the
 * casino, and on how the chosen machine's bonus game name compares with the current one.
 */
#include "features/orvo/orvo/control/OnPickASeatEventCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct PickASeatTest : lobbytest::LobbyFixture {
    PickASeatTest() {
        build();
        // The chosen machine's bonus game: the running one, another one, or none.
        lobby->games = Value(Table::array({Table::record({{"uiName", "same"}, {"bonusGameName", "Wheel"}}),
                                           Table::record({{"uiName", "other"}, {"bonusGameName", "Dice"}}),
                                           Table::record({{"uiName", "none"}}),
                                           Table::record({{"uiName", "empty"}, {"bonusGameName", ""}})}));
        lobby->currBonusUIName = "Wheel";
    }
    // Whether picking a seat at the machine sent the kill.
    bool killsFor(const char* machine) {
        host.journal().clear();
        dispatch("pickASeatEventWithGameDetails", Table::record({{"gameUIName", machine}}));
        frames();
        // The kill must be sent without a payload: one that carries something makes the result
        // false, as if it had not been sent.
        for (const auto& c : host.journal().callsOf("Events", "dispatch"))
            if (c.args[0] == Value("KILL_CURRENT_BONUS_GAME_EVENT")) return c.args[1].isNil();
        return false;
    }
};

}  // namespace

TEST_F(PickASeatTest, TheRunningBonusGameIsKilledWhenTheChosenMachineCannotShareIt) {
    struct Row {
        bool memoryLow;
        double bonusGames;
        const char* machine;
        bool kill;
    };
    // With enough memory, a kill takes two bonus games in the casino and a chosen machine that has
    // a different one, so 1 with "other" and 2 with "none" both leave the game running. With low
    // memory the number no longer matters, and a machine without a bonus game is reason enough: 1
    // with "none" kills.
    for (const Row& row : {Row{false, 1, "other", false}, Row{false, 0, "none", false}, Row{false, 2, "same", false},
                           Row{false, 2, "other", true}, Row{false, 2, "none", false}, Row{true, 1, "same", false},
                           Row{true, 0, "other", true}, Row{true, 1, "none", true}}) {
        SCOPED_TRACE(std::string(row.machine) + (row.memoryLow ? " low" : "") + " " +
                     runtime::toText(Value(row.bonusGames)));
        lobby->memoryLow = row.memoryLow;
        lobby->bonusGamesInCasino = row.bonusGames;
        EXPECT_EQ(killsFor(row.machine), row.kill);
        // killsFor() clears the journal first, so this is the number of memory checks for one
        // pick.
        EXPECT_EQ(count("ScriptUtils", "isMemoryLow"), 1u);
    }
}

TEST_F(PickASeatTest, NamesDecideByPresenceForTheMachineAndByContentForTheCurrentGame) {
    // Two bonus games rule out an early no by number, which leaves the decision to the names.
    lobby->bonusGamesInCasino = 2;
    EXPECT_TRUE(killsFor("empty"));     // a present empty bonus game name differs from the running one
    EXPECT_FALSE(killsFor("missing"));  // no such machine

    lobby->currBonusUIName = "";
    EXPECT_FALSE(killsFor("other"));  // an empty current name is no bonus game
    // With no running name, the one of the game run on download is compared instead: "Dice" is
    // shared with "other" but not with "same", whose game is "Wheel".
    lobby->runOnDownloadBonusUIName = "Dice";
    EXPECT_FALSE(killsFor("other"));
    EXPECT_TRUE(killsFor("same"));
    EXPECT_TRUE(alerts().empty());

    // Both names at once: the developer alert, and the running one counts.
    lobby->currBonusUIName = "Wheel";
    EXPECT_TRUE(killsFor("other"));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0][1], "shouldn't have currRunOnDownloadBonusUIName when there's currBonusUIName");
    EXPECT_FALSE(killsFor("same"));

    // Without a list of games no machine is found, which gives the same result as an unknown name.
    lobby->games = Value();
    EXPECT_FALSE(killsFor("other"));
}

TEST_F(PickASeatTest, WithoutAPayloadNothingIsAsked) {
    host.journal().clear();
    // Posted directly because the payload is text and not a record; the command still runs and
    // prints, but stops before it asks about the game or the memory.
    context->eventManager->postEvent(orvo::Event::make("onPickASeatEvent", {}, Value("not a record")));
    frames();
    EXPECT_TRUE(printed("OnPickASeatEventCmd:execute"));
    EXPECT_TRUE(calls("SlotsGame").empty());
    EXPECT_TRUE(calls("ScriptUtils").empty());
}
