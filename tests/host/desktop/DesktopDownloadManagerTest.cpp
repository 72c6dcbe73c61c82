/*
 * Drives the download cache against a loopback server and a temporary directory. A URL is hashed
 * to a bundle id, loadSimpleResource starts the transfer, and the answer reaches the callback
 * while the host runs frames. A bundle is stored under topic, id and version, and those three
 * decide whether it counts as cached. The tests cover reuse across hosts, refusals, failed and
 * interrupted transfers, shared transfers, deletion and redirects, mostly by looking at the files
 * on disk and the requests the server received.
 */
#include "host/desktop/DesktopDownloadManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Loopback.h"
#include "TempDir.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

namespace fs = std::filesystem;
using runtime::Value;

namespace {

// The topic is a folder level of the cache, so the same id under another topic is a separate copy.
const std::string kTopic = "BIG_PROFILES";

struct Downloads : ::testing::Test {
    testutil::Loopback server;
    testutil::TempDir dir;
    // Held by pointer so that a test can end the host, or put another on the same directory. dir
    // must be declared earlier, because newHost reads its path during initialization.
    std::unique_ptr<host::TestHost> host = newHost();
    std::shared_ptr<host::DesktopDownloadManager> downloads = host->module<host::DesktopDownloadManager>();
    testutil::Calls results;

    std::unique_ptr<host::TestHost> newHost() const {
        return std::make_unique<host::TestHost>(host::TestHost::Options{.dataDir = dir.path().string()});
    }
    // Starts a load of version "1" and returns its id without waiting. A URL that cannot be hashed
    // gives "none".
    std::string load(const std::string& path, const std::string& topic = kTopic) {
        std::string url = server.url(path);
        std::string id = downloads->hashResourceURL(url).value_or("none");
        downloads->loadSimpleResource(id, url, "1", topic, Value(), results.fn, {}, {}, {}, "profilePic");
        return id;
    }
    // Runs frames until n answers have come in. The count covers all answers since results was
    // last cleared, so a second load in a test waits for done(2).
    bool done(size_t n = 1) {
        return host->frameUntil([&] { return results.calls.size() >= n; });
    }
    // Every file under the cache, hidden ones included.
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        std::error_code ec;
        // With an error code a missing directory gives the end iterator instead of an exception,
        // and a failed increment ends the loop as well. A cache that was never created therefore
        // counts as empty.
        for (auto it = fs::recursive_directory_iterator(dir.path(), ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file() && it->path().filename() != host::DesktopHost::kDatabaseName)
                out.push_back(it->path());
        return out;
    }
    // Reads the served picture from the test data, so a cached file can be compared byte for byte.
    static std::string picture() { return testutil::TempDir::read(testutil::backendAnswers() / "files" / "pic.png"); }
};

}  // namespace

TEST_F(Downloads, BundleIdsAreStableAndOnlyForWebUrls) {
    // Fixed for good: the ids name files that earlier runs left in the cache.
    EXPECT_EQ(downloads->hashResourceURL("https://cdn.example/pics/1.png"),
              downloads->hashResourceURL("https://cdn.example/pics/1.png"));
    // A literal value, since comparing two results of the same run would not notice a changed
    // hash, and a changed hash would leave existing cache files unfindable.
    EXPECT_EQ(downloads->hashResourceURL("http://a/"), "102ec8e73605ecaac4532dcd7caacab3");
    EXPECT_NE(downloads->hashResourceURL("http://a/1"), downloads->hashResourceURL("http://a/2"));
    // An empty text, other schemes, plain words, a URL with no host and a relative path all give
    // no id.
    for (std::string url : {"", "file:///etc/passwd", "ftp://a/x", "not a url", "http://", "/pics/1.png"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(downloads->hashResourceURL(url));
    }
}

TEST_F(Downloads, APictureLandsInTheCacheAndASecondHostFindsIt) {
    std::string id = load("pics/avatar.png");
    // The callback must not run inside loadSimpleResource; it comes in a later frame.
    EXPECT_TRUE(results.calls.empty());
    ASSERT_TRUE(done());
    auto result = results.last();
    EXPECT_EQ(result->get("success"), Value(true));
    EXPECT_EQ(result->get("origUrl"), Value(server.url("pics/avatar.png")));
    EXPECT_EQ(result->get("targetFileName"), Value(id));
    fs::path folder = dir.path() / host::DesktopDownloadManager::kFolderName / kTopic / id / "1";
    // Appending an empty path adds the closing separator, so a caller gets the full file name by
    // adding targetFileName to path.
    EXPECT_EQ(result->get("path"), Value((folder / "").string()));
    EXPECT_EQ(testutil::TempDir::read(folder / id), picture());
    // The finished file is the only one, so the temporary file used during the transfer is gone.
    EXPECT_EQ(files(), (std::vector<fs::path>{folder / id}));
    EXPECT_TRUE(downloads->existsInCache(id, "1", kTopic));
    EXPECT_FALSE(downloads->existsInCache(id, "2", kTopic));
    EXPECT_FALSE(downloads->existsInCache(id, "1", "OTHER"));

    // The test's own pointer goes first, so it does not keep the old manager alive. The assignment
    // then builds the new host before it destroys the old one, so both share the directory for a
    // moment.
    downloads.reset();
    host = newHost();
    downloads = host->module<host::DesktopDownloadManager>();
    EXPECT_TRUE(downloads->existsInCache(id, "1", kTopic));
    // The second host made no download, so these details have to come from what the first left on
    // disk.
    auto details = downloads->getBundleDetails(id);
    EXPECT_EQ(details->get("isLoaded"), Value(true));
    EXPECT_EQ(details->get("targetFileName"), Value(id));
    EXPECT_EQ(details->get("topic"), Value(kTopic));
    EXPECT_TRUE(downloads->getBundleDetails("unknown")->empty());
    // A bundle in the cache is answered from it.
    load("pics/avatar.png");
    ASSERT_TRUE(done(2));
    EXPECT_EQ(results.last()->get("success"), Value(true));
    // One request for two loads: the second was answered without asking the server.
    EXPECT_EQ(server.backend.requests().size(), 1u);
}

TEST_F(Downloads, UnsafeUrlsAndNamesAreRefused) {
    std::string good = server.url("pics/avatar.png");
    std::string id = downloads->hashResourceURL(good).value();
    struct Case {
        std::string bundleId, url, version, topic;
    };
    // Each row spoils one part and leaves the others good. The URLs try another scheme and
    // climbing by plain dots, by percent-encoded dots in mixed case and by backslashes; then come
    // the id, the version and the topic, including an empty topic.
    const std::vector<Case> cases = {
        {id, "file:///etc/passwd", "1", kTopic},
        {id, server.url("pics/../../../etc/passwd"), "1", kTopic},
        {id, server.url("pics/%2e%2E/%2e%2e/etc/passwd"), "1", kTopic},
        {id, server.url("pics\\..\\x"), "1", kTopic},
        {"../../outside", good, "1", kTopic},
        {".hidden", good, "1", kTopic},
        {id, good, "..", kTopic},
        {id, good, "1", "a/b"},
        {id, good, "1", ""},
    };
    for (const auto& c : cases)
        downloads->loadSimpleResource(c.bundleId, c.url, c.version, c.topic, Value(), results.fn);
    // Even a refusal that is known at once is not reported inside the call; the single frame below
    // delivers it for all rows.
    EXPECT_TRUE(results.calls.empty());
    host->frame(0);
    ASSERT_EQ(results.calls.size(), cases.size());
    for (const auto& call : results.calls) EXPECT_EQ(call.back().asTable()->get("success"), Value(false));
    EXPECT_TRUE(files().empty());
    // The refusals come before any network traffic, so the server has seen nothing.
    EXPECT_TRUE(server.backend.requests().empty());
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside"));
    EXPECT_FALSE(downloads->existsInCache("../../outside", "1", kTopic));
}

TEST_F(Downloads, AFailedDownloadLeavesNoFileInPlace) {
    // No frame runs before the limit is raised again, yet this load must fail: it keeps the 16
    // bytes that were in force when it started.
    host->settings().downloadMaxBytes = 16;
    std::string big = load("pics/avatar.png");
    host->settings().downloadMaxBytes = 1024;
    std::string cut = load("pics/cut.png");
    std::string missing = load("pics/missing.png");
    ASSERT_TRUE(done(3));
    for (const auto& call : results.calls) {
        auto result = call.back().asTable();
        EXPECT_EQ(result->get("success"), Value(false));
        // A failed result still names its URL, so a caller with several loads under way can tell
        // which one failed.
        EXPECT_NE(result->get("origUrl"), Value());
    }
    for (const auto& id : {big, cut, missing}) EXPECT_FALSE(downloads->existsInCache(id, "1", kTopic));
    // Neither the file nor its temporary stays behind.
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(downloads->pending(), 0u);
}

TEST_F(Downloads, AHostThatEndsMidDownloadLeavesNoFileBehind) {
    std::string id = load("pics/slow.png");
    host->frameUntil([] { return false; }, 0.2);  // the answer takes seconds: still under way after this
    EXPECT_EQ(downloads->pending(), 1u);
    EXPECT_EQ(files().size(), 1u);  // its temporary file
    // The pointer is released before the host, otherwise it would keep the manager alive past the
    // host's end and the temporary file could remain.
    downloads.reset();
    host.reset();
    EXPECT_TRUE(files().empty());
    // Ending the host drops the waiting callback; it is not called with a failure.
    EXPECT_TRUE(results.calls.empty());
}

TEST_F(Downloads, OneTransferServesEveryoneWaitingForTheSameBundle) {
    auto& state = host->createState("bubble");
    testutil::Calls ended;
    std::string url = server.url("pics/any/shared.png");
    std::string id = downloads->hashResourceURL(url).value();
    {
        // Makes "bubble" the current state for the first request, so that its callback belongs to
        // that state.
        runtime::CurrentState current(state);
        downloads->loadSimpleResource(id, url, "1", kTopic, Value(), ended.fn);
    }
    downloads->loadSimpleResource(id, url, "1", kTopic, Value(), results.fn);
    downloads->loadSimpleResource(id, url, "1", kTopic, Value(), results.fn, {}, {}, 0);
    // The state that began the transfer ends, which silences its own callback but must not stop
    // the transfer the two later callers wait for.
    host->destroyState(state);
    // Counts the two answers in results; the first caller's would have gone to ended.
    ASSERT_TRUE(done(2));
    EXPECT_TRUE(ended.calls.empty());
    EXPECT_EQ(server.backend.requests().size(), 1u);
    // Each gets its own record.
    EXPECT_NE(results.calls[0].back().identity(), results.calls[1].back().identity());
    EXPECT_TRUE(downloads->existsInCache(id, "1", kTopic));
}

TEST_F(Downloads, DeletingABundleRemovesItsVersionAndIsFineWhenNothingIsThere) {
    std::string id = load("pics/avatar.png");
    // The id depends on the URL alone, so this second copy has the same id and differs only in
    // topic.
    load("pics/avatar.png", "OTHER");
    ASSERT_TRUE(done(2));
    downloads->deleteBundleAndCache(id, kTopic, "1");
    EXPECT_FALSE(downloads->existsInCache(id, "1", kTopic));
    // Version "1" was the only one here, so the emptied id folder is removed with it.
    EXPECT_FALSE(fs::exists(dir.path() / host::DesktopDownloadManager::kFolderName / kTopic / id));
    EXPECT_TRUE(downloads->existsInCache(id, "1", "OTHER"));
    // Details are looked up by id without a topic; with the first copy gone, the answer comes from
    // the remaining one.
    EXPECT_EQ(downloads->getBundleDetails(id)->get("topic"), Value("OTHER"));
    // A repeated delete, an id that was never cached and names made of dots must pass quietly.
    // They are journalled nonetheless: four calls in all, counting the first delete.
    downloads->deleteBundleAndCache(id, kTopic, "1");
    downloads->deleteBundleAndCache("never", kTopic, "1");
    downloads->deleteBundleAndCache("..", "..", "..");
    EXPECT_EQ(host->journal().callsOf("DownloadManager", "deleteBundleAndCache").size(), 4u);
    EXPECT_TRUE(downloads->existsInCache(id, "1", "OTHER"));
}

TEST_F(Downloads, WithoutPersistenceTheCacheGoesWithTheHost) {
    std::optional<fs::path> root;
    {
        // A host without a data directory keeps its cache in a temporary folder. The inner scope
        // ends the manager pointer first and then the host, and the check after it uses the saved
        // path.
        host::TestHost scratch;
        auto manager = scratch.module<host::DesktopDownloadManager>();
        root = manager->cacheRoot();
        ASSERT_TRUE(root);
        EXPECT_NE(root->string().find("orvo-downloads-"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(*root));
}

TEST_F(Downloads, RedirectsAreFollowedAndEveryHopIsCheckedAsTheUrlAskedFor) {
    // Each path answers with a status and a Location. The climbing targets are relative, so they
    // resolve against this redirecting server, and /dl/loop points at itself, so the load has to
    // give up at some point.
    testutil::Redirector hops({
        {"/pic", {302, server.url("pics/avatar.png")}},
        {"/dl/climb", {302, "/dl/../../etc/passwd"}},
        {"/dl/climb-encoded", {302, "%2e%2e/%2e%2e/etc/passwd"}},
        {"/dl/to-file", {302, "file:///etc/passwd"}},
        {"/dl/loop", {302, "/dl/loop"}},
    });
    struct Case {
        std::string path;
        bool success;
    };
    const std::vector<Case> cases = {
        {"/pic", true}, {"/dl/climb", false}, {"/dl/climb-encoded", false}, {"/dl/to-file", false}, {"/dl/loop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // done() counts from zero, so the answer of the previous row must be removed first.
        results.calls.clear();
        std::string url = hops.url(c.path);
        std::string id = downloads->hashResourceURL(url).value();
        downloads->loadSimpleResource(id, url, "1", kTopic, Value(), results.fn);
        ASSERT_TRUE(done());
        EXPECT_EQ(results.last()->get("success"), Value(c.success));
        EXPECT_EQ(downloads->existsInCache(id, "1", kTopic), c.success);
        if (c.success) {
            // path ends with a separator, so adding the id gives the cached file. It lies under
            // the id of the URL asked for, not of the one redirected to.
            EXPECT_EQ(testutil::TempDir::read(results.last()->get("path").asString() + id), picture());
        } else {
            EXPECT_TRUE(std::any_of(host->printed().begin(), host->printed().end(), [&](const std::string& line) {
                // The warning names the URL that was asked for, not the hop that failed.
                return line.starts_with("[WARN] DownloadManager: " + url + " failed: ");
            }));
        }
    }
    EXPECT_EQ(files().size(), 1u);
    // The climbing targets were refused before being requested, so no request line mentions them.
    for (const auto& line : hops.requests()) EXPECT_EQ(line.find("passwd"), std::string::npos) << line;
    EXPECT_EQ(server.backend.requests().size(), 1u);
}
