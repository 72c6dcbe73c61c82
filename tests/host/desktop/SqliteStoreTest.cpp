/*
 * Checks that what the desktop host saves in its SQLite file outlives the run that wrote it, even
 * when the file is damaged, the disk is full or another writer is busy. The Runs tests go through
 * whole hosts that share one data directory, while the SqliteStore tests drive a store directly,
 * often reopening the same path to see what reached the file. Log lines are compared too, mostly
 * by exact count, so an extra message fails a test just as a missing one does.
 */
#include "host/desktop/SqliteStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <thread>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopLocalCache.h"
#include "host/desktop/TempDir.h"

using runtime::Value;

namespace {

// Desktop hosts on one data directory, one after another, as app runs are.
struct Runs : ::testing::Test {
    // The output callback captures `this`, so a Run has to stay at one address; run() therefore
    // hands it out in a unique_ptr.
    struct Run {
        explicit Run(host::DesktopSettings settings) : host(std::move(settings)) {
            host.setOutput([this](std::string_view entry) { log.emplace_back(entry); });
        }
        std::shared_ptr<host::DesktopAppConfig> config() { return host.module<host::DesktopAppConfig>(); }
        std::shared_ptr<host::DesktopLocalCache> cache() { return host.module<host::DesktopLocalCache>(); }
        host::DesktopHost host;
        std::vector<std::string> log;
    };

    // Each call builds a new host on the same directory. In a statement such as
    // `run()->config()->setProperty(...)` that host is gone again at the semicolon, before the
    // next run() starts.
    std::unique_ptr<Run> run(std::map<std::string, Value, std::less<>> startValues = {}) {
        host::DesktopSettings s;
        s.echoAlerts = false;
        s.dataDir = (dir.path() / "data").string();
        s.appConfig = std::move(startValues);
        return std::make_unique<Run>(std::move(s));
    }
    // Has to agree with the dataDir set in run(); the first test compares it with what the host
    // reports.
    std::filesystem::path file() const { return dir.path() / "data" / "host.db"; }

    // As a fixture member it outlives the hosts a test body creates, so the directory is removed
    // only after they are gone.
    testutil::TempDir dir;
};

// Writes a file behind the store's back, as another program or a damaged disk would.
void exec(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ leaves only this function, and the calling test goes on. sqlite3_open creates a
    // missing file but not its folder, so callers create the folder first.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Would end the string literal and run a second statement if a key were ever pasted into the SQL
// text.
const std::string kOddKey = "k'; DROP TABLE app_config; --";
// The length is given because the literal holds a zero byte: without it the string would stop
// after "a". The seven bytes also include both quotes, a newline and 0xff, which is not valid
// UTF-8.
const std::string kBytes = std::string("a\0b\"'\n\xff", 7);

}  // namespace

TEST_F(Runs, ValuesWrittenByOneRunAreReadBackByTheNextOfTheSameKind) {
    {
        auto first = run();
        auto config = first->config();
        config->setProperty("isGuideActive", true);
        config->setProperty("tosReaccept", false);
        config->setValue("coins", 12345678901234.5);
        // SQLite turns a NaN bound as a double into NULL, so this value shows whether the store
        // has its own way to keep one. It is checked with isnan below because a NaN never equals
        // itself.
        config->setValue("nan", std::nan(""));
        config->setProperty("userFirstName", "Ann");
        config->setProperty("five", "5");
        config->setProperty("", "");
        config->setProperty(kOddKey, kBytes);
        config->setProperty("gone", 1);
        // An empty Value removes the key, in the file as well: the next run counts 8 values,
        // without "gone".
        config->setProperty("gone", Value());
        first->cache()->writeToLocalCache("BIG_PROFILE_LRU", "b64==");
        first->cache()->writeToLocalCache("CHEATS_RESENTS", "");
        first->cache()->writeToLocalCache("CHEATS_RESENTS", "r1,r2");
        EXPECT_EQ(first->host.databaseFile(), file());
        // Both modules wrote, yet the new file is announced once.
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

// The first two hosts stay open throughout. Host `a` is not asked again after `b` writes, so
// nothing here says whether a running host notices later changes.
TEST_F(Runs, TwoHostsOpenAtOnceSeeEachOthersSavedWrites) {
    auto a = run();
    a->config()->setProperty("shared", 1);
    auto b = run();
    EXPECT_EQ(b->config()->getNumber("shared"), 1);
    b->config()->setProperty("shared", 2);
    EXPECT_EQ(run()->config()->getNumber("shared"), 2);
}

// "coins" is 1 in the file and 5 as a start value. The run sees 5 but never writes it, so the next
// run reads 1 again, while "isGuideActive" was set during the run and is kept as false.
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
        // One line covers the read and the write: the damaged file is replaced once and both calls
        // are then served by the new one.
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
    // The name ".damaged" is taken by now, so the second file has to get a numbered name and leave
    // the first one as it was.
    dir.write("data/host.db", "damaged again");
    auto again = run();
    again->config()->getBoolean("any");
    ASSERT_EQ(again->log.size(), 1u);
    EXPECT_NE(again->log[0].find("moved to " + file().string() + ".damaged-2"), std::string::npos) << again->log[0];
    EXPECT_EQ(testutil::TempDir::read(file().string() + ".damaged"), garbage);
}

TEST_F(Runs, ADatabaseWithTablesOfAnotherShapeIsTreatedAsDamaged) {
    std::filesystem::create_directories(file().parent_path());
    // A sound SQLite file whose app_config has a single column: only the table's shape is wrong,
    // not the bytes.
    exec(file(), "CREATE TABLE app_config (name TEXT); INSERT INTO app_config VALUES ('theirs');");
    auto r = run();
    r->config()->setProperty("k", 1);
    ASSERT_EQ(r->log.size(), 1u);
    EXPECT_NE(r->log[0].find(" is damaged ("), std::string::npos) << r->log[0];
    EXPECT_EQ(run()->config()->getNumber("k"), 1);
}

TEST_F(Runs, WithoutAUsableDirectoryValuesLastForTheRunWithALogLine) {
    // A plain file now has the name of the data directory, so the directory cannot be created and
    // the host has to keep values in memory.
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
    // Keys are stored as blobs: x'6b696e64' is logged as "kind" and x'62' as "b". Both rows fit
    // the table but cannot be turned into values, and "good" must still load beside them.
    exec(path,
         "INSERT INTO app_config VALUES (x'6b696e64', 'x', 1); INSERT INTO app_config VALUES (x'62', 'b', 'yes');");
    host::SqliteStore store(path, [&](std::string_view e) { log.emplace_back(e); });
    auto values = store.load(host::SqliteStore::Section::AppConfig);
    EXPECT_EQ(values, (host::SqliteStore::Values{{"good", true}}));
    EXPECT_EQ(log, (std::vector<std::string>{"[WARN] host store: skipping unreadable app_config value \"kind\"",
                                             "[WARN] host store: skipping unreadable app_config value \"b\""}));
    // A table has no stored form, so put() refuses it with false and a log line.
    EXPECT_FALSE(store.put(host::SqliteStore::Section::AppConfig, "t", Value(runtime::Table::make())));
    EXPECT_EQ(log.back(), "[WARN] host store: cannot save a table under \"t\"");
}

namespace {

using Section = host::SqliteStore::Section;

// Writes `count` keys "<prefix>-<i>" to the local cache, one store write each; gives the writes that failed.
int writeKeys(const std::filesystem::path& file, const std::string& prefix, int count, std::vector<std::string>* log) {
    // Opens a store of its own, so every caller competes through the file and not through a shared
    // connection.
    host::SqliteStore store(file, [&](std::string_view e) {
        if (log) log->emplace_back(e);
    });
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (!store.put(Section::LocalCache, prefix + "-" + std::to_string(i), Value("v" + std::to_string(i)))) ++failed;
    return failed;
}

void expectAllKeys(const std::filesystem::path& file, const std::vector<std::string>& prefixes, int count) {
    host::SqliteStore store(file, nullptr);
    auto values = store.load(Section::LocalCache);
    // Compared before the loop, because `values[...]` adds an entry for a missing key. Together
    // the two checks catch both lost and surplus rows.
    EXPECT_EQ(values.size(), prefixes.size() * static_cast<size_t>(count));
    for (const auto& prefix : prefixes)
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(values[prefix + "-" + std::to_string(i)], Value("v" + std::to_string(i))) << prefix << i;
}

// Per writer: two writers must leave 800 rows.
constexpr int kSharedWrites = 400;

}  // namespace

TEST(SqliteStoreSharing, TwoProcessesWritingAtOnceLoseNoWrite) {
    testutil::TempDir dir;
    auto file = dir.path() / "host.db";
    // A starting gate: the child blocks on the read end until the parent writes one byte.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // No store is open yet, since an SQLite connection must not be carried across a fork.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        // Exit codes have 8 bits, so 256 failed writes would look like 0; the count is capped at
        // 99, and 100 means the gate never opened. `_exit` also skips destructors, so the child
        // does not remove the directory the parent still uses.
        char c;
        if (::read(go[0], &c, 1) != 1) ::_exit(100);
        ::_exit(std::min(writeKeys(file, "child", kSharedWrites, nullptr), 99));
    }
    ::close(go[0]);
    // Both open the new file at the same moment too.
    EXPECT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    std::vector<std::string> log;
    int failed = writeKeys(file, "parent", kSharedWrites, &log);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes the other process lost";
    EXPECT_EQ(failed, 0);
    // Either process may be the one that creates the file, so the parent's log may hold that line
    // or nothing.
    for (const auto& line : log) EXPECT_TRUE(line.starts_with("[INFO] host store: new database")) << line;
    expectAllKeys(file, {"child", "parent"}, kSharedWrites);
}

TEST(SqliteStoreSharing, TwoStoresOfOneProcessWritingAtOnceLoseNoWrite) {
    testutil::TempDir dir;
    auto file = dir.path() / "host.db";
    // Creates the file beforehand, so neither thread logs a new database and both logs must stay
    // empty.
    ASSERT_TRUE(host::SqliteStore(file, nullptr).usable());
    std::vector<std::string> logA, logB;
    int failedA = 0, failedB = 0;
    std::thread a([&] { failedA = writeKeys(file, "a", kSharedWrites, &logA); });
    std::thread b([&] { failedB = writeKeys(file, "b", kSharedWrites, &logB); });
    a.join();
    b.join();
    EXPECT_EQ(failedA + failedB, 0);
    EXPECT_EQ(logA, std::vector<std::string>{});
    EXPECT_EQ(logB, std::vector<std::string>{});
    expectAllKeys(file, {"a", "b"}, kSharedWrites);
}

TEST(SqliteStoreSharing, AWriteWaitsOutAnotherWriterAndIsNotHeldUpByAReader) {
    testutil::TempDir dir;
    auto file = dir.path() / "host.db";
    std::vector<std::string> log;
    host::SqliteStore store(file, [&](std::string_view e) { log.emplace_back(e); });
    ASSERT_TRUE(store.put(Section::LocalCache, "before", Value("v")));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // A reader in the middle of its read.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM local_cache;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The reader's snapshot stays open until its COMMIT. With a write-ahead log the write can
    // finish beside it.
    EXPECT_TRUE(store.put(Section::LocalCache, "beside a reader", Value("v")));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    // A writer holding the lock for a moment.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO local_cache VALUES (x'6f', 's', x'6f');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Lets go of the lock after about 300 ms, so the put() below has to wait for it instead of
    // failing at once.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_busy_timeout(other, 5000);
        EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    });
    EXPECT_TRUE(store.put(Section::LocalCache, "after a writer", Value("v")));
    // The thread uses `other` until it ends, so it is joined before the connection is closed.
    commit.join();
    sqlite3_close(other);
    EXPECT_EQ(log, std::vector<std::string>{"[INFO] host store: new database " + file.string()});
    // Three rows from put() and the one the other connection inserted.
    EXPECT_EQ(store.load(Section::LocalCache).size(), 4u);
}

namespace {

// Files opened by this process that are `file`.
int openDescriptorsOf(const std::filesystem::path& file) {
    int n = 0;
    std::error_code ec;
    // Links under /proc/self/fd show resolved paths, so the target is resolved as well before
    // comparing.
    auto target = std::filesystem::weakly_canonical(file, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == target) ++n;
    }
    return n;
}

}  // namespace

TEST(SqliteStore, AFileDamagedInsideAPageIsClosedAndMovedAside) {
    testutil::TempDir dir;
    auto file = dir.path() / "host.db";
    {
        host::SqliteStore store(file, nullptr);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(store.put(Section::LocalCache, "k" + std::to_string(i), Value(std::string(1000, 'x'))));
    }
    // A page in the middle of the table's tree, header and cells overwritten; the file header is intact.
    const auto size = std::filesystem::file_size(file);
    // Makes sure the page at offset 5 * 4096 = 20480 exists. The store above is closed by now, so
    // its rows are in the main file.
    ASSERT_GE(size, 8u * 4096);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(5 * 4096);
        const std::string junk(64, '\xee');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::vector<std::string> log;
    host::SqliteStore store(file, [&](std::string_view e) { log.emplace_back(e); });
    EXPECT_TRUE(store.load(Section::LocalCache).empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("is damaged"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("moved to " + file.string() + ".damaged"), std::string::npos) << log[0];
    EXPECT_EQ(std::filesystem::file_size(file.string() + ".damaged"), size);
    // An open descriptor would follow the rename and show up under the new name, so 0 means the
    // old connection was closed.
    EXPECT_EQ(openDescriptorsOf(file.string() + ".damaged"), 0);
    // The same store object carries on with the new file, which holds only this row.
    EXPECT_TRUE(store.put(Section::LocalCache, "fresh", Value("v")));
    EXPECT_EQ(store.load(Section::LocalCache).size(), 1u);
}

namespace {

// Files of this process may not grow past `bytes` while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process; ignored, the write fails with an error the store
        // can handle.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard
        // limit again.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first, so no write can exceed it once the signal has its old effect.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldSignal_)(int) = nullptr;
};

}  // namespace

TEST(SqliteStore, FailingWritesAreLoggedOnceUntilOneSucceeds) {
    testutil::TempDir dir;
    auto file = dir.path() / "host.db";
    std::vector<std::string> log;
    host::SqliteStore store(file, [&](std::string_view e) { log.emplace_back(e); });
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(store.put(Section::AppConfig, "keep" + std::to_string(i), Value(i)));
    // Drops the line about the new database, so the counts below are of failures alone.
    log.clear();
    const Value big(std::string(64 * 1024, 'x'));
    // Each round writes new big values and removes stored keys of its own: every write needs room.
    auto fill = [&](const std::string& prefix, int firstKept) {
        std::error_code ec;
        auto wal = std::filesystem::file_size(file.string() + "-wal", ec);
        // Held at the present size of the write-ahead log, or 0 without one, so adding to the log
        // fails. The limit covers the whole process and ends when this lambda returns.
        FileSizeLimit full(ec ? 0 : wal);  // not a byte more
        int failed = 0;
        for (int i = 0; i < 20; ++i) {
            if (!store.put(Section::LocalCache, prefix + std::to_string(i), big)) ++failed;
            if (!store.erase(Section::AppConfig, "keep" + std::to_string(firstKept + i))) ++failed;
        }
        return failed;
    };
    // Each round makes 20 puts and 20 erases, so more than 20 failures means that both kinds
    // failed.
    EXPECT_GT(fill("a", 0), 20);
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_TRUE(log[0].starts_with("[WARN] host store: could not save \"a")) << log[0];
    EXPECT_NE(log[0].find("not logged again until one succeeds"), std::string::npos) << log[0];
    // A success ends the silence, so the second round may log one more line, which makes 2.
    EXPECT_TRUE(store.put(Section::LocalCache, "room again", Value("v")));
    EXPECT_GT(fill("b", 20), 20);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(store.load(Section::LocalCache).count("room again"), 1u);
}
