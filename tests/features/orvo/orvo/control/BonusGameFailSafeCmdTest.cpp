/*
 * Checks that a "bonusGameFailSafeCmd" event takes the player off the current machine only when
 * its action is "restart" and its asset name equals that machine's childGameUIName. The fixture
 * seats the player at "m1", whose bonus game is "Wheel", and post() sends the event and runs the
 * frames. The tests then read the host journal for the order and the arguments of the calls that
 * followed.
 */
#include "features/orvo/orvo/control/BonusGameFailSafeCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct BonusFailSafeTest : lobbytest::LobbyFixture {
    BonusFailSafeTest() {
        build();
        lobby->games = Value(Table::array({Table::record({{"uiName", "m1"}, {"childGameUIName", "Wheel"}})}));
        lobby->currentMachine = "m1";
        // The setup's own host calls are dropped, so the tests compare only what a posted event
        // caused.
        host.journal().clear();
    }
    void post(Value assetName, Value action = "restart") {
        // A nil name gives a model that is present but empty, which is a different case from an
        // event with no model.
        auto model = assetName.isNil() ? Table::make() : Table::record({{"assetName", assetName}});
        context->eventManager->postEvent(orvo::Event::make(
            "bonusGameFailSafeCmd", {}, Value(Table::record({{"action", action}, {"smartAssetModel", model}}))));
        frames();
    }
    // The host calls of the take-off, in order.
    std::vector<std::string> takeOff() const {
        return host::callSequence(host.journal(),
                                  {"SlotsGame.leaveGame", "Analytics.reportAnalytics", "Alerts.showSimpleAlert"});
    }
};

}  // namespace

TEST_F(BonusFailSafeTest, ThePlayerAtTheBonusGamesMachineIsTakenOffReportedAndTold) {
    post("Wheel");
    EXPECT_EQ(takeOff(),
              (std::vector<std::string>{"SlotsGame.leaveGame", "Analytics.reportAnalytics", "Alerts.showSimpleAlert"}));
    EXPECT_EQ(host.journal().callsOf("SlotsGame", "leaveGame")[0].args[0], Value(true));
    EXPECT_EQ(reports(), (std::vector<std::string>{"failSafe leaveMachine"}));
    auto params = reportCalls()[0].args[3].asTable();
    EXPECT_EQ(params->get("assetName"), Value("Wheel"));
    EXPECT_EQ(params->get("el"), Value("KPI"));
    EXPECT_EQ(alerts(),
              (testutil::Alerts{{"Leaving Machine", "An error occurred. Your credits are saved.", "OK", "true"}}));
}

TEST_F(BonusFailSafeTest, AnotherBonusGameAnotherActionOrNoMachineDoNothing) {
    post("Other");
    post("Wheel", "pause");
    post(Value());
    lobby->games = Value(Table::array({Table::record({{"uiName", "m1"}})}));
    post(Value());  // a model without a name matches no machine, also one without a bonus game
    lobby->currentMachine = "";
    post("Wheel");
    // One check covers all five posts, because the journal is not cleared between them.
    EXPECT_TRUE(takeOff().empty());
}
