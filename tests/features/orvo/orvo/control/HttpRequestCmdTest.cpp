/*
 * Follows an HTTP request command from its description table to its end: how the URL is put
 * together, how the answer is judged and what a failure reports. The fixture's command() makes a
 * command whose listeners write into `ends`, and request() gives a description with the four
 * mandatory fields filled in. A test executes the command, answers the recorded request through
 * the fake Http module, then compares `ends`, the journal and the list of live commands. A command
 * that sent its request stays in that list until the answer; one with a missing field ends at
 * once.
 */
#include "features/orvo/orvo/control/HttpRequestCmd.h"

#include "features/orvo/orvo/LobbyFixture.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"

using lobbytest::LobbyFixture;
using lobbytest::response;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

struct HttpRequestCmdTest : LobbyFixture {
    HttpRequestCmdTest() {
        build();
        host.journal().clear();
        host.clearPrinted();
    }
    // A request command whose end is written into `ends`.
    std::shared_ptr<orvo::HttpRequestCmd> command() {
        auto cmd = runtime::make<orvo::HttpRequestCmd>(Table::record({{"context", Value(context)}}));
        auto note = [this](const char* text) {
            return runtime::Function::closure([this, text](runtime::Args) {
                ends.push_back(text);
                return Value();
            });
        };
        // These listeners sit on the command itself, so the tests read `ends` straight after the
        // answer, without running frames first.
        cmd->completeListener = orvo::Command::EndListener{{}, note("complete")};
        cmd->errorListener = orvo::Command::EndListener{{}, note("error")};
        return cmd;
    }
    static TableRef request(TableRef extra = Table::make()) {
        auto r = Table::record({{"api", "closet"}, {"action", "acs"}, {"subDomain", "closetweb"}, {"idForBI", "ACS"}});
        // The extra fields are written after the defaults, so a key given in both takes the value
        // from `extra`.
        extra->forEach([&](const Value& k, const Value& v) { r->set(k, v); });
        return r;
    }
    // Empty text stands for "nothing sent", since back() must not be called on an empty vector.
    std::string sentUrl() const { return http->requests.empty() ? "" : http->requests.back().url; }
    std::vector<std::string> ends;
};

}  // namespace

TEST_F(HttpRequestCmdTest, AnAnswerPassesOnlyWhenItsSuccessAndCodeReadTrueAnd200) {
    struct Row {
        Value success, code;
        bool passes;
    };
    // Both conditions have to hold, and each takes more than one form: true or "true" for the
    // success, and 200, "200" or 200.0 for the code. So "true" with 201 fails on the code, false
    // with 200 fails on the success, and an answer with neither field fails too.
    for (const Row& row : {Row{true, 200, true}, Row{"true", "200", true}, Row{"true", 201, false},
                           Row{false, 200, false}, Row{Value(), Value(), false}, Row{true, 200.0, true}}) {
        SCOPED_TRACE(runtime::toText(row.success) + " " + runtime::toText(row.code));
        // Reports and ends are counted for each row, so whatever the row before left has to go
        // first.
        host.journal().clear();
        ends.clear();
        auto cmd = command();
        cmd->execute(request());
        // The command must be registered while it waits for the answer and be gone afterwards,
        // whether the answer passes or fails.
        EXPECT_TRUE(context->liveCmds->contains(cmd));
        auto answer = Table::record({{"success", row.success}, {"responseCode", row.code}});
        ASSERT_TRUE(http->answer("http://closetweb.test/closet/acs", answer));
        EXPECT_EQ(ends, (std::vector<std::string>{row.passes ? "complete" : "error"}));
        EXPECT_FALSE(context->liveCmds->contains(cmd));
        auto sent = reportCalls();
        ASSERT_EQ(sent.size(), row.passes ? 0u : 1u);
        // A passing answer sends no report, so sent[0] exists only for the failing rows.
        if (row.passes) continue;
        EXPECT_EQ(sent[0].args[0], Value("orvo"));
        EXPECT_EQ(sent[0].args[1], Value("error"));
        EXPECT_EQ(sent[0].args[2], Value("ACSApiError"));
        const auto& params = sent[0].args[3].asTable();
        EXPECT_EQ(params->get("reason"), Value("APIFailed"));
        EXPECT_EQ(params->get("responseCode"), Value(runtime::toText(row.code)));
        // The answer table has neither of these codes, and a code that is absent is reported as
        // the text "nil" instead of being left out.
        EXPECT_EQ(params->get("curlCode"), Value("nil"));
        EXPECT_EQ(params->get("errorCode"), Value("nil"));
        EXPECT_EQ(params->get("el"), Value("KPI"));
    }
}

TEST_F(HttpRequestCmdTest, AFailureReportsTheTransportAndServerCodesAsText) {
    auto cmd = command();
    cmd->execute(request());
    auto payload = Table::record({{"success", false}, {"errorCode", 1234}});
    // The three codes have different sources: 500 and 0 belong to the answer itself, while 1234 is
    // the errorCode inside its payload. The 0 has to arrive as "0", not as "nil", because it is a
    // value and not a missing one.
    http->answer("http://closetweb.test/", response(false, 500, Value(payload), 0));
    auto params = reportCalls().at(0).args[3].asTable();
    EXPECT_EQ(params->get("responseCode"), Value("500"));
    EXPECT_EQ(params->get("curlCode"), Value("0"));
    EXPECT_EQ(params->get("errorCode"), Value("1234"));
    EXPECT_TRUE(printed("[ERROR] HttpRequestCmd failed"));
}

TEST_F(HttpRequestCmdTest, BuildsTheUrlFromTheServerFamilyAndTheParameters) {
    struct Row {
        const char* name;
        TableRef extra;
        std::string url;
        Value hostParams;
    };
    auto record = [](std::initializer_list<std::pair<Value, Value>> e) { return Value(Table::record(e)); };
    // Keys and values of a record are percent-encoded as UTF-8 and joined in the record's order,
    // so "k y" becomes "k%20y" and "ü" becomes "%C3%BC". Parameters given as text are appended
    // unchanged, which lets "a=1&a=2" repeat a key. The isHttps flag changes the scheme and
    // nothing else.
    std::vector<Row> rows = {
        {"record", Table::record({{"addParams", record({{"n", 5}, {"formFactor", "1136_640"}})}}),
         "http://closetweb.test/closet/acs?n=5&formFactor=1136_640", Value()},
        {"encoded", Table::record({{"addParams", record({{"id", "a b&c=d#e?f%"}, {"k y", "ü"}})}}),
         "http://closetweb.test/closet/acs?id=a%20b%26c%3Dd%23e%3Ff%25&k%20y=%C3%BC", Value()},
        {"text", Table::record({{"addParams", "a=1&a=2"}}), "http://closetweb.test/closet/acs?a=1&a=2", Value()},
        {"https", Table::record({{"isHttps", true}}), "https://closetweb.test/closet/acs", Value()},
        {"no params", Table::make(), "http://closetweb.test/closet/acs", Value()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto cmd = command();
        cmd->execute(request(row.extra));
        EXPECT_EQ(sentUrl(), row.url);
        // Without a request method the parameters travel in the URL, so the host must get nil
        // here, or it would receive them twice.
        EXPECT_EQ(http->requests.back().params, row.hostParams);
    }

    // POST keeps its parameters for the host.
    auto params = Table::record({{"n", 5}});
    command()->execute(request(Table::record({{"addParams", params}, {"requestMethod", "POST"}})));
    EXPECT_EQ(sentUrl(), "http://closetweb.test/closet/acs");
    EXPECT_EQ(http->requests.back().method, Value("POST"));
    EXPECT_EQ(http->requests.back().params, Value(params));
    EXPECT_TRUE(printed("[DEBUG] HttpRequestCmd final url =http://closetweb.test/closet/acs"));
}

TEST_F(HttpRequestCmdTest, AQueryAlreadyInTheUrlGetsTheParametersAfterAnAmpersand) {
    // Replacing getUrl lets the base already contain a query, while execute still appends
    // addParams to whatever it returns.
    struct WithQuery : orvo::HttpRequestCmd {
        std::string base;
        std::string getUrl() override { return base; }
    };
    for (auto [base, url] :
         std::vector<std::pair<std::string, std::string>>{{"http://a/x?y=1", "http://a/x?y=1&b=2"},
                                                          {"http://a/x?", "http://a/x?b=2"},
                                                          {"http://a/x?y=1&", "http://a/x?y=1&b=2"}}) {
        auto cmd = runtime::make<WithQuery>(Table::record({{"context", Value(context)}}));
        cmd->base = base;
        cmd->execute(request(Table::record({{"addParams", Table::record({{"b", 2}})}})));
        EXPECT_EQ(sentUrl(), url);
    }
}

TEST_F(HttpRequestCmdTest, TheBaseUrlIsAskedOnceAndHttpsReplacesEveryHttp) {
    auto base = std::make_shared<host::FakeHttp>(host, host.journal());
    // The base URL is the key itself, so the text put into subDomain below comes back as the
    // address under test.
    base->baseUrl = [](const std::string& key) { return key; };
    runtime::ScriptState& other = host.createState("other");
    runtime::CurrentState guard(other);
    host.addModule(base);
    for (auto [base, expected] :
         std::vector<std::pair<std::string, std::string>>{{"http://a/", "https://a/"},
                                                          {"https://a/", "https://a/"},
                                                          {"http://a/?next=http://b/", "https://a/?next=https://b/"}}) {
        host.journal().clear();
        auto cmd = command();
        cmd->subDomain = base;
        cmd->isHttps = true;
        EXPECT_EQ(cmd->getBaseUrlForSubDomain(), expected);
        cmd->getUrl();
        cmd->getUrl();
        // Three calls needed the base URL, one directly and two through getUrl, but the host is
        // asked once because the command keeps the first result.
        EXPECT_EQ(count("Http", "getUrlForSubDomain"), 1u);
    }
    host.addModule(http);
}

TEST_F(HttpRequestCmdTest, MissingMandatoryFieldsSendNothingAndComplete) {
    for (const char* missing : {"api", "action", "subDomain", "idForBI"}) {
        SCOPED_TRACE(missing);
        ends.clear();
        auto description = request();
        // A field set to nil counts as missing, so each round lacks exactly one of the four.
        description->set(missing, Value());
        auto cmd = command();
        cmd->execute(description);
        // A missing field ends the command as complete, not as an error, so whoever waits for its
        // end can go on although nothing was sent.
        EXPECT_EQ(ends, (std::vector<std::string>{"complete"}));
        EXPECT_FALSE(context->liveCmds->contains(cmd));
    }
    EXPECT_EQ(printedWith("[ERROR] HttpRequestCmd missing mandatory fields!"), 4u);
    EXPECT_EQ(count("Http", "sendRequestNew"), 0u);
    EXPECT_TRUE(reportCalls().empty());
}

TEST_F(HttpRequestCmdTest, AKilledCommandsAnswerOnlyEndsItInError) {
    // The counter stands in for both result handlers, so any call of either one after the kill
    // shows up as a number above 0.
    struct Handlers : orvo::HttpRequestCmd {
        int handled = 0;
        void onComplete(const Value&) override { ++handled; }
        void onFailed(const Value&) override { ++handled; }
    };
    for (bool good : {true, false}) {
        auto cmd = runtime::make<Handlers>(Table::record({{"context", Value(context)}}));
        cmd->execute(request());
        // The kill marks the command as destroyed but does not take back the request, so an answer
        // can still arrive for it.
        context->liveCmds->killAllCmds();
        EXPECT_TRUE(cmd->isDestroyed);
        host.journal().clear();
        http->answer("http://closetweb.test/", good ? lobbytest::goodAnswer({}) : response(false, 0, {}, 7));
        EXPECT_EQ(cmd->handled, 0);
        EXPECT_TRUE(reportCalls().empty());
        EXPECT_FALSE(context->liveCmds->contains(cmd));
    }
    EXPECT_EQ(printedWith("command HttpRequestCmd was killed while async http request."), 2u);
    // Both answers end the killed command in error, even the good one, so the line is printed once
    // for each round.
    EXPECT_EQ(printedWith("LiveCmd:error"), 2u);
}
