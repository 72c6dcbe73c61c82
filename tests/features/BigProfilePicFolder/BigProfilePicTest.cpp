/*
 * Checks the prefetcher of large profile pictures: events name users, their picture addresses come
 * from the venue's room data, and each download also marks its bundle id as most recent in a saved
 * list. Downloads run against an embedded server and a temporary folder, so the tests can look at
 * requested URLs, at files on disk and at the list itself. Construction through start() comes
 * first, because it empties the journal the later counts read. Some tests open a second host on
 * the same folder to see what survives a run.
 */
#include "features/BigProfilePicFolder/BigProfilePic.h"

#include <filesystem>

#include "features/VenueFixture.h"
#include "features/orvo/orvo/service/LruResourcesService.h"
#include "host/desktop/DesktopDownloadManager.h"
#include "host/desktop/DesktopLocalCache.h"
#include "host/desktop/Loopback.h"
#include "host/desktop/TempDir.h"
#include "host/modules/LRU.h"

using runtime::Table;
using runtime::Value;

namespace fs = std::filesystem;

namespace {

using Prefetcher = orvo::BigProfilePic;

// The pictures come from the embedded back-end; the cache and the saved list live in a folder of the test's.
struct Places {
    // The struct is listed as the first base of the fixture, so the folder exists when options()
    // reads its path to build the host, and it is removed only after the host is gone.
    testutil::TempDir dir;
    testutil::Loopback server;
};

struct Prefetch : Places, venuetest::VenueFixture {
    Prefetch() : venuetest::VenueFixture(options()) {
        pics = server.url("");
        // Picture addresses of the "pics" base now lead to the embedded server.
        host.settings().baseUrls["pics"] = pics;
        host.journal().setEnabled(true);
    }
    ~Prefetch() override {
        // Tests that destroy the prefetcher themselves also reset the pointer, so it is not
        // destroyed twice.
        if (pic) pic->destroy();
    }
    host::TestHost::Options options() {
        auto o = testutil::developBuild();
        o.dataDir = dir.path().string();
        return o;
    }
    std::shared_ptr<Prefetcher> start() {
        pic = runtime::make<Prefetcher>(Table::record({{"scriptName", "BigProfilePic"}}));
        // Calls made during construction, such as loading the saved list, do not count in the
        // tests.
        host.journal().clear();
        return pic;
    }
    // The URLs asked for, in order.
    std::vector<std::string> downloaded() const {
        std::vector<std::string> out;
        for (const auto& a : args("DownloadManager", "loadSimpleResource")) out.push_back(runtime::toText(a[1]));
        return out;
    }
    std::string url(const std::string& user) const { return pics + "pics/any/" + user + ".png"; }
    std::string bundle(const std::string& url) {
        // Dereferences the result without a check, so it is meant for addresses that have a bundle
        // id; a "mailto:" or "file:" address has none.
        return *host.module<host::DesktopDownloadManager>()->hashResourceURL(url);
    }
    bool settled() {
        // Runs frames until no download is pending; the result is asserted, so an unfinished
        // download fails the test instead of confusing later checks.
        return host.frameUntil([&] { return host.module<host::DesktopDownloadManager>()->pending() == 0; });
    }

    std::shared_ptr<Prefetcher> pic;
};

// A later run of the app: another host on the same data folder.
struct NextRun {
    // Members are built in the order host, state, guard. While the object lives its state is the
    // current one, so a prefetcher made in that scope belongs to the new host.
    explicit NextRun(const testutil::TempDir& dir)
        : host({.withPlatformAppData = true, .dataDir = dir.path().string()}),
          state(host.createState("next")),
          guard(state) {
        orvo::registerUtil(state);
        state.require("globals");
    }
    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
};

}  // namespace

TEST_F(Prefetch, TheAvatarSetFetchesTheLocalPlayersPictureOnce) {
    start();
    dispatch("CVindelAvatarHandler_avatar_set_event");
    dispatch("CVindelAvatarHandler_avatar_set_event");
    // Two events, one download: the second finds the local player's picture already asked for.
    EXPECT_EQ(downloaded(), std::vector<std::string>{url("100001")});
    auto load = args("DownloadManager", "loadSimpleResource")[0];
    // The bundle id comes first and the address second. The "1" and "BIG_PROFILES" that follow
    // reappear in the delete call and in the folder names of the tests below.
    EXPECT_EQ(load[0], Value(bundle(url("100001"))));
    EXPECT_EQ(load[2], Value("1"));
    EXPECT_EQ(load[3], Value("BIG_PROFILES"));
    EXPECT_TRUE(load[8].isNil());
    EXPECT_EQ(load[9], Value("profilePic"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pic->service->existsInCache(url("100001")));
}

TEST_F(Prefetch, AMachineFetchesTheGroupButTheLocalPlayerOnceKnown) {
    start();
    dispatch("EVENT_GAME_DISPLAYED");  // before the avatar is set, the local player is one of the group
    EXPECT_EQ(downloaded(), (std::vector<std::string>{url("100001"), url("200"), url("400")}));
    EXPECT_TRUE(printed("Error downloading pic. userData bigPicUrl is nil"));  // "500"
    dispatch("CVindelAvatarHandler_avatar_set_event");
    host.journal().clear();
    dispatch("EVENT_GAME_DISPLAYED");
    // The same event again, now without "100001": setting the avatar is what tells the prefetcher
    // who the local player is.
    EXPECT_EQ(downloaded(), (std::vector<std::string>{url("200"), url("400")}));

    // Without a room there is no group to go through, which is reported rather than raised as an
    // error.
    host.settings().venueRoom = "";
    dispatch("EVENT_GAME_DISPLAYED");
    EXPECT_TRUE(printed("active group returned nil"));
}

TEST_F(Prefetch, AJoiningPlayerIsFetchedOnlyFromTheGroupWhileSeated) {
    start();
    dispatch("CVindelAvatarHandler_avatar_set_event");
    host.journal().clear();
    // Each later row differs from the first in one respect, so a failure points at the condition
    // that broke.
    struct Case {
        const char* name;
        const char* type;
        const char* user;
        bool seated;
        bool fetched;
    } cases[] = {
        {"a group member", "userJoined", "200", true, true},
        {"the local player", "userJoined", "100001", true, false},
        {"outside the group", "userJoined", "300", true, false},
        {"not seated", "userJoined", "200", false, false},
        {"another type", "avatarClicked", "200", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same user is tried in several rows, so each count has to start from an empty
        // journal.
        host.journal().clear();
        // An empty machine name stands for a player who is not seated.
        host.settings().lobby.currentMachine = c.seated ? "machine" : "";
        dispatch("USER_PROFILE_EVENT", Table::record({{"type", c.type}, {"userId", c.user}}));
        EXPECT_EQ(downloaded().size(), c.fetched ? 1u : 0u);
    }
}

TEST_F(Prefetch, AskedByEventItFetchesAnyKnownUser) {
    start();
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "300"}}));
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT");
    // User "300", refused as a joiner outside the group, is fetched on request. The second event
    // has no payload and adds nothing.
    EXPECT_EQ(downloaded(), std::vector<std::string>{url("300")});
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "nobody"}}));
    EXPECT_TRUE(printed("Error downloading pic. getting data for userId returned nil"));
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "600"}}));  // "mailto:": no bundle id
    EXPECT_EQ(downloaded().size(), 1u);
    // The list still holds "300" alone, so neither the unknown user nor the address without a
    // bundle id took a slot.
    EXPECT_EQ(pic->service->getLruSize(), 1);
}

TEST_F(Prefetch, ThePastTheMaximumPutEvictsTheLeastRecentTenthFromTheCache) {
    // A room of 201 players; their pictures lie on a port nothing listens on.
    std::string users;
    // The list is updated when a picture is asked for, not when it arrives, so addresses that
    // cannot answer are enough for counting.
    std::string base = "http://127.0.0.1:" + std::to_string(testutil::closedPort()) + "/p/";
    for (int i = 1; i <= 201; ++i)
        users += std::string(i > 1 ? "," : "") + R"({"id": ")" + std::to_string(i) + R"(", "bigPicUrl": ")" + base +
                 std::to_string(i) + R"("})";
    host.settings().venueRoom = dir.write("room.json", R"({"users": [)" + users + "]}").string();
    start();
    for (int i = 1; i <= 200; ++i)
        dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", std::to_string(i)}}));
    // Moves "1" from the least recent place to the most recent, which leaves the order 2, 3, ...
    // 200, 1.
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "1"}}));  // the most recent again
    // 200 entries fit, and asking for a known one again adds none.
    EXPECT_EQ(count("DownloadManager", "deleteBundleAndCache"), 0u);
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "201"}}));
    auto deleted = args("DownloadManager", "deleteBundleAndCache");
    // The 201st entry evicts a tenth of 200, so 20 entries from the old end go: 2 to 21. That
    // leaves 201 - 20 = 181.
    ASSERT_EQ(deleted.size(), 20u);
    EXPECT_EQ(deleted[0], (runtime::Values{bundle(base + "2"), "BIG_PROFILES", "1"}));
    EXPECT_EQ(deleted[19][0], Value(bundle(base + "21")));
    EXPECT_TRUE(pic->service->existsInLru(bundle(base + "1")));
    EXPECT_FALSE(pic->service->existsInLru(bundle(base + "2")));
    EXPECT_EQ(pic->service->getLruSize(), 181);
    auto saved = host.module<host::DesktopLocalCache>()->readFromLocalCache("BIG_PROFILE_LRU");
    ASSERT_TRUE(saved);
    // The copy in the local cache already equals the list in memory, with no destroy needed to
    // save it.
    EXPECT_EQ(*saved, pic->service->lru->toString());
}

TEST_F(Prefetch, TheListComesBackWithTheReopenedLocalCacheAndABadOneStartsEmpty) {
    start();
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "200"}}));
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "300"}}));
    ASSERT_TRUE(settled());
    // The first instance is ended before another host opens the same folder, so the next run sees
    // a finished list.
    pic->destroy();
    pic.reset();
    {
        NextRun next(dir);
        auto again = runtime::make<Prefetcher>(Table::record({{"scriptName", "BigProfilePic"}}));
        EXPECT_EQ(again->service->getLruSize(), 2);
        EXPECT_TRUE(again->service->existsInLru(bundle(url("300"))));
        // The files are found again as well, not just the list entries.
        EXPECT_TRUE(again->service->existsInCache(url("200")));
        // These bytes do not form a list, which sets up the next run.
        next.host.module<host::DesktopLocalCache>()->writeToLocalCache("BIG_PROFILE_LRU", "\x01not a list\xff");
        again->destroy();
    }
    NextRun last(dir);
    auto fresh = runtime::make<Prefetcher>(Table::record({{"scriptName", "BigProfilePic"}}));
    EXPECT_EQ(fresh->service->getLruSize(), 0);
    // The empty list has to be usable, not merely present: a new key is accepted.
    fresh->service->updateLRU("k");
    EXPECT_EQ(fresh->service->getLruSize(), 1);
    fresh->destroy();
}

TEST_F(Prefetch, HostileUserRecordsDownloadNothingOutsideTheCache) {
    // Twice the limit of 1024 bytes set below, so the picture of "d" is refused for its size.
    std::string big(2048, 'x');
    host::EmbeddedBackend::Answer answer;
    answer.path = "/big.png";
    answer.body = big;
    answer.contentType = "image/png";
    server.backend.addAnswer(answer);
    host.settings().downloadMaxBytes = 1024;
    // One kind of bad record per user: "a" is a file address, "b" climbs out of its path on a port
    // that gives no picture, "c" hides a path in its query, "d" is too large and "e" is a number.
    // The addresses of "b", "c" and "d" have bundle ids, which gives the three downloads and three
    // list entries counted below.
    std::string room = R"({"users": [
        {"id": "a", "bigPicUrl": "file:///etc/passwd"},
        {"id": "b", "bigPicUrl": "http://127.0.0.1:1/../../../../tmp/evil"},
        {"id": "c", "bigPicUrl": ")" +
                       server.url("pics/any/x.png?file=../../escape.png") + R"("},
        {"id": "d", "bigPicUrl": ")" +
                       server.url("big.png") + R"("},
        {"id": "e", "bigPicUrl": 42}]})";
    host.settings().venueRoom = dir.write("room.json", room).string();
    start();
    for (const char* user : {"a", "b", "c", "d", "e"})
        dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", user}}));
    ASSERT_TRUE(settled());
    // No bundle id for a file URL: not even a slot in the list.
    EXPECT_EQ(pic->service->getLruSize(), 3);
    EXPECT_EQ(downloaded().size(), 3u);
    EXPECT_TRUE(printed("[ERROR] BigProfilePic:downloadPic - bigPicUrl is no text\t42"));
    EXPECT_TRUE(printed("[WARN] DownloadManager: " + server.url("big.png") + " failed: Maximum file size exceeded"));

    // Only the picture of "c" arrived, named after its bundle id alone.
    std::vector<fs::path> files;
    // Walks the whole data folder but keeps only files under downloads, because the list and other
    // saved data lie there too.
    for (const auto& f : fs::recursive_directory_iterator(dir.path()))
        if (f.is_regular_file() && f.path().string().find("/downloads/") != std::string::npos)
            files.push_back(fs::relative(f.path(), dir.path() / "downloads"));
    std::string id = bundle(server.url("pics/any/x.png?file=../../escape.png"));
    // The query's "../../escape.png" leaves no trace in the path, which consists of the fixed
    // names and the id.
    EXPECT_EQ(files, std::vector<fs::path>{fs::path("BIG_PROFILES") / id / "1" / id});
    EXPECT_FALSE(pic->service->existsInCache(server.url("big.png")));
}

TEST_F(Prefetch, DestroyedItHearsNothingAndIsGone) {
    start();
    // A separate pointer to the service, to look at it after its owner has gone.
    auto service = pic->service;
    std::weak_ptr<Prefetcher> gone = pic;
    pic->destroy();
    pic.reset();
    // The weak pointer expires only if nothing else owns the prefetcher, so a handler that still
    // held it would show here.
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(service->lru);
    for (const char* id : {"CVindelAvatarHandler_avatar_set_event", "EVENT_GAME_DISPLAYED", "USER_PROFILE_EVENT",
                           "BIG_PROFILE_DOWNLOAD_PIC_EVENT"})
        EXPECT_EQ(host.module<host::Events>()->listenerCount(id), 0u) << id;
    // With the listeners gone, a request that would normally fetch "200" asks for nothing.
    dispatch("BIG_PROFILE_DOWNLOAD_PIC_EVENT", Table::record({{"userId", "200"}}));
    EXPECT_EQ(count("DownloadManager", "loadSimpleResource"), 0u);
}
