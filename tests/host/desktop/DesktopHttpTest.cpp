/*
 * Drives the desktop HTTP module against a loopback server and checks the table handed to a
 * request's callback. A test sends through the fixture, then runs frames until enough calls are
 * recorded, because answers reach callbacks during a frame and not when the bytes arrive. In that
 * table, cCode tells how the transfer went, responseCode is the HTTP status, and payload is the
 * parsed body. The path asked for picks the canned answer, and the server's request list shows
 * what really went over the wire.
 */
#include "host/desktop/DesktopHttp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Loopback.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

namespace {

// Member order matters: the server is built first and destroyed last, so it outlives the host and
// the module that talk to it.
struct Http : ::testing::Test {
    testutil::Loopback server;
    host::TestHost host;
    std::shared_ptr<host::DesktopHttp> http = host.module<host::DesktopHttp>();
    testutil::Calls answers;

    // Runs before the test body, so URLs looked up through the settings already lead to the
    // loopback server.
    Http() { server.backend.pointBaseUrls(host.settings()); }

    // The owner is nil here. A test that needs an owner calls sendRequestNew itself.
    void send(const std::string& url, const Value& method = {}, const Value& params = {}) {
        http->sendRequestNew(url, Value(), answers.fn, method, params);
    }
    // Passes with n or more answers, so a test that cares about duplicates must also check the
    // exact size.
    bool answered(size_t n = 1) {
        return host.frameUntil([&] { return answers.calls.size() >= n; });
    }
    // Searches everything the host has printed so far, including lines from earlier cases of the
    // same test.
    bool printed(const std::string& part) const {
        return std::any_of(host.printed().begin(), host.printed().end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

}  // namespace

TEST_F(Http, AnswersCarryTheStatusAndTheParsedBody) {
    struct Case {
        std::string method;
        std::string path;
        bool success;
        double code;
        Value errorCode;  // of the payload; nil: no payload
    };
    const std::vector<Case> cases = {
        {"GET", "v2/user", true, 200, Value()},
        {"POST", "v2/created", true, 201, Value()},
        {"GET", "v2/missing", false, 404, "NOT_FOUND"},
        {"GET", "v2/broken", false, 500, "SERVER_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // answered() counts from the start of the list, so an answer left from the case before
        // would end the wait at once.
        answers.calls.clear();
        send(server.url(c.path), c.method);
        ASSERT_TRUE(answered());
        ASSERT_EQ(answers.calls.size(), 1u);
        auto response = answers.last();
        EXPECT_EQ(response->get("success"), Value(c.success));
        EXPECT_EQ(response->get("responseCode"), Value(c.code));
        // Zero even for 404 and 500: the transfer itself worked, and success is false because of
        // the status alone.
        EXPECT_EQ(response->get("cCode"), Value(0));
        auto payload = response->get("payload").asTable();
        // The body is parsed for failed statuses too, so a caller can read the server's errorCode
        // from it.
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->get("errorCode"), c.errorCode);
    }
}

TEST_F(Http, JsonBecomesTablesWithNullAsNil) {
    send(server.url("v2/user"));
    ASSERT_TRUE(answered());
    // There are two levels with one name: the outer payload is the whole parsed body, the inner
    // one is a key inside that JSON.
    auto payload = answers.last()->get("payload").asTable()->get("payload").asTable();
    EXPECT_EQ(payload->get("name"), Value("Ana"));
    EXPECT_EQ(payload->get("level"), Value(7));
    // A null in an object leaves the key out altogether.
    EXPECT_FALSE(payload->has("gone"));
    auto tags = payload->get("tags").asTable();
    EXPECT_EQ(tags->get(1), Value("a"));
    // A null in an array leaves a hole and does not shift what follows: "c" stays at index 3,
    // counted from 1.
    EXPECT_TRUE(tags->get(2).isNil());
    EXPECT_EQ(tags->get(3), Value("c"));
}

TEST_F(Http, AnEmptyBodyOrOneThatIsNoJsonGivesNoPayload) {
    send(server.url("v2/empty"));
    send(server.url("v2/page"));
    ASSERT_TRUE(answered(2));
    // The two requests run side by side and may finish in either order, so the loop checks just
    // what both answers share.
    for (const auto& call : answers.calls) {
        auto response = call.back().asTable();
        EXPECT_EQ(response->get("success"), Value(true));
        EXPECT_FALSE(response->has("payload"));
    }
    EXPECT_TRUE(printed("the answer of " + server.url("v2/page") + " is no JSON"));
    // An empty body is a normal answer and is not logged; the log line is for text that fails to
    // parse.
    EXPECT_FALSE(printed(server.url("v2/empty")));
}

TEST_F(Http, TransportFailuresAreAnsweredWithTheirCode) {
    send("http://127.0.0.1:" + std::to_string(testutil::closedPort()) + "/v2/user");
    // Shortened so that the slow path runs into the time limit instead of being answered.
    host.settings().httpTimeout = 0.2;
    send(server.url("v2/slow"));
    ASSERT_TRUE(answered(2));
    std::vector<double> codes;
    for (const auto& call : answers.calls) {
        auto response = call.back().asTable();
        EXPECT_EQ(response->get("success"), Value(false));
        // No status line ever came in, so the code is 0 and cCode alone tells the two failures
        // apart.
        EXPECT_EQ(response->get("responseCode"), Value(0));
        EXPECT_FALSE(response->has("payload"));
        codes.push_back(response->get("cCode").asNumber());
    }
    // Either failure may be reported first, so the codes are sorted before they are compared.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<double>{7, 28}));  // could not connect; timed out
    EXPECT_EQ(http->pending(), 0u);
}

TEST_F(Http, RequestsThatCannotBeSentAreStillAnsweredOnceInALaterFrame) {
    // Two schemes and one method that the module refuses before anything is sent.
    send("file:///etc/passwd");
    send("ftp://127.0.0.1/x");
    send(server.url("v2/user"), "DELETE");
    // Even an immediate refusal must not call back from inside the send, so callers can finish
    // their own setup first.
    EXPECT_TRUE(answers.calls.empty());
    // One frame is enough, since these answers wait for nothing on the network.
    host.frame(0);
    ASSERT_EQ(answers.calls.size(), 3u);
    for (const auto& call : answers.calls) {
        EXPECT_EQ(call.back().asTable()->get("success"), Value(false));
        EXPECT_NE(call.back().asTable()->get("cCode"), Value(0));
    }
    // A further frame must not deliver the same answers again.
    host.frame(0);
    EXPECT_EQ(answers.calls.size(), 3u);
    EXPECT_TRUE(server.backend.requests().empty());
}

TEST_F(Http, PostParamsAreFormEncodedAndDecodeToWhatWasSent) {
    // The values hold characters with a meaning in form text (space, &, =, + and %), a two-byte
    // letter, a number, and a table that cannot be written as one form value.
    auto params = Table::record({{"name", "a b&c=d/é?"}, {"sum", "1+1%"}, {"n", 5}, {"deep", Table::make()}});
    send(server.url("v2/form"), "post", params);
    // The first answer is awaited before the second send, so requests[0] and requests[1] have a
    // known order.
    ASSERT_TRUE(answered());
    send(server.url("v2/form"), "POST", "raw=a+b&raw=c");
    ASSERT_TRUE(answered(2));
    auto requests = server.backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    // A space becomes %20, and a plus becomes %2B because a bare plus would decode to a space. The
    // letter é is two UTF-8 bytes, hence %C3%A9.
    EXPECT_EQ(requests[0].body, "name=a%20b%26c%3Dd%2F%C3%A9%3F&sum=1%2B1%25&n=5");
    auto param = [&](const std::string& name) {
        auto it = requests[0].params.find(name);
        return it == requests[0].params.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(param("name"), "a b&c=d/é?");
    EXPECT_EQ(param("sum"), "1+1%");
    EXPECT_FALSE(requests[0].params.count("deep"));
    EXPECT_TRUE(printed("left out: deep"));
    // A text is the caller's own form text.
    EXPECT_EQ(requests[1].body, "raw=a+b&raw=c");
    // A name given twice is kept twice, so the server saw both raw values.
    EXPECT_EQ(requests[1].params.count("raw"), 2u);
}

TEST_F(Http, GetParamsBecomeTheQueryAndPickTheCannedAnswer) {
    struct Case {
        std::string url;
        Value params;
        Value cheat;
    };
    // The third URL already has a query, so id must be added to it: the answer "7 for ana" needs
    // both user and id. The fourth ends in a bare question mark, and id 8 gets the same answer as
    // no id.
    const std::vector<Case> cases = {
        {"v2/cheat", Value(), "any"},
        {"v2/cheat", Table::record({{"id", 7}}), 7},
        {"v2/cheat?user=ana", Table::record({{"id", 7}}), "7 for ana"},
        {"v2/cheat?", Table::record({{"id", 8}}), "any"},
    };
    for (const auto& c : cases) send(server.url(c.url), "GET", c.params);
    ASSERT_TRUE(answered(cases.size()));
    // Answers may come in any order: match them by the path asked for.
    auto requests = server.backend.requests();
    ASSERT_EQ(requests.size(), cases.size());
    // The expected values mix numbers and texts, so both sides are turned into text before sorting
    // and comparing.
    std::vector<std::string> got, want;
    for (const auto& call : answers.calls)
        got.push_back(runtime::toText(call.back().asTable()->get("payload").asTable()->get("cheat")));
    for (const auto& c : cases) want.push_back(runtime::toText(c.cheat));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(Http, AnswersComeOnTheMainThreadDuringAFrameWithTheOwnerFirst) {
    auto owner = Table::make();
    std::thread::id thread;
    unsigned long frame = 0;
    // A callback of its own, because it must note the thread and the frame number at the moment it
    // is called.
    auto callback = runtime::Function::closure([&](runtime::Args args) {
        thread = std::this_thread::get_id();
        frame = host.frameCount();
        answers.calls.emplace_back(args.begin(), args.end());
        return Value();
    });
    http->sendRequestNew(server.url("v2/user"), Value(owner), callback);
    // The server answers at once; the answer waits for a frame.
    for (int i = 0; i < 50 && server.backend.requests().empty(); ++i) http->wait(20);
    // These turns give the response time to come back, so the empty list below means it is held
    // for a frame and not merely late.
    for (int i = 0; i < 5; ++i) http->wait(20);
    EXPECT_TRUE(answers.calls.empty());
    ASSERT_TRUE(answered());
    EXPECT_EQ(thread, std::this_thread::get_id());
    // The number noted in the callback is still the current one: the answer came within the last
    // frame run, and waiting stopped there.
    EXPECT_EQ(frame, host.frameCount());
    // The owner comes first and the response last, which is why other tests read call.back().
    ASSERT_EQ(answers.calls[0].size(), 2u);
    EXPECT_EQ(answers.calls[0][0], Value(owner));
    EXPECT_EQ(host.journal().callsOf("Http", "sendRequestNew")[0].args[0], Value(server.url("v2/user")));
}

TEST_F(Http, AnAnswerForAStateThatEndedIsDropped) {
    auto& state = host.createState("popup");
    {
        // Requests sent while this guard lives belong to the popup state. The inner braces end it,
        // so the later send belongs to none.
        runtime::CurrentState current(state);
        send(server.url("v2/user"));
        send(server.url("v2/slow"));
    }
    // The server has answered; the answer waits for a frame that comes only after the state is gone.
    for (int i = 0; i < 100 && server.backend.requests().empty(); ++i) http->wait(20);
    ASSERT_EQ(server.backend.requests().size(), 1u);
    for (int i = 0; i < 5; ++i) http->wait(20);
    host.destroyState(state);
    // Ending the state clears its requests at once, the answered and the unanswered alike, without
    // waiting for a frame.
    EXPECT_EQ(http->pending(), 0u);
    send(server.url("v2/empty"));  // from no state: still answered
    ASSERT_TRUE(answered());
    // Extra frames give a dropped answer the chance to show up wrongly.
    for (int i = 0; i < 5; ++i) host.frame(0);
    ASSERT_EQ(answers.calls.size(), 1u);
    // v2/user would have brought a payload, so the single answer is the one for v2/empty.
    EXPECT_FALSE(answers.last()->has("payload"));
}

TEST_F(Http, BaseUrlsComeFromTheSettingsAndEndInASlash) {
    // Set without a final slash; the lookup below adds it.
    host.settings().baseUrls["login"] = "http://example.invalid/api";
    EXPECT_EQ(http->getUrlForSubDomain("login"), "http://example.invalid/api/");
    EXPECT_EQ(http->getUrlForSubDomain("socialfe"), server.backend.baseUrl());
    EXPECT_EQ(http->getClosetApiUrl(), server.backend.baseUrl());
    EXPECT_EQ(http->getChequeUrl(), server.backend.baseUrl() + "cheque");
    // An unknown name gives an empty text and a log line, not an exception.
    EXPECT_EQ(http->getUrlForSubDomain("nowhere"), "");
    EXPECT_TRUE(printed("no base URL for \"nowhere\""));
    // Three direct lookups: login, socialfe and nowhere. The two named getters above add no entry
    // under this name.
    EXPECT_EQ(host.journal().callsOf("Http", "getUrlForSubDomain").size(), 3u);
}

TEST_F(Http, RedirectsAreFollowedUpToFiveHopsEachCheckedAsAFirstUrl) {
    // In /h1 to /h6 the number is the count of redirects before v2/user: /h5 takes 5 and is
    // allowed, /h6 takes 6 and is not. The encoded climb is the plain one with its dots written as
    // %2e in mixed case.
    testutil::Redirector hops({
        {"/user", {302, server.url("v2/user")}},
        {"/relative", {301, "/user"}},
        {"/see-other", {303, server.url("v2/user")}},
        {"/keep-post", {307, server.url("v2/form")}},
        {"/h1", {302, server.url("v2/user")}},
        {"/h2", {302, "/h1"}},
        {"/h3", {302, "/h2"}},
        {"/h4", {302, "/h3"}},
        {"/h5", {302, "/h4"}},
        {"/h6", {302, "/h5"}},
        {"/to-file", {302, "file:///etc/passwd"}},
        {"/to-ftp", {302, "ftp://127.0.0.1/x"}},
        {"/climb", {302, "/dl/../../etc/passwd"}},
        {"/climb-encoded", {302, "/dl/%2e%2E/%2e%2e/etc/passwd"}},
    });
    struct Case {
        std::string method, path;
        bool success;
        std::string failure;  // part of the log line; empty: none
    };
    const std::vector<Case> cases = {
        {"GET", "/user", true, ""},
        {"GET", "/relative", true, ""},
        {"POST", "/see-other", true, ""},  // goes on as a GET: the canned /v2/user is GET only
        {"POST", "/keep-post", true, ""},  // stays a POST: /v2/form is POST only
        {"GET", "/h5", true, ""},
        {"GET", "/h6", false, "Number of redirects hit maximum amount"},
        {"GET", "/to-file", false, "the redirect to file:///etc/passwd is refused: only http and https"},
        {"GET", "/to-ftp", false, "the redirect to ftp://127.0.0.1/x is refused: only http and https"},
        {"GET", "/climb", false, "the redirect to /dl/../../etc/passwd is refused: its path climbs out with \"..\""},
        {"GET", "/climb-encoded", false,
         "the redirect to /dl/%2e%2E/%2e%2e/etc/passwd is refused: its path climbs out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        answers.calls.clear();
        send(hops.url(c.path), c.method);
        ASSERT_TRUE(answered());
        auto response = answers.last();
        EXPECT_EQ(response->get("success"), Value(c.success));
        if (c.success) {
            EXPECT_EQ(response->get("cCode"), Value(0));
            EXPECT_EQ(response->get("responseCode"), Value(200));
        } else {
            EXPECT_NE(response->get("cCode"), Value(0));
            // The log names the URL first asked for, even when a later hop is what failed.
            EXPECT_TRUE(printed("[WARN] Http: " + hops.url(c.path) + " failed: " + c.failure));
        }
    }
    // A refused target must not be requested at all; following either climb would have left
    // "passwd" in this list.
    for (const auto& line : hops.requests()) EXPECT_EQ(line.find("passwd"), std::string::npos) << line;
    for (const auto& request : server.backend.requests()) EXPECT_NE(request.path.find("/v2/"), std::string::npos);
    // One request for each of the five successful cases. /h6 stops before its last hop and so
    // never gets here.
    EXPECT_EQ(server.backend.requests().size(), 5u);
}
