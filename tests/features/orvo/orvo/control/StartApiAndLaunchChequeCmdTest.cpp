/*
 * Drives the cheque command from its factory name to the popup and checks what it sends, shows,
 * alerts and reports. A test runs the command with an event, then answers the recorded request by
 * its URL, which makes the command read the answer and act on it. What it did is read back from
 * the host's journal, the printed lines and the answer's own tables, which the command changes in
 * place. A popup needs a successful answer that holds both a smart asset and a cheque id, and a
 * lobby that is still up.
 */
#include "features/orvo/orvo/control/StartApiAndLaunchChequeCmd.h"

#include "features/orvo/orvo/control/LaunchFixture.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"

using lobbytest::response;
using runtime::Table;
using runtime::Value;

namespace {

constexpr const char* kCheque = "http://cheque.test/cheque";

struct ChequeTest : lobbytest::LaunchFixture {
    // Forgets what was requested while the lobby was set up, so that requests[0] is the command's
    // own request.
    ChequeTest() { http->requests.clear(); }
    std::shared_ptr<orvo::Command> show(runtime::TableRef event = Table::record({{"amount", 500}})) {
        auto cmd = std::dynamic_pointer_cast<orvo::Command>(
            context->factory->getCommand("startApiAndLaunchCheque", Value(context)));
        cmd->execute(event);
        return cmd;
    }
    static Value cheque(Value chequeId, Value smartAsset) {
        return Value(Table::record({{"chequeId", chequeId}, {"smartAsset", smartAsset}}));
    }
};

}  // namespace

TEST_F(ChequeTest, OpensThePopupOfTheChequeWithTheEventsFieldsOverItsSmartAsset) {
    auto cmd = show(Table::record({{"amount", 500}, {"asset", "fromGameServer"}}));
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].url, kCheque);
    EXPECT_TRUE(http->requests[0].method.isNil());
    // The command is not among the live commands even while its request is still open.
    EXPECT_FALSE(context->liveCmds->contains(cmd));

    auto smartAsset = Table::record({{"asset", "cheque.zip"}, {"amount", 1}, {"title", "Cheque"}});
    Value body = cheque(42, Value(smartAsset));
    ASSERT_TRUE(http->answer(kCheque, lobbytest::goodAnswer(body)));
    auto popup = host.journal().callsOf("Popup", "showPopup");
    ASSERT_EQ(popup.size(), 1u);
    // The popup's key is "sp_" followed by the cheque id, so id 42 gives "sp_42".
    EXPECT_EQ(popup[0].args[0], Value("sp_42"));
    EXPECT_TRUE(host::Journal::matches(popup[0].args[1], body));
    EXPECT_EQ(popup[0].args[2], Value(true));
    // The key is read from the test's own body, which shows that the command writes it into the
    // answer's table and not into a copy.
    EXPECT_EQ(body.asTable()->get("assetKey"), Value("sp_42"));
    // The event wins where both tables have a field: amount goes from 1 to 500 and asset from
    // "cheque.zip" to the event's value. A field that the event lacks, such as title, keeps the
    // smart asset's value.
    EXPECT_EQ(smartAsset->get("amount"), Value(500));
    EXPECT_EQ(smartAsset->get("asset"), Value("fromGameServer"));
    EXPECT_EQ(smartAsset->get("title"), Value("Cheque"));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ChequeTest, AFailedOrIncompleteAnswerOpensNoPopup) {
    struct Row {
        const char* name;
        runtime::TableRef answer;
        testutil::Alerts alerts;
        std::vector<std::string> reports;
    };
    // An empty table still counts as a smart asset, so the last row gets past that check and stops
    // at the missing id.
    Value asset = Value(Table::make());
    std::vector<Row> rows = {
        {"transport",
         response(false, 0, {}, 7),
         {{"cheque api failed", "ErrorCode: nil", "OK", "true"}},
         {"error failed_cheque_smass_api"}},
        {"server error",
         response(true, 500, Value(Table::record({{"errorCode", 77}}))),
         {{"cheque api failed", "ErrorCode: 77", "OK", "true"}},
         {"error failed_cheque_smass_api"}},
        {"text false",
         response("false", 200, cheque(1, asset)),
         {{"cheque api failed", "ErrorCode: nil", "OK", "true"}},
         {"error failed_cheque_smass_api"}},
        {"no body",
         response(true, 200),
         {{"cheque api error", "no payload from the server", "OK", "true"}},
         {"error failed_cheque_smass_payload"}},
        {"no smart asset",
         response(true, 200, Value(Table::record({{"chequeId", 3}}))),
         {{"Cheque smass api error", "no Cheque in the payload from the server", "OK", "true"}},
         {"error failed_payload_no_cheque_smass"}},
        {"no cheque id", response(true, 200, cheque(Value(), asset)), {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts the journal afresh, so that a row's alerts, reports and popups are not mixed with
        // those of the row before.
        host.journal().clear();
        show();
        ASSERT_TRUE(http->answer(kCheque, row.answer));
        EXPECT_EQ(alerts(), row.alerts);
        EXPECT_EQ(reports(), row.reports);
        EXPECT_EQ(count("Popup", "showPopup"), 0u);
    }
    EXPECT_TRUE(printed("[ERROR] StartApiAndLaunchChequeCmd: the cheque has no chequeId, no popup is opened"));
    EXPECT_EQ(reportCalls().size(), 0u);
}

TEST_F(ChequeTest, AnAnswerAfterTheLobbyWentDownIsDropped) {
    show();
    context->destroy();
    // The request outlives the lobby and can still be answered, so the command has to notice for
    // itself that the context is gone.
    ASSERT_TRUE(http->answer(kCheque, lobbytest::goodAnswer(cheque(42, Value(Table::make())))));
    EXPECT_EQ(count("Popup", "showPopup"), 0u);
    EXPECT_TRUE(printed("StartApiAndLaunchChequeCmd: the lobby is gone, the cheque answer is dropped"));
}
