/*
 * Checks the desktop versions of grant collecting, web link opening and script utilities. Each
 * test calls a module directly on a fresh TestHost, then compares the outcome with what the host
 * recorded: the journal keeps the calls with their arguments, and printed() keeps the log lines in
 * order. The script utilities are given files written into a temporary directory.
 */
#include "host/desktop/DesktopPopupModules.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "host/desktop/DesktopLobbyModules.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

namespace {

using runtime::Table;
using runtime::Value;

TEST(DesktopGrantCollector, CollectsAreJournalledAndLogged) {
    host::TestHost host;
    host::DesktopGrantCollector grants(host, host.journal());
    auto fly = Table::record({{"startingPoint", Value(Table::record({{"x", 1}, {"y", 2}}))}, {"scale", 1}});
    grants.acceptCheque("c1", Value(fly));
    grants.acceptGrant("levelUp");
    grants.acceptCoupon("tok", Value(fly));
    auto cheque = host.journal().callsOf("GrantCollector", "acceptCheque");
    ASSERT_EQ(cheque.size(), 1u);
    // Index 1 is the second argument, so the fly-out record has to reach the journal along with
    // the cheque's id.
    EXPECT_TRUE(host::Journal::matches(cheque[0].args.at(1), Value(fly)));
    // acceptGrant gets no fly-out record, so its line has no such ending, and the coupon's line
    // leaves out the token "tok".
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"GrantCollector: cheque c1 collected with the coin fly-out",
                                                        "GrantCollector: grant levelUp collected",
                                                        "GrantCollector: coupon collected with the coin fly-out"}));
}

TEST(DesktopWebUtils, OnlyHttpHttpsAndTheAppsOwnSchemeOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case& c :
         {Case{"https://example.com/terms", true}, Case{"HTTP://example.com", true}, Case{"orvo://store/offer", true},
          Case{"javascript:alert(1)", false}, Case{"file:///etc/passwd", false}, Case{"http:example.com", false},
          Case{"https://a.com/\nrm -rf", false}, Case{"", false}, Case{"://x", false},
          Case{"intent://x#Intent;end", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(host::isLaunchableUrl(c.url, "orvo"), c.opens);
    }

    host::TestHost host;
    auto web = host.module<host::DesktopWebUtils>();
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->launchUrl("https://example.com"));
    EXPECT_FALSE(web->launchUrl("file:///etc/passwd"));
    EXPECT_FALSE(web->launchUrl(5));
    EXPECT_EQ(web->launched(), std::vector<std::string>{"https://example.com"});
    EXPECT_EQ(host.printed().at(1),
              "[WARN] WebUtils.launchUrl: refused \"file:///etc/passwd\": only http, https and orvo links open");
    // Refused calls are journalled too: one launch and two refusals make 3, while launched() holds
    // one.
    EXPECT_EQ(host.journal().callsOf("WebUtils", "launchUrl").size(), 3u);
}

TEST(DesktopScriptUtils, JsonFileToScriptTableKeepsObjectKeysAsTextsAndGivesNothingForABadFile) {
    testutil::TempDir dir;
    auto write = [&](const char* name, const char* text) { return dir.write(name, text).string(); };
    host::TestHost host;
    auto utils = host.module<host::DesktopScriptUtils>();
    auto table = utils->jsonFileToScriptTable(write("a.json", R"({"texts": {"1": "one", "title": "Hi"}, "n": 2})"));
    ASSERT_TRUE(table);
    auto texts = table->get("texts").asTable();
    EXPECT_EQ(texts->get("1"), Value("one"));
    // The number 1 and the text "1" are different keys, so a script must look up texts by text.
    EXPECT_TRUE(texts->get(1).isNil());
    EXPECT_EQ(table->get("n"), Value(2));

    EXPECT_FALSE(utils->jsonFileToScriptTable((dir.path() / "missing.json").string()));
    EXPECT_FALSE(utils->jsonFileToScriptTable(write("bad.json", "{\"a\": ")));
    // A bare 5 is valid JSON but not a table, so it gives nothing, like the truncated file before
    // it.
    EXPECT_FALSE(utils->jsonFileToScriptTable(write("number.json", "5")));
    EXPECT_FALSE(utils->jsonFileToScriptTable(Value()));
}

}  // namespace
