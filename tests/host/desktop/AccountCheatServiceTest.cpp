/*
 * Drives the service that keeps one test account's properties, first by handing it requests
 * directly and then over HTTP through the embedded back-end. Edits arrive as text, are checked
 * against the property's type and show up in the next GET; a deletion needs a word set beforehand
 * and puts the balance back to its start value. A request the service does not own gets no answer
 * at all, not an error.
 */
#include "host/desktop/AccountCheatService.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Loopback.h"
#include "host/desktop/DesktopHttp.h"
#include "host/test/TestHost.h"

using host::AccountCheatService;
using host::EmbeddedBackend;
using nlohmann::json;
using runtime::Table;
using runtime::Value;

namespace {

// Status 0 with a null body stands for a request the service declined.
struct Answered {
    int status = 0;
    json body;
};

Answered ask(AccountCheatService& service, const std::string& method, const std::string& path,
             std::multimap<std::string, std::string> params = {}) {
    EmbeddedBackend::Request request;
    request.method = method;
    request.path = path;
    request.params = std::move(params);
    auto answer = service.answer(request);
    if (!answer) return {};
    return {answer->status, json::parse(answer->body)};
}

// Reads through a GET, as a client would, and not from the service's own fields. Indexing the json
// with an unknown name yields null here, so a missing property fails the comparison instead of
// throwing.
json property(AccountCheatService& service, const std::string& name) {
    return ask(service, "GET", AccountCheatService::kEditPath).body["payload"]["properties"][name];
}

}  // namespace

TEST(AccountCheatService, AGetAfterAChangeShowsItAndOnlyValuesOfThePropertysTypeAreTaken) {
    AccountCheatService service;
    std::vector<std::string> log;
    service.setLog([&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(property(service, "balance"), json({{"type", "INTEGER"}, {"value", 1000000}}));

    auto edit = [&](const char* name, const char* value) {
        return ask(service, "POST", AccountCheatService::kEditPath, {{"propertyName", name}, {"value", value}});
    };
    // Spaces around the number are ignored and 0x is read as hexadecimal, so the stored balance is
    // 16. The log line checked at the end still quotes the text as sent, spaces included.
    auto changed = edit("balance", " 0x10 ");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body["success"], true);
    EXPECT_FALSE(changed.body["payload"].contains("shouldRestartApp"));
    EXPECT_EQ(property(service, "balance")["value"], 16);
    EXPECT_EQ(edit("level", "12").body["payload"]["shouldRestartApp"], true);
    EXPECT_EQ(edit("purchaseSum", "4.99").status, 200);
    EXPECT_EQ(property(service, "purchaseSum")["value"], 4.99);
    EXPECT_EQ(edit("nickname", "a b").status, 200);
    EXPECT_EQ(property(service, "nickname")["value"], "a b");

    // A fraction, a word, infinity and a number beyond the integer range: none may be rounded or
    // cut to fit, and the balance must still be 16 afterwards.
    const std::pair<const char*, const char*> refused[] = {
        {"12.5", "INVALID_VALUE"}, {"abc", "INVALID_VALUE"}, {"inf", "INVALID_VALUE"}, {"1e300", "INVALID_VALUE"}};
    for (auto [value, code] : refused) {
        auto r = edit("balance", value);
        EXPECT_EQ(r.status, 400) << value;
        EXPECT_EQ(r.body["errorCode"], code) << value;
    }
    EXPECT_EQ(edit("noSuchProperty", "1").body["errorCode"], "UNKNOWN_PROPERTY");
    EXPECT_EQ(ask(service, "POST", AccountCheatService::kEditPath, {{"propertyName", "balance"}}).status, 400);
    EXPECT_EQ(property(service, "balance")["value"], 16);
    EXPECT_EQ(log.front(), "backend: the test account's balance is now  0x10 ");

    // Not its own: another path, or another method on its paths.
    EXPECT_FALSE(service.answer({"GET", "/v2/cheat/menu", {}, "", 0}));
    EXPECT_FALSE(service.answer({"GET", AccountCheatService::kDeletePath, {}, "", 0}));
}

TEST(AccountCheatService, TheDeletionTakesOnlyTheSetWordAndStartsTheAccountAnew) {
    AccountCheatService service;
    std::vector<std::string> log;
    service.setLog([&](const std::string& line) { log.push_back(line); });
    ask(service, "POST", AccountCheatService::kEditPath, {{"propertyName", "balance"}, {"value", "5"}});
    auto remove = [&](std::multimap<std::string, std::string> params) {
        return ask(service, "POST", AccountCheatService::kDeletePath, std::move(params));
    };
    // Without a word set nothing is deleted, not even with an empty one.
    EXPECT_EQ(remove({{"param", ""}}).status, 403);
    service.setDeleteWord(std::string());
    EXPECT_EQ(remove({{"param", ""}}).status, 403);
    service.setDeleteWord("w0rd5");
    // One character short, one too long, other case, empty: the word has to match in full and case
    // counts.
    for (const char* wrong : {"w0rd", "w0rd55", "W0RD5", ""}) {
        auto r = remove({{"param", wrong}});
        EXPECT_EQ(r.status, 403) << wrong;
        EXPECT_EQ(r.body["errorCode"], "WRONG_PARAM");
    }
    EXPECT_EQ(remove({}).status, 403);
    EXPECT_EQ(property(service, "balance")["value"], 5);

    auto deleted = remove({{"param", "w0rd5"}});
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.body["payload"]["shouldRestartApp"], true);
    EXPECT_FALSE(deleted.body["payload"]["descriptionText"].get<std::string>().empty());
    EXPECT_EQ(property(service, "balance")["value"], 1000000);
    for (const auto& line : log) EXPECT_EQ(line.find("w0rd"), std::string::npos) << line;
    EXPECT_EQ(log.back(), "backend: the test account was deleted; the next login starts a new user");
}

// Through the back-end: the service answers what no canned answer matches, over HTTP with a form body.
TEST(AccountCheatService, TheBackendAsksItAfterItsCannedAnswers) {
    testutil::Loopback server;
    auto service = std::make_shared<AccountCheatService>();
    AccountCheatService::serve(server.backend, service);
    EmbeddedBackend::Answer canned;
    canned.path = AccountCheatService::kEditPath;
    // This answer matches only requests carrying canned=1, on the same path the service owns, so
    // the two sources can be told apart.
    canned.query = {{"canned", "1"}};
    canned.body = R"({"success": true, "payload": {"properties": {}}})";
    server.backend.addAnswer(canned);

    host::TestHost host;
    auto http = host.module<host::DesktopHttp>();
    auto send = [&](const std::string& path, const char* method, Value params = {}) {
        testutil::Calls answers;
        http->sendRequestNew(server.url(path), Value(), answers.fn, Value(method), params);
        // The answer arrives during later frames, so the host is run until the callback has been
        // called; answers has to outlive that wait because the callback records into it.
        EXPECT_TRUE(host.frameUntil([&] { return !answers.calls.empty(); }));
        return answers.last();
    };
    auto posted =
        send("v2/cheats/user/edit", "POST", Value(Table::record({{"propertyName", "balance"}, {"value", "5000"}})));
    EXPECT_EQ(posted->get("success"), Value(true));
    auto got = send("v2/cheats/user/edit", "GET");
    // The outer payload belongs to the HTTP module's result, the inner one to the service's own
    // JSON.
    Value balance =
        runtime::field(runtime::field(runtime::field(got->get("payload"), "payload"), "properties"), "balance");
    EXPECT_EQ(runtime::field(balance, "value"), Value(5000));
    // The canned body has no properties, so a nil balance proves that it was served ahead of the
    // service.
    auto cannedGot = send("v2/cheats/user/edit?canned=1", "GET");
    EXPECT_EQ(
        runtime::field(runtime::field(runtime::field(cannedGot->get("payload"), "payload"), "properties"), "balance"),
        Value());
    // The service keeps the value as text, while the GET above delivered it as a number.
    EXPECT_EQ(service->properties().at("balance").value, "5000");
}
