/*
 * Exercises the two invite collect popups, one for joined Facebook friends and one for a single
 * referral, against a desktop host with no real network. A test shows a popup with a record, the
 * pictures it asks for pile up as requests in a fake download module, and the test answers them by
 * index. What came of it is read from the scene's entities and from the host's journal of module
 * calls. The request list is not emptied when a popup closes, so in a test that shows several
 * popups the indexes run on from one to the next.
 */
#include "popups/FBInviteCollectPopup.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopRewardModules.h"
#include "host/modules/DownloadManager.h"
#include "host/scene/FrameGameScene.h"
#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;
using orvo::popups::invitesText;

// Ends in a slash because folder and file names are appended to it directly.
const std::string kApp = std::string(ORVO_TEST_DATA) + "/app/";

// Downloads that complete when and how a test says, in any order.
class FakeDownloads : public host::DownloadManager {
public:
    // What the popup asked for, recorded at the moment of asking. Nothing completes until the test
    // answers it.
    struct Request {
        std::string bundleId, url, version, topic;
        host::KeptCallback callback;  // the host lets go of it when its state ends
        Value priority;
    };
    FakeDownloads(host::Host& host, host::Journal& journal) : DownloadManager(journal), host_(host) {}
    std::optional<std::string> doHashResourceURL(const std::string& url) override {
        if (!url.starts_with("https://")) return std::nullopt;
        return "b" + std::to_string(std::hash<std::string>()(url) % 100000);
    }
    void doLoadSimpleResource(const std::string& bundleId, const std::string& url, const std::string& version,
                              const std::string& topic, const Value& owner, const runtime::FunctionRef& callback,
                              const Value&, const Value&, const Value& priority, const Value&) override {
        // The values are listed in the order of the fields of Request, and four of them are plain
        // strings, so a swapped pair would still compile. The callback is kept through the host
        // together with its owner, which lets a test answer after the popup has gone.
        requests.push_back({bundleId, url, version, topic, host_.keepCurrent(owner, callback), priority});
    }
    // Says that nothing is cached, whatever is asked, so no test depends on pictures that an
    // earlier one fetched.
    bool doExistsInCache(const std::string&, const std::string&, const std::string&) override { return false; }
    void doDeleteBundleAndCache(const std::string&, const std::string&, const std::string&) override {}
    TableRef doGetBundleDetails(const std::string&) override { return Table::make(); }

    // The i-th request succeeds with a file of the test's app folder, or fails, or succeeds without its file.
    void succeed(size_t i, const std::string& file) { answer(i, true, "pics/", file); }
    void fail(size_t i) { answer(i, false, {}, {}); }
    void succeedWithoutFile(size_t i) { answer(i, true, {}, {}); }

    std::vector<Request> requests;

private:
    // Calls the popup back with a record of the outcome. "success" and "origUrl" are filled in
    // every time, the two file fields only when a file name is given: succeed(2, "cyd.png") yields
    // kApp + "pics/" as "path" and "cyd.png" as "targetFileName". An index that was not requested
    // throws from at() instead of reading past the end.
    void answer(size_t i, bool success, const std::string& folder, const std::string& file) {
        auto record = Table::record({{"success", success}, {"origUrl", requests.at(i).url}});
        if (!file.empty()) {
            record->set("path", kApp + folder);
            record->set("targetFileName", file);
        }
        const auto& callback = requests.at(i).callback;
        host_.callBack(callback, {Value(record)});
    }
    host::Host& host_;
};

struct InvitePopupsTest : PopupFixture {
    // The base fixture is constructed before this member, so the host and its journal already
    // exist here. The pointer is shared with the host, which calls the same object that the test
    // answers through.
    std::shared_ptr<FakeDownloads> downloads = std::make_shared<FakeDownloads>(host, host.journal());
    InvitePopupsTest() {
        host.addModule(downloads);
        scenes->setAssetRoot(kApp);
    }
    // Without a URL the "picUrl" field is left out altogether, not set to an empty text.
    static Value friendRecord(const char* name, const char* url = nullptr) {
        auto r = Table::record({{"firstName", name}});
        if (url) r->set("picUrl", url);
        return Value(r);
    }
    // The number of invites is given apart from the friends, so the count text and the pictures
    // can be tested independently. The cheque id is a number here, though the popup hands it on as
    // text.
    static TableRef fbRecord(std::initializer_list<Value> friends, Value invites = 2) {
        return Table::record({{"amount", 5000},
                              {"chequeId", 31},
                              {"numOfInvites", invites},
                              {"compensateList", Value(Table::array(friends))}});
    }
    // What each placed picture shows: marker, entity id, picture file (its name alone) and name text.
    struct Shown {
        std::string marker, id, picture;
        Value name;
        bool operator==(const Shown&) const = default;
    };
    // Reads the markers of one group in order: placed(2) looks at "m_player2_1" and "m_player2_2".
    // A marker that is missing or holds no "m_pic" is passed over, so an empty result means that
    // this group shows no pictures.
    std::vector<Shown> placed(size_t group) const {
        std::vector<Shown> out;
        for (size_t i = 1; i <= group; ++i) {
            std::string marker = "m_player" + std::to_string(group) + "_" + std::to_string(i);
            auto m = scene()->get(marker);
            auto pic = m ? m->get("m_pic") : nullptr;
            if (!pic) continue;
            // The compared id is that of the picture's parent entity, such as "somePic1", not of
            // the picture itself.
            auto parent = scene()->get(pic->parentId());
            // Keeps what follows the last slash. With no slash, rfind gives npos, adding 1 wraps
            // to 0, and the whole text is kept.
            std::string file = runtime::toText(pic->getPicture());
            out.push_back(
                {marker, runtime::toText(parent->id()), file.substr(file.rfind('/') + 1), m->get("m_txt")->getText()});
        }
        return out;
    }
    // One entry for each accepted cheque, in order of the calls: argument 0 is the cheque id,
    // argument 1 the table describing the fly-out.
    std::vector<runtime::Values> cheques() const {
        std::vector<runtime::Values> out;
        for (const auto& c : host.journal().callsOf("GrantCollector", "acceptCheque")) out.push_back(c.args);
        return out;
    }
};

TEST_F(InvitePopupsTest, TheCountTextSaysPlayerOrPlayers) {
    struct Case {
        Value n;
        const char* text;
    };
    // A number given as text counts as that number. Nil and text that is no number both count as
    // 0, and 0 takes the singular just as 1 does.
    for (const Case& c :
         {Case{1, "FOR 1 PLAYER JOINING FROM YOUR INVITES!"}, Case{"3", "FOR 3 PLAYERS JOINING FROM YOUR INVITES!"},
          Case{{}, "FOR 0 PLAYER JOINING FROM YOUR INVITES!"}, Case{"many", "FOR 0 PLAYER JOINING FROM YOUR INVITES!"}})
        EXPECT_EQ(invitesText(c.n), c.text) << runtime::toText(c.n);
    show("FBInviteCollectPopup", fbRecord({}, "3"));
    EXPECT_EQ(scene()->get("txtPlayer")->getText(), Value("FOR 3 PLAYERS JOINING FROM YOUR INVITES!"));
    EXPECT_EQ(scene()->get("chipsText")->getText(), Value("5,000"));
}

// Pictures are placed once every request has been answered, into the group whose size is the
// number of successes. Within it they stand in order of completion, not of the friends' list, so
// Cyd comes before Ann. Dan and Eve are not downloaded for, even after Bob's picture fails.
TEST_F(InvitePopupsTest, AsManyPicturesAsTheSceneHasGroupsForAndAFailureMovesTheRestToTheSmallerGroup) {
    show("FBInviteCollectPopup", fbRecord({friendRecord("Ann", "https://p/ann"), friendRecord("Bob", "https://p/bob"),
                                           friendRecord("Cyd", "https://p/cyd"), friendRecord("Dan", "https://p/dan"),
                                           friendRecord("Eve", "https://p/eve")}));
    ASSERT_EQ(downloads->requests.size(), 3u);  // the scene has groups for 1 to 3
    for (const auto& r : downloads->requests) {
        EXPECT_EQ(r.topic, "FBInviteCollectPopup");
        EXPECT_EQ(r.version, "1");
        EXPECT_EQ(r.priority, Value(0));
    }
    // Out of order: Cyd first, then Bob's fails, then Ann.
    downloads->succeed(2, "cyd.png");
    // Two requests are still open, so the size of the group is not yet known.
    EXPECT_TRUE(placed(2).empty());
    downloads->fail(1);
    EXPECT_TRUE(placed(2).empty());
    downloads->succeed(0, "ann.png");
    EXPECT_EQ(placed(2), (std::vector<Shown>{{"m_player2_1", "somePic1", "cyd.png", "Cyd"},
                                             {"m_player2_2", "somePic2", "ann.png", "Ann"}}));
    // The other groups stay without pictures: one popup fills one group.
    EXPECT_TRUE(placed(3).empty());
    EXPECT_TRUE(placed(1).empty());
}

TEST_F(InvitePopupsTest, FriendsWithoutPicturesAreSkippedAndDuplicateUrlsAreTwoDownloads) {
    show("FBInviteCollectPopup", fbRecord({friendRecord("Ann"), friendRecord("Bob", "https://p/bob")}));
    // Ann has no URL, so request 0 is Bob's, and his single success selects the group of one.
    ASSERT_EQ(downloads->requests.size(), 1u);
    downloads->succeed(0, "bob.png");
    EXPECT_EQ(placed(1), (std::vector<Shown>{{"m_player1_1", "somePic1", "bob.png", "Bob"}}));
    ASSERT_TRUE(press("collectBtn"));

    // Two friends behind one URL: each request completes, both pictures show, named after the first friend.
    show("FBInviteCollectPopup",
         fbRecord({friendRecord("Ann", "https://p/same"), friendRecord("Bob", "https://p/same")}));
    // Request 0 belongs to the popup collected above, so the two friends here have indexes 1 and
    // 2.
    ASSERT_EQ(downloads->requests.size(), 3u);
    EXPECT_EQ(downloads->requests[1].bundleId, downloads->requests[2].bundleId);
    downloads->succeed(1, "ann.png");
    downloads->succeed(2, "ann.png");
    EXPECT_EQ(placed(2), (std::vector<Shown>{{"m_player2_1", "somePic1", "ann.png", "Ann"},
                                             {"m_player2_2", "somePic2", "ann.png", "Ann"}}));
}

// An answer that says success but names no file is treated like a failure. Of two friends one
// usable picture remains, and it goes to the group of one, not to a half-filled group of two.
TEST_F(InvitePopupsTest, ASuccessWithoutItsFileCountsAsFailedAndAllFailedStillCollects) {
    show("FBInviteCollectPopup",
         fbRecord({friendRecord("Ann", "https://p/ann"), friendRecord("Bob", "https://p/bob")}));
    downloads->succeedWithoutFile(0);
    downloads->succeed(1, "bob.png");
    EXPECT_EQ(placed(1), (std::vector<Shown>{{"m_player1_1", "somePic1", "bob.png", "Bob"}}));
    ASSERT_TRUE(press("collectBtn"));

    show("FBInviteCollectPopup", fbRecord({friendRecord("Ann", "https://p/ann"), friendRecord("Bob", "not a url")}));
    ASSERT_EQ(downloads->requests.size(), 3u);  // the unusable URL starts nothing
    // Requests 0 and 1 came from the first popup, so index 2 is Ann's.
    downloads->fail(2);
    EXPECT_TRUE(placed(1).empty());
    ASSERT_TRUE(press("collectBtn"));
    // Collected with the fly-out from the popup rectangle's centre (the scene has no "dobbersStart").
    ASSERT_EQ(cheques().size(), 2u);
    EXPECT_EQ(cheques()[1].at(0), Value("31"));
    auto fly = cheques()[1].at(1).asTable();
    auto start = fly->get("startingPoint").asTable();
    EXPECT_EQ(start->get("x"), Value(400));
    EXPECT_EQ(start->get("y"), Value(250));
    EXPECT_EQ(fly->get("scale"), Value(1));
    EXPECT_EQ(count("Scene", "playSound"), 2u * 3u);  // bg, bg_loop and collect, each time
    EXPECT_FALSE(popups->isPopupShown());
}

// Closes the popup while its download is still open, then answers it. The weak pointer does not
// keep the popup alive, so its expiry shows that the waiting callback does not hold it either.
TEST_F(InvitePopupsTest, ALateDownloadIsIgnoredAndThePopupIsGone) {
    show("FBInviteCollectPopup", fbRecord({friendRecord("Ann", "https://p/ann")}));
    std::weak_ptr<runtime::Object> popup = popups->shownState()->global("_module").asObject();
    ASSERT_TRUE(press("collectBtn"));
    host.frame(1.0 / 60);
    EXPECT_TRUE(popup.expired());
    // Cleared so that the count below covers what the late answer causes and not what opening the
    // popup did.
    host.journal().clear();
    downloads->succeed(0, "ann.png");
    EXPECT_EQ(count("Scene", "createEntity"), 0u);
}

// Two roads lead to the same error line: a record whose "compensateList" is nil, and a scene
// without the picture markers.
TEST_F(InvitePopupsTest, NoPictureHoldersOrNoListIsTheErrorLineAndNoDownloads) {
    auto record = fbRecord({});
    record->set("compensateList", Value());
    record->set("chequeId", Value());
    show("FBInviteCollectPopup", record);
    EXPECT_TRUE(printed("[ERROR] FBInviteCollectPopup - couldn't find pic holders"));
    EXPECT_TRUE(downloads->requests.empty());
    // Without a cheque id nothing is accepted, the error is said and the popup closes.
    ASSERT_TRUE(press("collectBtn"));
    EXPECT_TRUE(cheques().empty());
    EXPECT_TRUE(printed("[ERROR] FBInviteCollectPopup - no chequeId to collect"));
    EXPECT_FALSE(popups->isPopupShown());

    // Without this the line printed by the first popup would satisfy the check below.
    host.clearPrinted();
    // The friend does have a usable URL, and still nothing is requested, because this scene has no
    // place for the picture.
    show("FBInviteCollectPopup", fbRecord({friendRecord("Ann", "https://p/ann")}), "InviteCollectPopup.json");
    EXPECT_TRUE(printed("[ERROR] FBInviteCollectPopup - couldn't find pic holders"));
    EXPECT_TRUE(downloads->requests.empty());
}

struct ReferralTest : InvitePopupsTest {
    // The given fields are set after the defaults, so a test can also replace "amount" or
    // "chequeId".
    static TableRef referral(std::initializer_list<std::pair<const char*, Value>> fields) {
        auto r = Table::record({{"amount", 250}, {"chequeId", "ref-9"}});
        for (const auto& [k, v] : fields) r->set(k, v);
        return r;
    }
    // Nil when the placeholder holds no picture. The placeholder itself must be in the scene.
    Value shownPicture() const {
        auto pic = scene()->get("player_ph")->get("m_pic");
        return pic ? pic->getPicture() : Value();
    }
    Value shownName() const { return scene()->get("player_ph")->get("m_txt")->getText(); }
};

// The first name appears in upper case when a last name comes with it: "dana" and "Ko" show
// "DANA", while "eli" alone shows an empty text. A gender other than "F" or "M" places no picture.
TEST_F(ReferralTest, TheDefaultPictureByGenderAndTheNameOnlyWithBothNames) {
    struct Case {
        const char* title;
        TableRef record;
        Value picture;
        Value name;
    };
    const Case cases[] = {
        {"female, both names", referral({{"gender", "F"}, {"referralFirstName", "dana"}, {"referralLastName", "Ko"}}),
         kApp + "anonImages/female.jpg", "DANA"},
        {"male, first name only", referral({{"gender", "M"}, {"referralFirstName", "eli"}}),
         kApp + "anonImages/male.jpg", ""},
        {"another gender", referral({{"gender", "X"}}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        show("InviteCollectPopup", c.record);
        // A nil picture marks the case in which nothing is placed, so there is no name to compare
        // either.
        if (c.picture.isNil()) {
            EXPECT_FALSE(scene()->get("player_ph")->get("m_pic"));
        } else {
            EXPECT_EQ(shownPicture(), c.picture);
            EXPECT_EQ(shownName(), c.name);
        }
        EXPECT_EQ(count("Scene", "playSound"), 0u);
        ASSERT_TRUE(press("xBtn"));  // the close button collects too
    }
    // One cheque for each of the three cases above, since the journal is not cleared between them.
    EXPECT_EQ(count("GrantCollector", "acceptCheque"), 3u);
    show("InviteCollectPopup", referral({}));
    EXPECT_TRUE(printed("InviteCollectPopup:showDefaultPic - Doesn't have the gender. not showing pic"));
    EXPECT_EQ(scene()->get("amount")->getText(), Value("250"));
}

TEST_F(ReferralTest, TheDownloadedPictureOrTheDefaultWhenItFails) {
    // This module has to be in the host before the popup opens. Its download ends up in the fake
    // with the topic "SAS", while the journal records the call made to the module.
    auto sas = std::make_shared<host::DesktopSAS>(host, host.journal());
    host.addModule(sas);
    show("InviteCollectPopup", referral({{"gender", "F"}, {"profilePic", "https://p/ref"}}));
    ASSERT_EQ(downloads->requests.size(), 1u);
    EXPECT_EQ(downloads->requests[0].topic, "SAS");
    auto calls = host.journal().callsOf("SAS", "download");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(5), Value(2));
    downloads->succeed(0, "cyd.png");
    EXPECT_EQ(shownPicture(), Value(kApp + "pics/cyd.png"));
    ASSERT_TRUE(press("ok"));
    auto accepted = host.journal().callsOf("GrantCollector", "acceptCheque");
    ASSERT_EQ(accepted.size(), 1u);
    auto fly = accepted[0].args.at(1).asTable();
    EXPECT_EQ(fly->get("scale"), Value(0.75));  // from the scene's "dobbersStart"

    show("InviteCollectPopup", referral({{"gender", "M"}, {"profilePic", "https://p/ref2"}}));
    // The first popup took request 0. The failure puts the picture for the gender "M" in place of
    // the download.
    downloads->fail(1);
    EXPECT_EQ(shownPicture(), Value(kApp + "anonImages/male.jpg"));
}

}  // namespace
