#include "host/desktop/EmbeddedBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    dir.write("secret.txt", "not for serving");
    host::EmbeddedBackend backend;
    std::vector<std::string> warnings;
    struct Case {
        std::string answer;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {R"("just text")", "not an object"},
        {R"({"status": 200})", "\"path\" must be a text"},
        {R"({"path": "/a", "status": 99})", "\"status\""},
        {R"({"path": "/a", "status": "200"})", "\"status\""},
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
    all += R"({"path": "ok", "bodyFile": "secret.txt"}])";
    auto sub = dir.path() / "sub";
    std::filesystem::create_directories(sub);
    EXPECT_EQ(backend.addAnswers(all, sub, "answers.json", warnings), 0u);
    EXPECT_EQ(backend.addAnswers(all, dir.path(), "answers.json", warnings), 1u);
    for (const auto& c : cases) EXPECT_TRUE(hasLine(warnings, c.warning)) << c.warning;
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
    host.http()->sendRequestNew(server.url("nothing/here?x=1"), Value(), answers.fn);
    ASSERT_TRUE(host.frameUntil([&] { return !answers.calls.empty(); }));
    EXPECT_EQ(answers.last()->get("responseCode"), Value(404));
    EXPECT_EQ(answers.last()->get("payload").asTable()->get("errorCode"), Value("NO_CANNED_ANSWER"));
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
    settings.baseUrls["login"] = "https://real.example/";
    server.backend.pointBaseUrls(settings);
    EXPECT_EQ(settings.baseUrl("login"), "https://real.example/");
    for (auto key : host::DesktopHttp::kServerKeys) {
        if (key == "login") continue;
        EXPECT_EQ(settings.baseUrl(key), server.backend.baseUrl()) << key;
    }
    EXPECT_EQ(settings.baseUrl("cheque"), server.backend.baseUrl() + "cheque");
}
