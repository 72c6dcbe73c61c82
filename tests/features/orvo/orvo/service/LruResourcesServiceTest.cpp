/*
 * Tests the list of recently used downloads: its order, its eviction, its saved copy and the
 * events it posts. A fake download manager derives bundle ids from URLs and finishes downloads
 * through the host's queue, so no network is needed. Downloading a URL moves it to the recent end
 * of the list, saves the list and asks the manager to load it. When a download completes, the
 * service posts the result under the URL, provided it was made with a context.
 */
#include "features/orvo/orvo/service/LruResourcesService.h"

#include "features/orvo/orvo/LobbyFixture.h"
#include "host/modules/DownloadManager.h"

using runtime::Table;
using runtime::Value;

namespace {

// Bundle ids are the URL's letters and digits; a download completes in the next frame.
struct FakeDownloads : host::DownloadManager {
    FakeDownloads(host::Host& h, host::Journal& j) : host::DownloadManager(j), host(h) {}
    std::optional<std::string> doHashResourceURL(const std::string& url) override {
        std::string id;
        for (char c : url)
            if (std::isalnum(static_cast<unsigned char>(c))) id += c;
        if (id.empty()) return std::nullopt;
        return id;
    }
    void doLoadSimpleResource(const std::string& /*bundleId*/, const std::string& url, const std::string& /*version*/,
                              const std::string& /*topic*/, const Value& owner, const runtime::FunctionRef& callback,
                              const Value& /*unused1*/, const Value& /*unused2*/, const Value& /*priority*/,
                              const Value& /*category*/) override {
        // The state is taken now, as the posted task runs later, when another state or none may be
        // current.
        auto* state = runtime::ScriptState::current();
        host.post(state, [this, state, owner, callback, url] {
            host.callBack(state, owner, callback, {Value(Table::record({{"success", true}, {"origUrl", url}}))});
        });
    }
    bool doExistsInCache(const std::string& /*bundleId*/, const std::string& /*version*/,
                         const std::string& /*topic*/) override {
        // Nothing is ever found in the cache, so each accepted download goes on to
        // loadSimpleResource.
        return false;
    }
    void doDeleteBundleAndCache(const std::string& /*bundleId*/, const std::string& /*topic*/,
                                const std::string& /*version*/) override {}
    runtime::TableRef doGetBundleDetails(const std::string&) override { return Table::make(); }
    host::Host& host;
};

struct LruServiceTest : lobbytest::LobbyFixture {
    LruServiceTest() {
        // The fake is added before the lobby is built, and the journal is cleared afterwards so
        // that the calls counted below come from the tests.
        host.addModule(std::make_shared<FakeDownloads>(host, host.journal()));
        build();
        host.journal().clear();
    }
    std::shared_ptr<orvo::LRUResourcesService> service(bool forContext = false) {
        // Without a context the service still keeps its list but has no event manager to post to.
        auto params = forContext ? Table::record({{"context", Value(context)}}) : Table::make();
        auto s = runtime::make<orvo::LRUResourcesService>(params);
        // At most 200 entries are kept, and 10 is the percentage to evict when that is exceeded:
        // 20 entries at a time.
        s->initLRU(200, 10, "BIG_PROFILE_LRU", "BIG_PROFILES");
        return s;
    }
    static std::string url(int i) { return "http://pics/" + std::to_string(i); }
    // Must match what doHashResourceURL makes of url(i).
    static std::string id(int i) { return "httppics" + std::to_string(i); }
};

}  // namespace

TEST_F(LruServiceTest, APutPastTheMaximumEvictsTheLeastRecentTenthFromTheCache) {
    auto lru = service();
    for (int i = 0; i < 200; ++i) lru->downloadResource(url(i), {}, "profilePic");
    lru->downloadResource(url(0));  // again: the most recent now, the list does not grow
    EXPECT_EQ(lru->getLruSize(), 200);
    EXPECT_EQ(count("DownloadManager", "deleteBundleAndCache"), 0u);

    // This is the 201st entry. The 20 oldest leave, and since url(0) was just renewed they are the
    // ids 1 to 20, which leaves 201 - 20 = 181. The puts so far are 200 + 1 + 1 = 202.
    lru->downloadResource(url(200));
    auto deleted = host.journal().callsOf("DownloadManager", "deleteBundleAndCache");
    ASSERT_EQ(deleted.size(), 20u);
    // Evicted entries are deleted oldest first, with the same topic and version that they were
    // loaded with.
    EXPECT_EQ(deleted.front().args, (runtime::Values{id(1), "BIG_PROFILES", "1"}));
    EXPECT_EQ(deleted.back().args[0], Value(id(20)));
    EXPECT_EQ(lru->getLruSize(), 181);
    EXPECT_TRUE(lru->existsInLru(id(0)));
    EXPECT_FALSE(lru->existsInLru(id(1)));
    // Saved after every put.
    EXPECT_EQ(count("LocalCache", "writeToLocalCache"), 202u);

    // The third and fourth arguments are the version and the topic. No priority was given, so that
    // argument is nil, while the category is passed on as it came.
    auto load = host.journal().callsOf("DownloadManager", "loadSimpleResource").front();
    EXPECT_EQ(load.args[2], Value("1"));
    EXPECT_EQ(load.args[3], Value("BIG_PROFILES"));
    EXPECT_TRUE(load.args[8].isNil());
    EXPECT_EQ(load.args[9], Value("profilePic"));
}

TEST_F(LruServiceTest, TheSavedListComesBackAtTheNextStart) {
    auto first = service();
    for (int i = 0; i < 3; ++i) first->downloadResource(url(i));
    // The first service gives up its list before the second starts, so the three entries can only
    // come from the saved copy.
    first->releaseLRU();
    EXPECT_FALSE(first->lru);

    auto next = service();
    EXPECT_EQ(next->getLruSize(), 3);
    EXPECT_TRUE(next->existsInLru(id(2)));
    next->releaseLRU();
}

TEST_F(LruServiceTest, ACompletionReachesTheContextsQueueUnderTheUrl) {
    std::vector<runtime::TableRef> seen;
    // The event id is the URL itself, so whoever wants a picture listens under its address.
    context->eventManager->addListener(url(7), orvo::Listener{{},
                                                              runtime::Function::closure([&](runtime::Args args) {
                                                                  seen.push_back(runtime::argAt(args, 0).asTable());
                                                                  return Value();
                                                              }),
                                                              {},
                                                              false});
    auto forContext = service(true);
    // This service has no context, so its completion of the same URL must not add a second record.
    auto alone = service();
    forContext->downloadResource(url(7));
    alone->downloadResource(url(7));
    // The first frame runs the completions that the fake posted; the frames after it let the
    // context's events through.
    host.frame(0);
    frames();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->get("success"), Value(true));
    EXPECT_EQ(seen[0]->get("dispatcher"), Value(forContext));
    EXPECT_EQ(seen[0]->get("payload").asTable()->get("origUrl"), Value(url(7)));
}

TEST_F(LruServiceTest, AUrlWithoutABundleIdOrAServiceWithoutAListDoesNothing) {
    auto lru = service();
    // Without a letter or digit the fake returns no id, and the service must then neither list nor
    // load the URL.
    lru->downloadResource("://");
    EXPECT_EQ(lru->getLruSize(), 0);
    EXPECT_EQ(count("DownloadManager", "loadSimpleResource"), 0u);

    lru->releaseLRU();
    // With the list released, a download is refused with an error instead of being loaded
    // untracked, and updateLRU does nothing.
    lru->downloadResource(url(1));
    lru->updateLRU("k");
    EXPECT_EQ(count("DownloadManager", "loadSimpleResource"), 0u);
    EXPECT_TRUE(printed("[ERROR] LRUResourcesService:downloadResource - no list: initLRU comes first"));
}
