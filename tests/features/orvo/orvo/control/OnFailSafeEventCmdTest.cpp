/*
 * Checks how a FAIL_SAFE_EVENT is turned into the "bonusGameFailSafeCmd" event that takes the
 * player off the machine. Only the type 2 leads to that second event, which carries the action and
 * the model. Each of the two events needs a frame of its own, so the tests count frames between
 * the dispatch and the result.
 */
#include "features/orvo/orvo/control/OnFailSafeEventCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct FailSafeTest : lobbytest::LobbyFixture {
    FailSafeTest() {
        build();
        // Seated at a machine whose bonus game is "Wheel".
        lobby->games = Value(Table::array({Table::record({{"uiName", "m1"}, {"childGameUIName", "Wheel"}})}));
        lobby->currentMachine = "m1";
        host.journal().clear();
    }
    // The asset name matches the seated machine's bonus game, so only the type and the action can
    // decide the outcome.
    void failSafe(Value saType, const char* action = "restart") {
        dispatch("FAIL_SAFE_EVENT", Table::record({{"saType", saType},
                                                   {"action", action},
                                                   {"smartAssetModel", Table::record({{"assetName", "Wheel"}})}}));
    }
};

}  // namespace

TEST_F(FailSafeTest, OnlyABonusGameTypePostsTheBonusGameFailSafeWhichRunsAFrameLater) {
    for (Value saType : {Value(0), Value(1), Value(3), Value(-1), Value(1.5), Value("x"), Value()}) {
        SCOPED_TRACE(runtime::toText(saType));
        failSafe(saType);
        // Two frames are needed for the check to mean something: after one, a wrongly posted
        // follow-up would not have run yet.
        frames(2);
        EXPECT_EQ(count("SlotsGame", "getCurrent"), 0u);
        EXPECT_EQ(lobby->currentMachine, "m1");
    }
    EXPECT_TRUE(printed("OnFailSafeEventCmd:execute assetName=Wheel type=GameType"));

    failSafe(2);
    // The first frame runs the command that prints and posts, and the player is still seated after
    // it. Only the next frame handles the posted event and empties currentMachine.
    frames();
    EXPECT_TRUE(printed("OnFailSafeEventCmd:execute assetName=Wheel type=BonusGameType"));
    EXPECT_EQ(lobby->currentMachine, "m1");
    frames();
    EXPECT_EQ(lobby->currentMachine, "");
    EXPECT_EQ(count("SlotsGame", "leaveGame"), 1u);
}

TEST_F(FailSafeTest, ThePostedEventHasNoDispatcherAndOnlyTheActionAndTheModel) {
    std::vector<runtime::TableRef> seen;
    context->eventManager->addListener("bonusGameFailSafeCmd",
                                       orvo::Listener{{},
                                                      runtime::Function::closure([&](runtime::Args args) {
                                                          seen.push_back(runtime::argAt(args, 0).asTable());
                                                          return Value();
                                                      }),
                                                      {},
                                                      false});
    // The text "2" counts as the number 2. The action is passed on unjudged, so "other" is posted
    // as well, and it is the receiving command that ignores it.
    failSafe(Value("2"), "other");
    frames(2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0]->get("dispatcher").isNil());
    const auto& payload = seen[0]->get("payload").asTable();
    // The type is not passed on, as it has done its work once the event is posted.
    EXPECT_EQ(payload->count(), 2u);
    EXPECT_EQ(payload->get("action"), Value("other"));
    EXPECT_EQ(payload->get("smartAssetModel").asTable()->get("assetName"), Value("Wheel"));
    EXPECT_EQ(lobby->currentMachine, "m1");  // only a restart takes the player off
}
