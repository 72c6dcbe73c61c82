/*
 * Drives the profile bubble of a venue through events, touches and frames, and checks what it
 * shows, plays and reports. The fixture creates the component, gives its scene load a frame to
 * finish and then seats the player, after which a bubble can be opened by an event or by a tap on
 * an avatar. The helpers read the shown bubble from currUP and the sounds, reports and pictures
 * from the host's journal, so tests clear the journal just before the calls they count. Timers and
 * closing animations move only when a test runs frames.
 */
#include "features/TmpUserProfileFolder/TmpUserProfile.h"

#include <cmath>

#include "features/VenueFixture.h"
#include "host/modules/DownloadManager.h"
#include "host/modules/Entity.h"
#include "host/scene/FrameGameScene.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

using Profile = orvo::TmpUserProfile;

struct Bubble : venuetest::VenueFixture {
    // Sounds, reports and picture calls are all read back from the journal, so it has to be
    // recording before the component is created.
    Bubble() { host.journal().setEnabled(true); }
    ~Bubble() override {
        // This body runs before the base fixture takes the host down, so the component still has
        // its host while it lets go. Tests that destroy it themselves also reset the pointer,
        // which keeps this from being a second call.
        if (profile) profile->destroy();
    }

    // The component loaded and, unless told otherwise, the player seated at a machine.
    void start(bool seated = true) {
        profile = runtime::make<Profile>(
            Table::record({{"assetUrl", std::string(ORVO_TEST_DATA) + "/scenes/venue/"}, {"scriptName", "x"}}));
        // The load is answered in a frame, not in the constructor. The seating event has to come
        // after it, and the clearing after both, so that tests see only what they cause
        // themselves.
        host.frame(0);
        if (seated) dispatch("EVENT_GAME_DISPLAYED");
        host.journal().clear();
        host.clearPrinted();
    }
    void open(const std::string& userId, const std::string& type = "userJoined") {
        dispatch("USER_PROFILE_EVENT", Table::record({{"type", type}, {"userId", userId}}));
    }
    std::string state() const {
        // An entity whose state is not a string also reads as "none", just like a missing entity.
        Value s = profile->currUP.entity ? profile->currUP.entity->getState() : Value();
        return s.isString() ? s.asString() : "none";
    }
    // The id is read even when there is no entity, so a caller that may have no bubble looks at
    // currUP.entity first.
    std::string shownUser() const { return runtime::toText(profile->currUP.userId); }
    std::string text(const char* child) const {
        auto c = profile->currUP.entity ? profile->currUP.entity->get(child) : nullptr;
        return c ? runtime::toText(c->getText()) : "missing";
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        // Names come out in call order, so comparing the whole vector checks order and number as
        // well as the names.
        for (const auto& a : args("Scene", "playSound")) out.push_back(runtime::toText(a[1]));
        return out;
    }
    std::vector<std::string> clickFroms() const {
        std::vector<std::string> out;
        for (const auto& a : args("Analytics", "reportAnalytics"))
            out.push_back(runtime::toText(a[3].asTable()->get("clickFrom")));
        return out;
    }
    std::shared_ptr<host::FrameGameScene> scenes() { return host.module<host::FrameGameScene>(); }

    std::shared_ptr<Profile> profile;
};

}  // namespace

TEST_F(Bubble, LoadsItsSceneForTheScreenAndPutsItOnThePopupLayer) {
    host.settings().screenWidth = 2436;
    host.settings().screenHeight = 1125;
    start(false);
    // At a height of 640 the screen is 2436 * 640 / 1125 = 1385.8 wide, cut to 1385. Divided by
    // the 1136 of the target resolution this gives a scale of about 1.219, which moves an x of 300
    // to about 365.8 below.
    EXPECT_DOUBLE_EQ(profile->scaleX, 1385.0 / 1136);
    ASSERT_TRUE(profile->scene);
    EXPECT_TRUE(scenes()->isOnManager(profile->scene));

    // Not seated yet: nothing opens.
    open("100001");
    EXPECT_EQ(state(), "none");
    dispatch("EVENT_GAME_DISPLAYED");
    open("100001");
    EXPECT_EQ(state(), "medOpen");
    // The avatar's x is scaled to the wider scene, y is not.
    EXPECT_DOUBLE_EQ(profile->currUP.entity->x(), 300 * 1385.0 / 1136);
    EXPECT_DOUBLE_EQ(profile->currUP.entity->y(), 360);
}

TEST_F(Bubble, TheLoadAsksForTheTargetResolutionUnderItsIds) {
    profile = runtime::make<Profile>(Table::record({{"assetUrl", "/assets/"}}));
    auto loads = args("GameScene", "createFromFileAsync");
    ASSERT_EQ(loads.size(), 1u);
    auto& a = loads[0];
    EXPECT_EQ(a[0], Value("userProfile.scene"));
    EXPECT_EQ(a[1], Value("/assets/"));
    EXPECT_EQ(a[4], Value("TmpUserProfilescene"));
    EXPECT_EQ(a[5], Value(false));
    EXPECT_EQ(a[6], Value(false));
    EXPECT_EQ(a[7], Value("TmpUserProfile"));
    EXPECT_EQ(a[8], Value("1136_640"));
    // The failure is reported only once a frame has run, so the recorded arguments can be checked
    // before it.
    host.frame(0);
    EXPECT_TRUE(printed("TmpUserProfile scene loading failed!!"));
    // Inert: nothing is listened to.
    EXPECT_EQ(host.module<host::Events>()->listenerCount("EVENT_GAME_DISPLAYED"), 0u);
}

// Each row starts a new component, brings up no bubble, a medium one or a big one for "200", and
// sends a single touch. The rows at x 700 and 700.5 fix the edge: 700 still belongs to the medium
// rectangle and enlarges the bubble, while 700.5 is outside and closes it.
TEST_F(Bubble, ATouchEnlargesClosesOrReplacesTheBubbleByWhereItLands) {
    enum Setup { None, Medium, Big };
    struct Case {
        const char* name;
        Setup setup;
        std::function<void(Bubble&)> touch;
        const char* state;
        const char* user;
        std::vector<std::string> sounds;
        // The clickFrom of each report: "medium" when the shown medium bubble is enlarged, "idle"
        // when a tap opens a big one directly.
        std::vector<std::string> reports;
    } cases[] = {
        {"not a touch-down", Medium, [](Bubble& b) { b.touch(600, 440, 1); }, "medOpen", "200", {}, {}},
        {"the medium bubble's own avatar",
         Medium,
         [](Bubble& b) { b.tapAvatar("200"); },
         "bigOpen",
         "200",
         {"VUSK_UserProfileOpen"},
         {"medium"}},
        {"the medium rectangle's corner",
         Medium,
         [](Bubble& b) { b.touch(700, 260); },
         "bigOpen",
         "200",
         {"VUSK_UserProfileOpen"},
         {"medium"}},
        {"just outside the medium rectangle",
         Medium,
         [](Bubble& b) { b.touch(700.5, 260); },
         "medClose",
         "200",
         {},
         {}},
        {"the big bubble's own avatar",
         Big,
         [](Bubble& b) { b.tapAvatar("200"); },
         "bigClose",
         "200",
         {"VUSK_UserProfileClose"},
         {}},
        {"another avatar",
         Medium,
         [](Bubble& b) { b.tapAvatar("100001"); },
         "bigOpen",
         "100001",
         {"VUSK_UserProfileOpen"},
         {"idle"}},
        {"empty space, big", Big, [](Bubble& b) { b.touch(20, 20); }, "bigClose", "200", {"VUSK_UserProfileClose"}, {}},
        {"an avatar with no bubble",
         None,
         [](Bubble& b) { b.tapAvatar("200"); },
         "bigOpen",
         "200",
         {"VUSK_UserProfileOpen"},
         {"idle"}},
        {"an avatar outside the group", Medium, [](Bubble& b) { b.tapAvatar("300"); }, "medOpen", "200", {}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (c.setup == Medium) open("200");
        if (c.setup == Big) tapAvatar("200");
        auto before = profile->currUP.entity;
        // A big setup has already played the opening sound and sent a report, which would
        // otherwise be counted as results of the touch.
        host.journal().clear();
        c.touch(*this);
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(shownUser(), c.user);
        EXPECT_EQ(sounds(), c.sounds);
        EXPECT_EQ(clickFroms(), c.reports);
        // Enlarging keeps the entity and only changes its state. The same pointer before and after
        // tells this apart from closing the bubble and opening another one for the same user.
        if (std::string(c.name) == "the medium bubble's own avatar") {
            EXPECT_EQ(profile->currUP.entity, before);
        }
        // The next start() would merely overwrite the pointer, so each row's component is
        // destroyed explicitly before another is created on the same host.
        profile->destroy();
        profile.reset();
    }
}

TEST_F(Bubble, ATapThatOpensNothingLeavesTheShownBubbleClosingByItself) {
    start();
    open("200");
    run(1);
    tapAvatar("300");  // outside the group
    EXPECT_EQ(state(), "medOpen");
    // This makes 3.1 seconds since the opening, just past the medium bubble's time. Had the
    // ignored tap restarted the timer at 1 second, the bubble would still be open here.
    run(2.1);
    EXPECT_EQ(state(), "medClose");
    run(0.3);
    EXPECT_EQ(state(), "none");
}

TEST_F(Bubble, OutsideActiveModeAndWhileNoBubbleMayShowTouchesDoNothing) {
    start(false);
    tapAvatar("200");
    EXPECT_EQ(state(), "none");
    dispatch("EVENT_GAME_DISPLAYED");
    // The setting changes after the player is seated, so it has to be looked at when an opening is
    // tried, not just at the start. Both the touch and the event are then refused.
    host.settings().showUserProfile = false;
    tapAvatar("200");
    open("100001");
    EXPECT_EQ(state(), "none");
}

// The local player "100001" needs a type in the profile event. Others must belong to the machine
// group unless notifyAll is the boolean true; the text "true" does not count. A user without an
// avatar opens nothing, and among the win callouts here BIG_WIN opens a bubble while WIN2 does
// not.
TEST_F(Bubble, TheOpeningRoadAcceptsTheLocalPlayersTypedEventsAndOthersOfTheGroup) {
    struct Case {
        const char* name;
        const char* eventId;
        TableRef payload;
        const char* state;
        const char* user;
        // Set only on rows that expect an open bubble, because the check goes straight to the
        // entity's msgEnt child. Null leaves the message unchecked.
        const char* msg = nullptr;
    } cases[] = {
        {"me without a type", "USER_PROFILE_EVENT", Table::record({{"userId", "100001"}}), "none", ""},
        {"me joined", "USER_PROFILE_EVENT", Table::record({{"userId", "100001"}, {"type", "userJoined"}}), "medOpen",
         "100001", "userJoined"},
        {"a group member", "USER_PROFILE_EVENT", Table::record({{"userId", "200"}, {"type", "whatever"}}), "medOpen",
         "200"},
        {"outside the group", "USER_PROFILE_EVENT", Table::record({{"userId", "300"}, {"type", "x"}}), "none", ""},
        {"outside the group, for all", "USER_PROFILE_EVENT",
         Table::record({{"userId", "300"}, {"type", "x"}, {"notifyAll", true}}), "medOpen", "300"},
        {"notifyAll as text", "USER_PROFILE_EVENT",
         Table::record({{"userId", "300"}, {"type", "x"}, {"notifyAll", "true"}}), "none", ""},
        {"avatarClicked opens big", "USER_PROFILE_EVENT", Table::record({{"userId", "200"}, {"type", "avatarClicked"}}),
         "bigOpen", "200"},
        {"no avatar", "USER_PROFILE_EVENT", Table::record({{"userId", "400"}, {"type", "x"}}), "none", ""},
        {"joined", "SLOTS_JOINED_EVENT", Table::make(), "medOpen", "100001", "userJoined"},
        {"a small win", "SLOTS_WIN_CALLOUT_EVENT", Table::record({{"type", "WIN2"}}), "none", ""},
        {"a big win", "SLOTS_WIN_CALLOUT_EVENT", Table::record({{"type", "BIG_WIN"}}), "medOpen", "100001", "BIG_WIN"},
        {"a shared balloon", "TreatsManager_showingTreat",
         Table::record({{"initiator", Table::record({{"stringUserId", "200"}})}}), "medOpen", "200", "sharedBalloons"},
        {"the picker, by default me", "SHOW_FSM_PICKER_PROFILE", Table::record({{"type", "fsm"}}), "medOpen", "100001"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        dispatch(c.eventId, c.payload);
        EXPECT_EQ(state(), c.state);
        // With no bubble the user is taken as empty text, so the rows that open nothing can expect
        // "".
        EXPECT_EQ(profile->currUP.entity ? shownUser() : "", c.user);
        if (c.msg) {
            auto msg = profile->currUP.entity->get("msgEnt");
            EXPECT_EQ(msg->getState(), Value(c.msg));
        }
        profile->destroy();
        profile.reset();
    }
    start();
    open("400");
    EXPECT_TRUE(printed("avatar is: nil !!"));
}

TEST_F(Bubble, WhileBlockedOnlyForcedOpensPassAndABalloonStopsTheTaps) {
    start();
    dispatch("BLOCK_USER_PROFILE");
    open("200");
    EXPECT_EQ(state(), "none");
    // The same kind of opening as the refused one above, with forceOpen as the only new condition
    // that lets it through the block.
    dispatch("USER_PROFILE_EVENT", Table::record({{"userId", "200"}, {"type", "x"}, {"forceOpen", true}}));
    EXPECT_EQ(state(), "medOpen");
    tapAvatar("100001");  // taps are forced opens
    EXPECT_EQ(shownUser(), "100001");
    EXPECT_EQ(state(), "bigOpen");

    dispatch("UNBLOCK_USER_PROFILE");
    // The block is lifted first, so the balloon alone accounts for what follows: it stops the taps
    // and also refuses the plain opening event for "200".
    dispatch("MY_BALLOON_APPEARS");
    tapAvatar("200");
    EXPECT_EQ(shownUser(), "100001");
    open("200");
    EXPECT_EQ(shownUser(), "100001");
    dispatch("MY_BALLOON_DISAPPEARS");
    open("200");
    EXPECT_EQ(shownUser(), "200");

    // With this flag the block also takes the touch listening away. Without it a tap would pass as
    // a forced opening, as it did earlier in this test.
    dispatch("BLOCK_USER_PROFILE", Table::record({{"removeClickListener", true}}));
    tapAvatar("100001");
    EXPECT_EQ(shownUser(), "200");
}

TEST_F(Bubble, EnteringActiveModeAgainOrUnblockingKeepsOneTouchListener) {
    start();
    // The touch listener already exists after start(). Each of these three events is another
    // occasion to register it, and the count must still be one afterwards.
    dispatch("EVENT_GAME_DISPLAYED");
    dispatch("UNBLOCK_USER_PROFILE");
    dispatch("MY_BALLOON_DISAPPEARS");
    EXPECT_EQ(host.module<host::Events>()->listenerCount("FULLSCREEN_TOUCH_EVENT"), 1u);
    open("200");
    tapAvatar("200");  // handled twice, it would enlarge and then close
    EXPECT_EQ(state(), "bigOpen");
}

TEST_F(Bubble, TheBigBubbleShowsTheProfileTexts) {
    start();
    tapAvatar("200");
    EXPECT_EQ(text("nameTXTMC"), "RITA çé");  // ASCII letters only
    EXPECT_EQ(text("countryLabelTXT"), "LOCATION");
    EXPECT_EQ(text("zodiacLabelTXT"), "ZODIAC");
    EXPECT_EQ(text("recordLabelTXT"), "TOP WIN");
    EXPECT_EQ(text("countryTXTMC"), "NEVADA");
    EXPECT_EQ(text("recordTXTMC"), "12M");
    EXPECT_EQ(text("levelNumberTXTMC"), "31");
    EXPECT_EQ(text("zodiacTXTMC"), "SAGITTARIUS");
    EXPECT_EQ(profile->currUP.entity->get("zodiacsMainEntity")->getState(), Value("z12"));
    EXPECT_EQ(profile->currUP.entity->get("innerPicEntity")->getState(), Value("other"));
    EXPECT_EQ(profile->currUP.entity->get("countryTXTMC")->getCharSpacing(), 1);
    EXPECT_EQ(profile->currUP.entity->get("levelNumberTXTMC")->getCharSpacing(), -1);

    // A profile without these values gets "N/A" in both texts, and the sign falls back to the
    // state z0.
    tapAvatar("500");
    EXPECT_EQ(text("countryTXTMC"), "N/A");
    EXPECT_EQ(text("zodiacTXTMC"), "N/A");
    EXPECT_EQ(profile->currUP.entity->get("zodiacsMainEntity")->getState(), Value("z0"));

    // A number outside the table names nothing and sets no sign.
    tapAvatar("600");
    EXPECT_EQ(text("zodiacTXTMC"), "N/A");
    EXPECT_EQ(text("countryTXTMC"), "CHILE");
    Value sign = profile->currUP.entity->get("zodiacsMainEntity")->getState();
    EXPECT_TRUE(sign.isNil() || sign != Value("z13"));

    // A child gone from the bubble is logged at the next setting of the texts; the others are still set.
    tapAvatar("100001");
    EXPECT_EQ(profile->currUP.entity->get("innerPicEntity")->getState(), Value("me"));
    profile->currUP.entity->get("recordTXTMC")->removeFromParent();
    // The text is emptied first so that finding "PORTUGAL" at the end proves it was set again. It
    // also shows that the missing record child did not stop the texts after it.
    profile->currUP.entity->get("countryTXTMC")->setStringWithParams("", true, 0);
    tapAvatar("100001");  // closes, setting the texts again
    EXPECT_EQ(state(), "bigClose");
    EXPECT_TRUE(printed("TmpUserProfile:setParamsAux - didn't find recordTXTMC"));
    EXPECT_EQ(text("countryTXTMC"), "PORTUGAL");
}

TEST_F(Bubble, TheMediumBubbleSetsOnlyTheNameAndTheFrame) {
    start();
    open("200");
    EXPECT_EQ(text("nameTXTMC"), "RITA çé");
    EXPECT_EQ(text("countryLabelTXT"), "");
    // A medium opening sends no report, unlike a big one.
    EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
}

TEST_F(Bubble, ThePictureIsTheDownloadedOneByBundleIdElseTheUsersOwn) {
    start();
    auto downloads = host.module<host::DownloadManager>();
    tapAvatar("200");
    auto attached = args("Entity", "attachUserImageByBundleId");
    ASSERT_EQ(attached.size(), 1u);
    // The bundle id is the hash of the picture's full URL, so the expected value is computed by
    // the same download module instead of being written out.
    EXPECT_EQ(attached[0][1], Value(*downloads->hashResourceURL(pics + "pics/any/200.png")));
    EXPECT_EQ(attached[0][2], Value("200"));
    for (const char* user : {"500", "600"}) {  // no URL; a URL with no bundle id
        SCOPED_TRACE(user);
        host.journal().clear();
        tapAvatar(user);
        EXPECT_EQ(count("Entity", "attachUserImageByBundleId"), 0u);
        auto own = args("Entity", "setPicHolderUserImage");
        // The picture holder is filled first and the flag holder second; the checks below rely on
        // that order.
        ASSERT_EQ(own.size(), 2u);
        EXPECT_EQ(own[0][1], Value("profilePicHolder"));
        EXPECT_EQ(own[1][1], Value("flagPicHolder"));
        EXPECT_EQ(own[1][3], Value(true));
    }
}

TEST_F(Bubble, BubblesCloseByTheirTimersTheBigOneWithItsSound) {
    start();
    open("200");
    EXPECT_EQ(args("Avatar", "setProfilePicVisibility").back()[1], Value(false));
    // 2.9 and 3.1 seconds bracket the medium bubble's three seconds. The 0.3 seconds after that
    // are enough for the closing animation, and only then is the entity removed and the avatar's
    // own picture shown again.
    run(2.9);
    EXPECT_EQ(state(), "medOpen");
    run(0.2);
    EXPECT_EQ(state(), "medClose");
    run(0.3);
    EXPECT_EQ(state(), "none");
    EXPECT_EQ(sounds(), std::vector<std::string>{});
    EXPECT_EQ(args("Scene", "removeEntity").back()[1], Value("BubbleTemplate"));
    EXPECT_EQ(args("Avatar", "setProfilePicVisibility").back()[1], Value(true));
    EXPECT_TRUE(host.venueRoom().user(Value("200"))->profilePicShown);

    host.journal().clear();
    tapAvatar("200");
    run(7.9);
    EXPECT_EQ(state(), "bigOpen");
    // Closed by the game's UI just before its time: the timer then ends during the close and does nothing.
    dispatch("EVENT_GAME_UI_HIDE_STARTED");
    run(0.15);
    EXPECT_EQ(state(), "bigClose");
    // One closing sound although the timer ran out at 8 seconds, during the close: 7.9 seconds
    // plus three frames make 8.05. A second close would have added another.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"VUSK_UserProfileOpen", "VUSK_UserProfileClose"}));
    run(0.3);
    EXPECT_EQ(state(), "none");
}

TEST_F(Bubble, AnEnlargedBubbleGetsAFreshBigTimer) {
    start();
    open("200");
    // This uses up most of the medium time. If the old timer went on, the bubble would close half
    // a second after the tap; instead it is still open 7.9 seconds later and closes by 8.1.
    run(2.5);
    tapAvatar("200");
    run(7.9);
    EXPECT_EQ(state(), "bigOpen");
    run(0.2);
    EXPECT_EQ(state(), "bigClose");
}

TEST_F(Bubble, TheBigOpenIsReportedWithThePlayersFigures) {
    // These figures describe the signed-in player, whereas targetDulmId below belongs to the user
    // whose avatar is tapped.
    host.settings().analytics.balance = 5000;
    host.settings().analytics.xp = 77;
    host.settings().analytics.casinoLevel = 4;
    host.settings().analytics.gameBrand = "brand";
    start();
    tapAvatar("200");
    auto reports = args("Analytics", "reportAnalytics");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], Value("profile"));
    EXPECT_EQ(reports[0][1], Value("profile"));
    EXPECT_EQ(reports[0][2], Value("openProfile"));
    auto p = reports[0][3].asTable();
    EXPECT_EQ(p->get("balance"), Value(5000));
    EXPECT_EQ(p->get("xp"), Value(77));
    EXPECT_EQ(p->get("casinoLevel"), Value(4));
    EXPECT_EQ(p->get("gameBrand"), Value("brand"));
    EXPECT_EQ(p->get("targetDulmId"), Value("900200"));
    EXPECT_EQ(p->get("clickFrom"), Value("idle"));
}

TEST_F(Bubble, PlayersLeavingEndActiveModeOrCloseTheirBubble) {
    start();
    open("200");
    dispatch("vindel_server_activity_update_event", Table::record({{"userId", "200"}, {"type", "Sitting"}}));
    EXPECT_EQ(state(), "medOpen");
    // Another player's exit closes the bubble showing them but leaves active mode on. The local
    // player merely standing up, further down, ends active mode and closes whatever bubble is
    // shown.
    dispatch("vindel_server_activity_update_event", Table::record({{"userId", "200"}, {"type", "userExit"}}));
    EXPECT_EQ(state(), "medClose");
    EXPECT_TRUE(profile->isActiveMode);

    tapAvatar("200");
    dispatch("vindel_server_activity_update_event", Table::record({{"userId", "100001"}, {"type", "Standing"}}));
    EXPECT_FALSE(profile->isActiveMode);
    EXPECT_EQ(state(), "bigClose");
    // The closing animation has to finish first, so that "none" below means the tap and the event
    // were refused and not that an old bubble was still on its way out.
    run(0.4);
    tapAvatar("200");
    open("100001");
    EXPECT_EQ(state(), "none");
    dispatch("EVENT_GAME_DISPLAYED");
    open("100001");
    EXPECT_EQ(state(), "medOpen");
}

TEST_F(Bubble, ForceCloseAndAnOpeningDuringTheCloseFreeTheBubbleAtOnce) {
    start();
    tapAvatar("200");
    dispatch("FORCE_CLOSE_USER_PROFILE");
    EXPECT_EQ(state(), "none");
    // The forced close skips the animation, and with it the closing sound.
    EXPECT_EQ(sounds(), std::vector<std::string>{"VUSK_UserProfileOpen"});
    EXPECT_TRUE(host.venueRoom().user(Value("200"))->profilePicShown);
    EXPECT_FALSE(profile->currUP.timer);

    tapAvatar("200");
    // The second tap lands on the bubble's own avatar and starts its close. The opening that
    // follows must not wait for that animation: it drops the old bubble and clears the closing
    // flag.
    tapAvatar("200");
    EXPECT_EQ(state(), "bigClose");
    open("100001");
    EXPECT_EQ(state(), "medOpen");
    EXPECT_EQ(shownUser(), "100001");
    EXPECT_FALSE(profile->currUP.playingCloseAnim);
}

TEST_F(Bubble, DestroyedWithItsCallbacksPendingItIsGoneAndNothingCallsBack) {
    start();
    tapAvatar("200");  // a timer, a state end and thirteen listeners pending
    // A weak pointer, so the test does not keep the component alive. Any pending callback still
    // owning it would leave this unexpired after the reset. The scene is copied separately because
    // it is checked once the component is gone.
    std::weak_ptr<Profile> gone = profile;
    auto scene = profile->scene;
    profile->destroy();
    profile.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(scenes()->isOnManager(scene));
    EXPECT_EQ(host.module<host::Events>()->listenerCount("USER_PROFILE_EVENT"), 0u);
    host.clearPrinted();
    // Longer than the big bubble's 8 seconds, so a timer left running would have fired within it.
    run(9);
    EXPECT_EQ(host.printed(), std::vector<std::string>{});

    // Destroyed while its scene still loads: the load never calls back.
    profile = runtime::make<Profile>(Table::record({{"assetUrl", std::string(ORVO_TEST_DATA) + "/scenes/venue/"}}));
    gone = profile;
    profile->destroy();
    profile.reset();
    // The frame in which the load would be answered; the component was already destroyed and
    // released before it.
    host.frame(0);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(host.module<host::Events>()->listenerCount("EVENT_GAME_DISPLAYED"), 0u);
}
