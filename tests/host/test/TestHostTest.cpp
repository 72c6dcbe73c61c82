/*
 * Checks where the test host keeps configuration and cache values, in memory or in a database
 * file, and how its server clock moves. Each test builds its own host and compares module results
 * with the printed lines, the file path or the journal.
 */
#include "host/test/TestHost.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopLocalCache.h"
#include "host/desktop/TempDir.h"
#include "host/test/TestServerTimeManager.h"

TEST(TestHost, KeepsTheAppConfigurationAndTheCacheInMemory) {
    host::TestHost host;
    EXPECT_EQ(host.databaseFile(), std::nullopt);
    host.module<host::DesktopAppConfig>()->setProperty("k", 1);
    host.module<host::DesktopLocalCache>()->writeToLocalCache("c", "t");
    EXPECT_EQ(host.module<host::DesktopAppConfig>()->getNumber("k"), 1);
    EXPECT_EQ(host.module<host::DesktopLocalCache>()->readFromLocalCache("c"), "t");
    EXPECT_TRUE(host.printed().empty());
    EXPECT_EQ(host::TestHost().module<host::DesktopLocalCache>()->readFromLocalCache("c"),
              std::nullopt);  // nothing shared
}

TEST(TestHost, KeepsThemInAFileWhenATestGivesADataDirectory) {
    testutil::TempDir dir;
    {
        // The block ends this host before the next one opens the same directory, so the value read
        // below must have come through the file.
        host::TestHost host({.dataDir = dir.path().string()});
        host.module<host::DesktopLocalCache>()->writeToLocalCache("c", "t");
        EXPECT_EQ(host.databaseFile(), dir.path() / "host.db");
        EXPECT_EQ(host.printed(),
                  (std::vector<std::string>{"[INFO] host store: new database " + (dir.path() / "host.db").string()}));
    }
    host::TestHost again({.dataDir = dir.path().string()});
    EXPECT_EQ(again.module<host::DesktopLocalCache>()->readFromLocalCache("c"), "t");
}

TEST(TestHost, ServerTimeRunsOnTheFrameClockAndCanBeSet) {
    host::TestHost host;
    auto clock = host.module<host::TestServerTimeManager>();
    EXPECT_EQ(clock->getServerTime(), host::TestServerTimeManager::kStart);
    host.frame(0.1);
    host.frame(0.2);
    // 0.1 s and 0.2 s of frames add up to 300 ms.
    EXPECT_EQ(clock->getServerTime(), host::TestServerTimeManager::kStart + 300);
    // Reads give whole milliseconds: 5000.75 reads as 5000, and one second later as 6000.
    clock->setServerTime(5000.75);
    EXPECT_EQ(clock->getServerTime(), 5000);
    host.frame(1);
    EXPECT_EQ(clock->getServerTime(), 6000);
    EXPECT_EQ(host.journal().callsOf("ServerTimeManager", "getServerTime").size(), 4u);
}
