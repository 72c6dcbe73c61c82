/*
 * Tests the embedded HTTP server that gives canned answers described in JSON files. Some tests
 * only load answers and check the returned count and the warnings; others start the server, send
 * requests through DesktopHttp and run host frames until the callback has been called. What
 * reached the server is checked from its request log and its log callback. The server has to be
 * started before baseUrl() is used, since the address holds the port and is empty again after
 * stop().
 */
#include "host/desktop/EmbeddedBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Loopback.h"
#include "TempDir.h"
#include "host/desktop/DesktopHttp.h"
#include "host/test/TestHost.h"

using runtime::Value;

namespace {

bool hasLine(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(part) != std::string::npos; });
}

}  // namespace

TEST(EmbeddedBackend, AnswerFilesThatAreWrongAreSkippedWithAWarning) {
    testutil::TempDir dir;
    // Lies one level above the "sub" folder used below, so "../secret.txt" names a real file from
    // there and is refused for leaving the folder, not for being missing.
    dir.write("secret.txt", "not for serving");
    host::EmbeddedBackend backend;
    std::vector<std::string> warnings;
    struct Case {
        std::string answer;
        std::string warning;
    };
    // The three large numbers are 200 off a multiple of 2^32 or 2^64: 4294967496 is 2^32 + 200,
    // -4294967096 is -2^32 + 200 and 18446744073709551816 is 2^64 + 200. The range therefore has
    // to be checked before the value is narrowed.
    const std::vector<Case> cases = {
        {R"("just text")", "not an object"},
        {R"({"status": 200})", "\"path\" must be a text"},
        {R"({"path": "/a", "status": 99})", "\"status\""},
        {R"({"path": "/a", "status": "200"})", "\"status\""},
        // Whole numbers that a narrowing cast would turn into 200.
        {R"({"path": "/b", "status": 4294967496})", "\"status\""},
        {R"({"path": "/c", "status": -4294967096})", "\"status\""},
        {R"({"path": "/d", "status": 18446744073709551816})", "\"status\""},
        {R"({"path": "/a", "query": {"id": [1]}})", "\"query\" values"},
        {R"({"path": "/a", "body": {}, "bodyText": "x"})", "only one of"},
        {R"({"path": "/a", "bodyFile": "../secret.txt"})", "\"bodyFile\""},
        {R"({"path": "/a", "bodyFile": "/etc/passwd"})", "\"bodyFile\""},
        {R"({"path": "/a", "bodyFile": "nothing.png"})", "\"bodyFile\""},
        {R"({"path": "/a", "delay": 31})", "\"delay\""},
        {R"({"path": "/a", "truncateAfter": -1})", "\"truncateAfter\""},
    };
    std::string all = "[";
    for (const auto& c : cases) all += c.answer + ",";
    // One good answer after all the wrong ones shows that a skipped entry does not end the loading
    // of its array.
    all += R"({"path": "ok", "bodyFile": "secret.txt"}])";
    auto sub = dir.path() / "sub";
    std::filesystem::create_directories(sub);
    // bodyFile is looked up in the folder passed in. "sub" has no secret.txt, so even the last
    // entry fails there and the count is 0; with the parent folder it is 1.
    EXPECT_EQ(backend.addAnswers(all, sub, "answers.json", warnings), 0u);
    EXPECT_EQ(backend.addAnswers(all, dir.path(), "answers.json", warnings), 1u);
    for (const auto& c : cases) EXPECT_TRUE(hasLine(warnings, c.warning)) << c.warning;
    // Several cases share the "status" text, so the three large numbers are also checked by
    // position. Answers are counted from 1, which makes them 5, 6 and 7.
    for (const char* path : {"answer 5:", "answer 6:", "answer 7:"}) EXPECT_TRUE(hasLine(warnings, path)) << path;
    EXPECT_EQ(backend.addAnswers("{ nope", dir.path(), "broken.json", warnings), 0u);
    EXPECT_TRUE(hasLine(warnings, "broken.json is no JSON"));
    warnings.clear();
    EXPECT_EQ(backend.loadAnswers(dir.path() / "none", warnings), 0u);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(EmbeddedBackend, ServesOnLoopbackAndLogsRequestsWithoutAnAnswer) {
    testutil::Loopback server;
    EXPECT_EQ(server.backend.baseUrl(), "http://127.0.0.1:" + std::to_string(server.backend.port()) + "/");
    std::vector<std::string> log;
    server.backend.setLog([&](const std::string& line) { log.push_back(line); });

    host::TestHost host;
    testutil::Calls answers;
    host.module<host::DesktopHttp>()->sendRequestNew(server.url("nothing/here?x=1"), Value(), answers.fn);
    ASSERT_TRUE(host.frameUntil([&] { return !answers.calls.empty(); }));
    EXPECT_EQ(answers.last()->get("responseCode"), Value(404));
    // The 404 comes with a JSON body, which arrives as a table, so a test can tell a missing
    // answer from other failures by its code.
    EXPECT_EQ(answers.last()->get("payload").asTable()->get("errorCode"), Value("NO_CANNED_ANSWER"));
    // The callback writes into the local log, which is destroyed before the server, so it is taken
    // off before the vector is read and the test ends.
    server.backend.setLog(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"[WARN] backend: no canned answer for GET /nothing/here?x=1"}));
    EXPECT_EQ(server.backend.requests().at(0).status, 404);

    server.backend.stop();
    EXPECT_FALSE(server.backend.running());
    EXPECT_EQ(server.backend.baseUrl(), "");
}

TEST(EmbeddedBackend, PointsOnlyTheBaseUrlsThatAreNotSet) {
    testutil::Loopback server;
    host::DesktopSettings settings;
    // Set before pointBaseUrls, so it has to survive; the loop below skips this key and expects
    // the server's address for the others.
    settings.baseUrls["login"] = "https://real.example/";
    server.backend.pointBaseUrls(settings);
    EXPECT_EQ(settings.baseUrl("login"), "https://real.example/");
    for (auto key : host::DesktopHttp::kServerKeys) {
        if (key == "login") continue;
        EXPECT_EQ(settings.baseUrl(key), server.backend.baseUrl()) << key;
    }
    // This key cannot be one of kServerKeys, which get the bare address: here the key itself is
    // appended to it.
    EXPECT_EQ(settings.baseUrl("cheque"), server.backend.baseUrl() + "cheque");
}

TEST(EmbeddedBackend, AnAnswerFileNestedTooDeepIsSkippedAndTheRestOfTheFolderLoads) {
    testutil::TempDir dir;
    // The object around the body adds one level, so depth 250 makes 251 and stays within the limit
    // of 256. At 200000 levels a parser that recursed without a limit would run out of stack.
    auto nested = [](int depth) {
        return R"({"path": "/deep", "body": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    dir.write("a.json", nested(200000));
    dir.write("b.json", nested(250));
    host::EmbeddedBackend backend;
    std::vector<std::string> warnings;
    // a.json fails first and b.json is still loaded, which gives the one answer counted here.
    EXPECT_EQ(backend.loadAnswers(dir.path(), warnings), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(hasLine(warnings, "a.json is no JSON")) << warnings[0];
    EXPECT_TRUE(hasLine(warnings, "nested deeper than 256 levels")) << warnings[0];
}

TEST(EmbeddedBackend, TheRequestLogKeepsTheRecentRequestsAndTheStartOfLongBodies) {
    testutil::Loopback server;
    host::TestHost host;
    testutil::Calls answers;
    // One after the other: parallel connections would each hold one of the server's threads while kept alive.
    auto send = [&](const std::string& path, const Value& method = {}, const Value& body = {}) {
        // Remembered before sending, so the wait ends with the answer to this request and not with
        // an earlier one.
        size_t before = answers.calls.size();
        host.module<host::DesktopHttp>()->sendRequestNew(server.url(path), Value(), answers.fn, method, body);
        return host.frameUntil([&] { return answers.calls.size() > before; });
    };
    ASSERT_TRUE(send("old"));
    std::string body(host::EmbeddedBackend::kMaxLoggedBodyBytes + 1000, 'x');
    ASSERT_TRUE(send("long", "POST", body));
    // With "old" and "long" this makes kMaxLoggedRequests + 1 requests, one more than the log
    // keeps. "old" drops out, and "long" becomes the first entry.
    for (size_t i = 1; i < host::EmbeddedBackend::kMaxLoggedRequests; ++i) ASSERT_TRUE(send("new"));

    auto requests = server.backend.requests();
    ASSERT_EQ(requests.size(), host::EmbeddedBackend::kMaxLoggedRequests);
    EXPECT_EQ(requests[0].path, "/long");
    // Compared inside EXPECT_TRUE, so a mismatch does not print two very long bodies. bodySize
    // still gives the full length, 1000 bytes more than what is kept.
    EXPECT_TRUE(requests[0].body == body.substr(0, host::EmbeddedBackend::kMaxLoggedBodyBytes));
    EXPECT_EQ(requests[0].bodySize, body.size());
    EXPECT_EQ(requests.back().path, "/new");
    EXPECT_EQ(requests.back().bodySize, 0u);
}

TEST(EmbeddedBackend, AFolderInFrontHidesFilesOfTheSamePathAndWinsTies) {
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.path() / "base" / "sub");
    std::filesystem::create_directories(dir.path() / "over" / "sub");
    auto answer = [](const std::string& path, const std::string& text) {
        return R"({"path": ")" + path + R"(", "body": ")" + text + R"("})";
    };
    dir.write("base/sub/a.json", answer("/x", "base a") + "\n");
    dir.write("base/b.json", "[" + answer("/y", "base b") + "," + answer("/z", "base b") + "]");
    dir.write("over/sub/a.json", answer("/x", "over a"));
    dir.write("over/c.json", answer("/y", "over c"));
    std::filesystem::create_directories(dir.path() / "over" / "b.json");  // a folder hides no file

    host::EmbeddedBackend backend;
    std::vector<std::string> warnings;
    // The front folder comes first. Its sub/a.json hides the base file with the same relative
    // path, so the count is one answer from over/sub/a.json, one from over/c.json and two from
    // base/b.json: 4 in all.
    EXPECT_EQ(backend.loadAnswers({dir.path() / "over", dir.path() / "base"}, warnings), 4u);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    ASSERT_TRUE(backend.start());
    host::TestHost host;
    std::map<std::string, std::string> got;
    for (const char* path : {"x", "y", "z"}) {
        // A new recorder for each path, so that the wait below cannot be satisfied by the answer
        // to the path before.
        testutil::Calls answers;
        host.module<host::DesktopHttp>()->sendRequestNew(backend.baseUrl() + path, Value(), answers.fn);
        ASSERT_TRUE(host.frameUntil([&] { return !answers.calls.empty(); }));
        got[path] = answers.last()->get("payload").isString() ? answers.last()->get("payload").asString() : "?";
    }
    // "/y" is answered by both c.json and b.json. Neither hides the other, as their names differ,
    // and the front folder wins; "/z" exists only in the base folder.
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"x", "over a"}, {"y", "over c"}, {"z", "base b"}}));
}
