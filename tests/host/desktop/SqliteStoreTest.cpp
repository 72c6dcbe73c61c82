#include "host/desktop/SqliteStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopLocalCache.h"
#include "host/desktop/TempDir.h"

using runtime::Value;

namespace {

// Desktop hosts on one data directory, one after another, as app runs are.
struct Runs : ::testing::Test {
    struct Run {
        explicit Run(host::DesktopSettings settings) : host(std::move(settings)) {
            host.setOutput([this](std::string_view entry) { log.emplace_back(entry); });
        }
        std::shared_ptr<host::DesktopAppConfig> config() { return host.module<host::DesktopAppConfig>("AppConfig"); }
        std::shared_ptr<host::DesktopLocalCache> cache() { return host.module<host::DesktopLocalCache>("LocalCache"); }
        host::DesktopHost host;
        std::vector<std::string> log;
    };

    std::unique_ptr<Run> run(std::map<std::string, Value, std::less<>> startValues = {}) {
        host::DesktopSettings s;
        s.echoAlerts = false;
        s.dataDir = (dir.path() / "data").string();
        s.appConfig = std::move(startValues);
        return std::make_unique<Run>(std::move(s));
    }
    std::filesystem::path file() const { return dir.path() / "data" / "host.db"; }

    testutil::TempDir dir;
};

// Writes a file behind the store's back, as another program or a damaged disk would.
void exec(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const std::string kOddKey = "k'; DROP TABLE app_config; --";
const std::string kBytes = std::string("a\0b\"'\n\xff", 7);

}  // namespace

TEST_F(Runs, ValuesWrittenByOneRunAreReadBackByTheNextOfTheSameKind) {
    {
        auto first = run();
        auto config = first->config();
        config->setProperty("isGuideActive", true);
        config->setProperty("tosReaccept", false);
        config->setValue("coins", 12345678901234.5);
        config->setValue("nan", std::nan(""));
        config->setProperty("userFirstName", "Ann");
        config->setProperty("five", "5");
        config->setProperty("", "");
        config->setProperty(kOddKey, kBytes);
        config->setProperty("gone", 1);
        config->setProperty("gone", Value());
        first->cache()->writeToLocalCache("BIG_PROFILE_LRU", "b64==");
        first->cache()->writeToLocalCache("CHEATS_RESENTS", "");
        first->cache()->writeToLocalCache("CHEATS_RESENTS", "r1,r2");
        EXPECT_EQ(first->host.databaseFile(), file());
        EXPECT_EQ(first->log, (std::vector<std::string>{"[INFO] host store: new database " + file().string()}));
    }
    auto second = run();
    auto config = second->config();
    EXPECT_EQ(config->value("isGuideActive"), Value(true));
    EXPECT_EQ(config->value("tosReaccept"), Value(false));
    EXPECT_EQ(config->value("coins"), Value(12345678901234.5));
    EXPECT_TRUE(std::isnan(config->value("nan").asNumber()));
    EXPECT_EQ(config->value("userFirstName"), Value("Ann"));
    EXPECT_EQ(config->value("five"), Value("5"));  // a text stays a text
    EXPECT_EQ(config->value(""), Value(""));
    EXPECT_EQ(config->value(kOddKey), Value(kBytes));
    EXPECT_EQ(config->values().size(), 8u);
    EXPECT_EQ(second->cache()->readFromLocalCache("BIG_PROFILE_LRU"), "b64==");
    EXPECT_EQ(second->cache()->readFromLocalCache("CHEATS_RESENTS"), "r1,r2");
    EXPECT_EQ(second->cache()->readFromLocalCache("missing"), std::nullopt);
    EXPECT_TRUE(second->log.empty());
}

TEST_F(Runs, TwoHostsOpenAtOnceSeeEachOthersSavedWrites) {
    auto a = run();
    a->config()->setProperty("shared", 1);
    auto b = run();
    EXPECT_EQ(b->config()->getNumber("shared"), 1);
    b->config()->setProperty("shared", 2);
    EXPECT_EQ(run()->config()->getNumber("shared"), 2);
}

TEST_F(Runs, StartValuesWinForTheRunButAreNotSavedUnlessWritten) {
    run()->config()->setProperty("coins", 1);
    auto withStart = run({{"coins", 5}, {"isGuideActive", true}});
    EXPECT_EQ(withStart->config()->getNumber("coins"), 5);
    withStart->config()->setProperty("isGuideActive", false);
    withStart.reset();
    auto plain = run();
    EXPECT_EQ(plain->config()->getNumber("coins"), 1);
    EXPECT_EQ(plain->config()->value("isGuideActive"), Value(false));
}

TEST_F(Runs, ADamagedFileIsMovedAsideWithALogLineAndANewOneServes) {
    std::filesystem::create_directories(file().parent_path());
    const std::string garbage = "this is no database, just some bytes \x01\x02\x03" + std::string(4096, 'x');
    dir.write("data/host.db", garbage);
    {
        auto damaged = run();
        EXPECT_EQ(damaged->cache()->readFromLocalCache("k"), std::nullopt);
        damaged->cache()->writeToLocalCache("k", "v");
        ASSERT_EQ(damaged->log.size(), 1u);
        EXPECT_TRUE(damaged->log[0].starts_with("[WARN] host store: " + file().string() + " is damaged"))
            << damaged->log[0];
        EXPECT_NE(damaged->log[0].find("moved to " + file().string() + ".damaged"), std::string::npos);
    }
    EXPECT_EQ(testutil::TempDir::read(file().string() + ".damaged"), garbage);  // kept, not lost
    {
        auto next = run();
        EXPECT_EQ(next->cache()->readFromLocalCache("k"), "v");
        EXPECT_TRUE(next->log.empty());
    }
    dir.write("data/host.db", "damaged again");
    auto again = run();
    again->config()->getBoolean("any");
    ASSERT_EQ(again->log.size(), 1u);
    EXPECT_NE(again->log[0].find("moved to " + file().string() + ".damaged-2"), std::string::npos) << again->log[0];
    EXPECT_EQ(testutil::TempDir::read(file().string() + ".damaged"), garbage);
}

TEST_F(Runs, ADatabaseWithTablesOfAnotherShapeIsTreatedAsDamaged) {
    std::filesystem::create_directories(file().parent_path());
    exec(file(), "CREATE TABLE app_config (name TEXT); INSERT INTO app_config VALUES ('theirs');");
    auto r = run();
    r->config()->setProperty("k", 1);
    ASSERT_EQ(r->log.size(), 1u);
    EXPECT_NE(r->log[0].find(" is damaged ("), std::string::npos) << r->log[0];
    EXPECT_EQ(run()->config()->getNumber("k"), 1);
}

TEST_F(Runs, WithoutAUsableDirectoryValuesLastForTheRunWithALogLine) {
    dir.write("data", "a file where the directory should be");
    auto r = run();
    r->config()->setProperty("k", "v");
    r->cache()->writeToLocalCache("c", "t");
    EXPECT_EQ(r->config()->getString("k"), "v");
    EXPECT_EQ(r->cache()->readFromLocalCache("c"), "t");
    ASSERT_EQ(r->log.size(), 1u);
    EXPECT_TRUE(r->log[0].starts_with("[WARN] host store: cannot create ")) << r->log[0];
}

TEST(SqliteStore, RowsThatCannotBeReadAreSkippedWithALogLine) {
    testutil::TempDir dir;
    auto path = dir.path() / "s.db";
    std::vector<std::string> log;
    {
        host::SqliteStore store(path, nullptr);
        ASSERT_TRUE(store.put(host::SqliteStore::Section::AppConfig, "good", Value(true)));
    }
    exec(path,
         "INSERT INTO app_config VALUES (x'6b696e64', 'x', 1); INSERT INTO app_config VALUES (x'62', 'b', 'yes');");
    host::SqliteStore store(path, [&](std::string_view e) { log.emplace_back(e); });
    auto values = store.load(host::SqliteStore::Section::AppConfig);
    EXPECT_EQ(values, (host::SqliteStore::Values{{"good", true}}));
    EXPECT_EQ(log, (std::vector<std::string>{"[WARN] host store: skipping unreadable app_config value \"kind\"",
                                             "[WARN] host store: skipping unreadable app_config value \"b\""}));
    EXPECT_FALSE(store.put(host::SqliteStore::Section::AppConfig, "t", Value(runtime::Table::make())));
    EXPECT_EQ(log.back(), "[WARN] host store: cannot save a table under \"t\"");
}
