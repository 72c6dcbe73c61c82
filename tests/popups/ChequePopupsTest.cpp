/*
 * Opens the cheque, race, grant and coupon popups on a test host, presses their buttons and checks
 * what they show, report, play and hand over for collection. Calls are read back from the host's
 * journal, which keeps growing until a test clears it, so a count covers each opening since the
 * last clear. The helpers of ChequePopupsTest turn journal entries into values that compare
 * directly, and RaceTest and CouponTest add the opening record their popup needs. Entities have to
 * be read while the popup is on screen, since the collecting press closes it; journalled calls can
 * still be read afterwards.
 */
#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "host/modules/CDSHandler.h"
#include "host/test/TestServerTimeManager.h"
#include "popups/PopupBase.h"
#include "popups/PopupFixture.h"
#include "runtime/NumberText.h"

namespace {

using namespace popuptest;

struct ChequePopupsTest : PopupFixture {
    // The arguments of each such call, absent trailing ones left out.
    std::vector<runtime::Values> calls(const char* module, const char* call) const {
        // The loop below works on a copy of each call, so cutting its nils leaves the journal as
        // it was. Only the tail is cut: (id, nil, record) keeps its three arguments, while (id,
        // nil, nil) shrinks to one. Size checks in the tests count on this.
        std::vector<runtime::Values> out;
        for (auto c : host.journal().callsOf(module, call)) {
            while (!c.args.empty() && c.args.back().isNil()) c.args.pop_back();
            out.push_back(c.args);
        }
        return out;
    }
    Value sceneRef() const { return host::Journal::ref(Value(scene())); }
    // The reports of that action, their parameters flattened.
    std::vector<Fields> reports(const char* action) const {
        // In a report call the action is argument 2 and the parameter record argument 3, counted
        // from 0. Because at() throws on a shorter call, a report without parameters would fail
        // the test instead of being passed over.
        std::vector<Fields> out;
        for (const auto& args : calls("Analytics", "reportAnalytics"))
            if (args.at(2) == Value(action)) out.push_back(flat(args.at(3)));
        return out;
    }
    // Gives the text as drawn, so a number comes back formatted, such as "1,000" for 1000;
    // numbersSetOn() gives the raw number behind it.
    Value text(const char* id) const { return scene()->get(id)->getText(); }
    // The arguments after the entity of the setNumberWithParams calls on that entity of the popup on screen.
    std::vector<runtime::Values> numbersSetOn(const char* id) const {
        // The entity is looked up in the scene on screen and compared by its journal reference, so
        // this has to run before the press that closes the popup. Trailing nils are already gone,
        // which is why the expected lists differ in length from one entity to another.
        std::vector<runtime::Values> out;
        Value entity = host::Journal::ref(Value(scene()->get(id)));
        for (const auto& args : calls("Entity", "setNumberWithParams"))
            if (args.at(0) == entity) out.emplace_back(args.begin() + 1, args.end());
        return out;
    }
    // The start point is left nil here because flyOutOf() lifts its x and y out to the top level
    // and blanks the field itself. Both sides then have the same shape and compare as flat fields.
    static Fields flyOut(double x, double y, double scale) {
        return {{"startingPoint", {}}, {"scale", scale}, {"x", x}, {"y", y}};
    }
    // A fly-out record as flyOut() writes it: its start point's fields beside its own.
    static Fields flyOutOf(const Value& record) {
        // A record with scale 0.6 and a start point of x 300 and y 340 becomes scale 0.6, x 300, y
        // 340 and a nil startingPoint. Keeping the blanked key means a record without any start
        // point does not compare equal to flyOut().
        auto out = flat(record);
        if (auto start = out.find("startingPoint"); start != out.end()) {
            for (auto& [k, v] : flat(start->second)) out[k] = v;
            start->second = {};
        }
        return out;
    }
};

// ---- BonusCollectPopup

TEST_F(ChequePopupsTest, TheCoinsFlyOnlyForAnAmountOrACompensationToShow) {
    struct Case {
        const char* title;
        Value amount, chequeType, compensation;
        bool flies;
    };
    // Coins fly for a positive amount, or for a positive compensationAmount when the type is
    // "compensation"; numbers given as text count too. With type "regular" a compensation of 500
    // is ignored, and "lots" counts as no amount.
    const Case cases[] = {
        {"an amount", 1000, "regular", {}, true},
        {"an amount as text", "250", {}, {}, true},
        {"a compensation given as text", 0, "compensation", "500", true},
        {"no amount, no compensation", 0, {}, {}, false},
        {"a compensation amount of another type", 0, "regular", 500, false},
        {"a compensation of 0", 0, "compensation", 0, false},
        {"an amount that is no number", "lots", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each round expects exactly one acceptCheque call, so the calls of the round before must
        // go first.
        host.journal().clear();
        show("BonusCollectPopup", Table::record({{"amount", c.amount},
                                                 {"chequeId", "c-1"},
                                                 {"chequeType", c.chequeType},
                                                 {"compensationAmount", c.compensation}}));
        ASSERT_TRUE(press("collectBtn"));
        auto accepted = calls("GrantCollector", "acceptCheque");
        ASSERT_EQ(accepted.size(), 1u);
        EXPECT_EQ(accepted[0].at(0), Value("c-1"));
        // Three arguments arrive in each case: the cheque id, the fly-out and the cheque record.
        // Without a fly-out the middle one is nil, yet it stays in the list because the record
        // follows it.
        ASSERT_EQ(accepted[0].size(), 3u);
        if (c.flies) {
            EXPECT_EQ(flyOutOf(accepted[0].at(1)), flyOut(300, 340, 0.6));
        } else {
            EXPECT_TRUE(accepted[0].at(1).isNil());
        }
        EXPECT_EQ(flat(accepted[0].at(2)), flat(Table::record({{"chequeId", "c-1"}, {"chequeType", c.chequeType}})));
        EXPECT_FALSE(popups->isPopupShown());
    }
}

TEST_F(ChequePopupsTest, TheCollectPopupFillsItsSceneFromItsFieldsAndAssetDataAndReportsWhatItShows) {
    // Ids and amounts come in mixed kinds on purpose of the checks below: a numeric chequeId, a
    // compensation as text, and one field, "unshown", that must not turn up in the report.
    show("BonusCollectPopup", Table::record({{"amount", 1000},
                                             {"chequeId", 42},
                                             {"chequeType", "compensation"},
                                             {"compensationAmount", "500"},
                                             {"credits", 5},
                                             {"foo", 3},
                                             {"unshown", "x"}}));
    EXPECT_EQ(scene()->get("centerAllStates")->getState(), Value("compensation"));
    // "chipsText" has no spacing of its own and borrows that of "amountTxt".
    EXPECT_EQ(text("chipsText"), Value("1,000"));
    // The raw number is the amount of 1000, although the type is "compensation" and the
    // compensation is 500. The 2 is the borrowed spacing.
    EXPECT_EQ(numbersSetOn("chipsText"), (std::vector<runtime::Values>{{1000, true, 2}}));
    // The row is centred on x 300: the item of width 20 and the text of width 58 make 78, half of
    // that is 39, so the area starts at 261.
    EXPECT_EQ(scene()->get("textArea")->x(),
              300 - (20 + 58) / 2.0);  // left item and "1,000" (its spacing 2) on the marker
    // The generic fill: a number field, and a text field filled from the asset data's defaults.
    EXPECT_EQ(text("foo_num"), Value("3"));
    EXPECT_EQ(numbersSetOn("foo_num"), (std::vector<runtime::Values>{{3, true, 0}}));
    EXPECT_EQ(scene()->get("textArea2")->x(), 195);  // on "centerPopUp2"
    EXPECT_EQ(text("title_str"), Value("Your bonus is here"));

    auto views = reports("view_collect_popup");
    ASSERT_EQ(views.size(), 1u);
    // The whole record is compared, so an extra key would fail as well. The compensation text
    // "500" is reported as a number and the chequeId 42 as text, gameBrand is an empty text when
    // the opener gives none, and "unshown" is left out.
    EXPECT_EQ(views[0], (Fields{{"amount", 1000},
                                {"compensationAmount", 500},
                                {"chequeType", "compensation"},
                                {"chequeId", "42"},
                                {"credits", 5},  // the opener's, not the asset data's 77
                                {"gameBrand", ""},
                                {"foo", 3},
                                {"title", "Your bonus is here"}}));
    auto report = host.journal().callsOf("Analytics", "reportAnalytics").at(0).args;
    EXPECT_EQ(runtime::Values(report.begin(), report.begin() + 2), (runtime::Values{"cheque_collection", "view"}));

    // Toggle sound: "bg" only, the lobby's music off while it plays and back on at the close.
    EXPECT_EQ(calls("Scene", "playSound"), (std::vector<runtime::Values>{{sceneRef(), "bg"}}));
    ASSERT_TRUE(press("okBtn"));
    auto accepted = calls("GrantCollector", "acceptCheque");
    ASSERT_EQ(accepted.size(), 1u);
    // The numeric id 42 is handed over as text, the same form in which it was reported.
    EXPECT_EQ(accepted[0].at(0), Value("42"));
    EXPECT_EQ(calls("Scene", "playSound").back().at(1), Value("collect"));
    EXPECT_EQ(calls("Scene", "stopSound").size(), 1u);
    std::vector<Value> music;
    // The events are kept in the order they were sent, so the comparison also proves that "off"
    // comes before "on".
    for (const auto& p : dispatched("TOGGLE_LOBBY_BG_MUSIC")) music.push_back(runtime::field(p, "musicState"));
    EXPECT_EQ(music, (std::vector<Value>{"off", "on"}));
    EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 3u);  // both buttons and the link
}

TEST_F(ChequePopupsTest, ALinkButtonOpensItsUrlThenCollectsAndCloses) {
    show("BonusCollectPopup", Table::record({{"amount", 10}, {"chequeId", "c-2"}}));
    // A weak pointer watches the popup's module without keeping it alive. It has to be taken while
    // the popup is shown, because shownState() leads to the module only then; the expiry is
    // checked after one more frame has run.
    std::weak_ptr<runtime::Object> popup = popups->shownState()->global("_module").asObject();
    ASSERT_TRUE(press("helpBtn"));
    EXPECT_EQ(calls("WebUtils", "launchUrl"), (std::vector<runtime::Values>{{"https://example.com/bonus-help"}}));
    EXPECT_EQ(count("GrantCollector", "acceptCheque"), 1u);
    EXPECT_FALSE(popups->isPopupShown());
    host.frame(1.0 / 60);
    EXPECT_TRUE(popup.expired());

    // A link whose URL is no text opens nothing and says so, and still collects.
    popups->setEntry("BonusCollectPopup", {"BonusCollectPopup", kPopupScenes + "/BonusCollectPopup.json",
                                           std::string(ORVO_TEST_DATA) + "/popups/BonusCollectPopupBadLink/"});
    // Opens the same popup under the entry just replaced, whose asset data gives the link
    // something other than text.
    show("BonusCollectPopup", Table::record({{"amount", 10}, {"chequeId", "c-3"}}));
    ASSERT_TRUE(press("helpBtn"));
    EXPECT_TRUE(printed("incorrect link configured for helpBtn"));
    // The journal was not cleared, so 1 is still the launch from the first opening, while the
    // accepted cheques rise from 1 to 2.
    EXPECT_EQ(count("WebUtils", "launchUrl"), 1u);
    EXPECT_EQ(count("GrantCollector", "acceptCheque"), 2u);
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(ChequePopupsTest, WithoutAChequeIdTheCollectPopupAcceptsNothingAndAFieldThatIsNoNumberIsSkipped) {
    show("BonusCollectPopup", Table::record({{"amount", 10}, {"foo", "three"}}));
    auto views = reports("view_collect_popup");
    ASSERT_EQ(views.size(), 1u);
    // A missing id leaves its key out of the report altogether, whereas "three" is reported just
    // as it was given even though it cannot be drawn as a number.
    EXPECT_FALSE(views[0].count("chequeId"));
    EXPECT_EQ(views[0].at("foo"), Value("three"));
    EXPECT_TRUE(numbersSetOn("foo_num").empty());
    EXPECT_TRUE(printed("[ERROR] BonusCollectPopup - foo is not a number: three"));
    ASSERT_TRUE(press("collectBtn"));
    EXPECT_EQ(count("GrantCollector", "acceptCheque"), 0u);
    EXPECT_TRUE(printed("[ERROR] BonusCollectPopup - no chequeId to collect"));
    EXPECT_EQ(calls("Scene", "playSound").back().at(1), Value("collect"));
    // One event for the opening and one for the close: the lobby's music is switched back even
    // when there was no cheque to accept.
    EXPECT_EQ(dispatched("TOGGLE_LOBBY_BG_MUSIC").size(), 2u);
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(ChequePopupsTest, ThePlayersPictureIsTheCachedOneElseLoadedFromItsUrl) {
    show("BonusCollectPopup", Table::record({{"chequeId", "c-4"}}));
    // Counts cannot be negative, so a sum of 0 proves that neither way of getting a picture was
    // tried while no URL is configured.
    EXPECT_EQ(count("Entity", "attachUserImageFromCacheByUrl") + count("Scene", "setImageUrl"), 0u);
    ASSERT_TRUE(press("okBtn"));

    host.module<host::DesktopAppConfig>()->set("userBigImageUrl", "https://pics.example.com/me.jpg");
    show("BonusCollectPopup", Table::record({{"chequeId", "c-5"}}));
    auto attached = calls("Entity", "attachUserImageFromCacheByUrl");
    // One opening with a URL is expected to journal both the attempt from the cache and the load
    // by URL, each with the same address. The load names the scene and the holder's id instead of
    // the entity.
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].at(1), Value("https://pics.example.com/me.jpg"));
    EXPECT_EQ(calls("Scene", "setImageUrl"),
              (std::vector<runtime::Values>{{sceneRef(), "picHolder", "https://pics.example.com/me.jpg"}}));
}

// ---- BonusRaceSummary

struct RaceTest : ChequePopupsTest {
    // The values are partly text and partly numbers, such as credits "1200" beside multiplier 4,
    // so the tests can see where a popup converts them and where it passes them on unchanged. Only
    // the win and the cheque id vary between tests.
    static TableRef race(Value totalWin, Value chequeId = "77") {
        return Table::record({{"chequeId", chequeId},
                              {"totalWin", totalWin},
                              {"racerId", 3},
                              {"credits", "1200"},
                              {"multiplier", 4},
                              {"raceRoundId", "r-8"},
                              {"UIName", "Derby"},
                              {"shownState", "winner"}});
    }
};

TEST_F(RaceTest, NothingWonCancelsBeforeAnySoundAndReportsNothing) {
    // Zero is recognised by value, not by spelling: as text, as a number, and as hexadecimal text
    // with spaces around it.
    for (const Value& none : {Value("0"), Value(0), Value(" 0x0 ")}) {
        SCOPED_TRACE(runtime::toText(none));
        host.journal().clear();
        show("BonusRaceSummary", race(none));
        EXPECT_FALSE(popups->isPopupShown());
        EXPECT_EQ(popups->shownState(), nullptr);
        EXPECT_TRUE(printed("0 totalWin, cancelling..."));
        EXPECT_EQ(count("Scene", "playSound"), 0u);
        EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
        // No listener on the scene either, so the cancel comes before the popup has hooked
        // anything up that would need undoing.
        EXPECT_EQ(count("Scene", "addEventListener"), 0u);
    }
}

TEST_F(RaceTest, AWinShowsTheRacerAndItsFiguresReportsThemAndCollectsTheRaceCheque) {
    // The player's figures are set before the popup opens, because the report made on opening
    // carries them.
    host.module<host::DesktopAnalytics>()->values().xp = 900;
    host.module<host::DesktopAnalytics>()->values().balance = 12000;
    host.module<host::DesktopAnalytics>()->values().casinoLevel = 7;
    show("BonusRaceSummary", race("250"));
    ASSERT_TRUE(popups->isPopupShown());
    // The state name is built from the racerId: 3 gives "racer3", for the large and the small
    // picture alike.
    EXPECT_EQ(scene()->get("picture")->getState(), Value("racer3"));
    EXPECT_EQ(scene()->get("smallpicture")->getState(), Value("racer3"));
    EXPECT_EQ(text("credits"), Value("1,200"));
    // The text "1200" reaches the entity as the number 1200. Credits and totalWin pass a fourth
    // value, false, which the score below does not.
    EXPECT_EQ(numbersSetOn("credits"), (std::vector<runtime::Values>{{1200, true, 0, false}}));
    EXPECT_EQ(numbersSetOn("score"), (std::vector<runtime::Values>{{4, true, 0}}));
    EXPECT_EQ(numbersSetOn("totalWin"), (std::vector<runtime::Values>{{250, true, 0, false}}));
    // The report renames some fields: UIName becomes gameBrand, multiplier becomes racerScore and
    // credits becomes bonusCredits. Values given as text stay text here, so "1200" and "250" are
    // not converted as they are for display.
    EXPECT_EQ(reports("showUserSummary"), (std::vector<Fields>{{{"racerId", 3},
                                                                {"raceRoundId", "r-8"},
                                                                {"xp", 900},
                                                                {"balance", 12000},
                                                                {"casinoLevel", 7},
                                                                {"gameBrand", "Derby"},
                                                                {"bonusCredits", "1200"},
                                                                {"racerScore", 4},
                                                                {"totalWin", "250"},
                                                                {"state", "winner"}}}));
    EXPECT_EQ(count("Scene", "playSound"), 2u);  // bg and bg_loop
    ASSERT_TRUE(press("collect"));
    auto accepted = calls("GrantCollector", "acceptCheque");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].at(0), Value("77"));
    EXPECT_EQ(flyOutOf(accepted[0].at(1)), flyOut(350, 225, 1));  // the popup rectangle's centre
    EXPECT_EQ(accepted[0].size(), 2u);                            // no cheque record
    EXPECT_EQ(calls("Scene", "playSound").back().at(1), Value("collect"));
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(RaceTest, ATotalWinThatIsNoNumberStillShowsAndCollectsAndAMissingChequeIsSaid) {
    struct Case {
        Value totalWin, chequeId;
        const char* line;
    };
    // An unreadable win is not treated as 0, so the popup is not cancelled. The first case has a
    // nil win with a cheque, the second an unreadable text without one.
    for (const Case& c : {Case{{}, "77", "BonusRaceSummary - totalWin is not a number: nil"},
                          Case{"lots", {}, "BonusRaceSummary - totalWin is not a number: lots"}}) {
        SCOPED_TRACE(c.line);
        host.journal().clear();
        show("BonusRaceSummary", race(c.totalWin, c.chequeId));
        ASSERT_TRUE(popups->isPopupShown());
        EXPECT_TRUE(printed(c.line));
        EXPECT_TRUE(numbersSetOn("totalWin").empty());
        EXPECT_EQ(text("totalWin"), Value(""));
        ASSERT_EQ(reports("showUserSummary").size(), 1u);
        // A nil win leaves no key in the report, while "lots" is still reported although its field
        // on screen stays empty.
        EXPECT_EQ(reports("showUserSummary")[0].count("totalWin"), c.totalWin.isNil() ? 0u : 1u);
        ASSERT_TRUE(press("collect"));
        EXPECT_EQ(count("GrantCollector", "acceptCheque"), c.chequeId.isNil() ? 0u : 1u);
        EXPECT_FALSE(popups->isPopupShown());
    }
    // This line comes from the second case, which has no cheque; the popup closed there all the
    // same.
    EXPECT_TRUE(printed("[ERROR] BonusRaceSummary - no chequeId to collect"));
}

// ---- ChequeCollector

TEST_F(ChequePopupsTest, TheChequeCollectorTakesACheque_OrAGrantWithoutAChequeId) {
    // With both amounts given, giftAmount wins: 40 is shown, not 1. Type "lp" selects the loyalty
    // state.
    show("ChequeCollector", Table::record({{"chequeId", 9}, {"chequeType", "lp"}, {"giftAmount", 40}, {"amount", 1}}));
    EXPECT_EQ(scene()->get("giftTypeEnt")->getState(), Value("loyaltyState"));
    EXPECT_EQ(text("amount"), Value("40"));
    EXPECT_EQ(numbersSetOn("amount"), (std::vector<runtime::Values>{{40, true, 3}}));
    // Half the text's width of 20 and half the spacing of 3 are taken off the marker at 300: 300 -
    // 10 - 1.5 gives 288.5.
    EXPECT_EQ(scene()->get("textArea")->x(), 300 - 20 / 2.0 - 3 / 2.0);  // "40" with its spacing on the marker
    ASSERT_TRUE(press("ok"));
    auto accepted = calls("GrantCollector", "acceptCheque");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].at(0), Value(9));  // as given
    // For a cheque the fly-out record also carries the type, which the grant's record further down
    // does not.
    auto fly = flyOut(300, 330, 0.5);
    fly["chequeType"] = "lp";
    EXPECT_EQ(flyOutOf(accepted[0].at(1)), fly);

    // Without a type the popup falls back to coins, both in the state it shows and in the fly-out
    // record.
    show("ChequeCollector", Table::record({{"chequeId", "c-10"}}));
    EXPECT_EQ(scene()->get("giftTypeEnt")->getState(), Value("coinsState"));
    ASSERT_TRUE(press("xBtn"));  // the close button collects too
    EXPECT_EQ(flyOutOf(calls("GrantCollector", "acceptCheque").back().at(1)).at("chequeType"), Value("coins"));

    // With no giftAmount the plain amount is shown, and with no chequeId the grantType decides
    // what is accepted.
    show("ChequeCollector", Table::record({{"grantType", "daily"}, {"amount", 300}}));
    EXPECT_EQ(text("amount"), Value("300"));
    ASSERT_TRUE(press("xBtn"));
    auto grants = calls("GrantCollector", "acceptGrant");
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].at(0), Value("daily"));
    EXPECT_EQ(flyOutOf(grants[0].at(1)), flyOut(300, 330, 0.5));
    // The two cheques are those of the earlier openings; the grant added none.
    EXPECT_EQ(count("GrantCollector", "acceptCheque"), 2u);

    // Neither a cheque nor a grant: nothing is collected, and it closes.
    show("ChequeCollector", Table::record({{"amount", 300}}));
    ASSERT_TRUE(press("ok"));
    EXPECT_TRUE(printed("[ERROR] ChequeCollector - no chequeId or grantType to collect"));
    EXPECT_EQ(count("GrantCollector", "acceptGrant"), 1u);
    EXPECT_FALSE(popups->isPopupShown());
    // The journal was never cleared here, so this covers all four openings: this popup reports
    // nothing.
    EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
}

// ---- The partner coupon popups

TEST_F(ChequePopupsTest, APartnerCouponsRewardIsCollectedFromThePopupsCentreAndAFailureOnlyCloses) {
    show("RavloCouponSuccessPopup", Table::record({{"rewardChequeId", "rv-1"}, {"rewardAmount", 2500}}));
    EXPECT_EQ(text("itemAmount"), Value("2,500"));
    // Only the number and the flag are left after trailing nils are cut, so this popup passes no
    // spacing.
    EXPECT_EQ(numbersSetOn("itemAmount"), (std::vector<runtime::Values>{{2500, true}}));
    ASSERT_TRUE(press("collectBtn"));
    auto accepted = calls("GrantCollector", "acceptCheque");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].at(0), Value("rv-1"));
    EXPECT_EQ(flyOutOf(accepted[0].at(1)), flyOut(250, 150, 1));
    EXPECT_FALSE(popups->isPopupShown());

    show("RavloCouponSuccessPopup", Table::record({{"rewardAmount", 2500}}));
    ASSERT_TRUE(press("collectBtn"));
    EXPECT_TRUE(printed("[ERROR] RavloCouponSuccessPopup - no rewardChequeId to collect"));
    // Still the one cheque from the first opening; the missing id only adds the printed line, and
    // the popup closes as usual.
    EXPECT_EQ(count("GrantCollector", "acceptCheque"), 1u);
    EXPECT_FALSE(popups->isPopupShown());

    // Clears the calls of the success popup so that the sum of 0 below speaks for the failure
    // popup alone.
    host.journal().clear();
    show("RavloCouponFailurePopup");
    ASSERT_TRUE(press("okBtn"));
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_EQ(
        count("Scene", "playSound") + count("GrantCollector", "acceptCheque") + count("Analytics", "reportAnalytics"),
        0u);
}

// ---- CDSRewardCoupon

struct CouponTest : ChequePopupsTest {
    // The entries in "more" are set last and so replace the defaults; passing Value() for a key
    // makes that field nil, which is how the tests leave one out.
    static TableRef coupon(std::initializer_list<std::pair<const char*, Value>> more = {}) {
        auto r = Table::record({{"id", "c-7"},
                                {"flowId", "f-1"},
                                {"ruleId", "r-1"},
                                {"sourceName", "lobby"},
                                {"mainResourceName", "coupon_pack"},
                                {"contentType", "coupon"},
                                {"amount", 500},
                                {"token", "secret-token"},
                                {"couponId", "cp-1"},
                                {"couponType", "coins"}});
        for (const auto& [k, v] : more) r->set(k, v);
        return r;
    }
    // Sends the event by hand, so a test can try ids that are not the popup's own and send the
    // right one after the close.
    void popupLoaded(const Value& popupId) {
        host.module<host::Events>()->dispatch("POPUP_LOADED", Value(Table::record({{"popupId", popupId}})));
    }
    // Lets the tests see that closing drops the subscription; 0 means nobody listens to the event
    // any more.
    size_t listening() const { return host.module<host::Events>()->listenerCount("POPUP_LOADED"); }
};

TEST_F(CouponTest, ItsOwnArrivalOnScreenReportsTheViewAndCollectingUsesTheCoupon) {
    host.module<host::DesktopAnalytics>()->values().xp = 10;
    host.module<host::DesktopAnalytics>()->values().balance = 20;
    host.module<host::DesktopAnalytics>()->values().casinoLevel = 3;
    show("CDSRewardCoupon", coupon());
    // One record serves for the view and the click, which must carry the same fields. The coupon's
    // id is reported as cName, its mainResourceName as asset and its amount as the text "500"; an
    // absent fallBack becomes the text "nil".
    const Fields expected{{"xp", 10},           {"balance", 20},         {"casinoLevel", 3},
                          {"flowId", "f-1"},    {"sourceName", "lobby"}, {"asset", "coupon_pack"},
                          {"cName", "c-7"},     {"cType", "coupon"},     {"fallBack", "nil"},
                          {"couponId", "cp-1"}, {"couponType", "coins"}, {"couponParams", "500"}};
    EXPECT_EQ(reports("viewCoupon"), std::vector<Fields>{expected});  // the host's "POPUP_LOADED" on showing it
    auto listen = calls("Events", "listenTo");
    ASSERT_FALSE(listen.empty());
    // The fourth argument is the coupon's id followed directly by the server time, which makes the
    // name differ between coupons.
    EXPECT_EQ(listen.back().at(3),
              Value("c-7" + runtime::numberText(host.module<host::TestServerTimeManager>()->getServerTime())));
    EXPECT_EQ(text("itemAmount"), Value("500"));
    EXPECT_EQ(calls("Scene", "playSound").size(), 2u);

    // Read now because the module is out of reach once the popup has closed, and the id is needed
    // again at the end.
    Value uId = popups->shownState()->global("_module").as<orvo::popups::PopupBase>()->initParamsTable()->get("uId");
    popupLoaded(runtime::toText(uId));  // another kind of id
    popupLoaded(Value());
    EXPECT_EQ(reports("viewCoupon").size(), 1u);

    ASSERT_TRUE(press("collectBtn"));
    auto coupons = calls("GrantCollector", "acceptCoupon");
    ASSERT_EQ(coupons.size(), 1u);
    EXPECT_EQ(coupons[0].at(0), Value("secret-token"));
    EXPECT_EQ(flyOutOf(coupons[0].at(1)), flyOut(300, 330, 0.8));
    auto updates = calls("CDSHandler", "callCDSUpdate");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(flat(updates[0].at(0)), (Fields{{"couponUsed", "cp-1"}}));
    EXPECT_EQ(reports("clickCoupon"), std::vector<Fields>{expected});
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_EQ(listening(), 0u);
    // The token goes to acceptCoupon only; no printed line may contain it.
    for (const auto& line : host.printed()) EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;

    // The popup's own id would have matched while it was open; after the close it must not add a
    // second view.
    popupLoaded(uId);
    EXPECT_EQ(reports("viewCoupon").size(), 1u);
}

TEST_F(CouponTest, TheCloseButtonReportsAClickWithoutACollectAndTheSalesFacilityIsOptional) {
    show("CDSRewardCoupon", coupon({{"fallBack", true}}));
    ASSERT_TRUE(press("okBtn"));
    auto clicks = reports("clickCoupon");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].at("fallBack"), Value("true"));
    // Closing by this button still reports the click, but neither accepts the coupon nor marks it
    // as used.
    EXPECT_EQ(count("GrantCollector", "acceptCoupon") + count("CDSHandler", "callCDSUpdate"), 0u);
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_EQ(listening(), 0u);

    // From here on the host has no CDSHandler. The popup must still open, collect and close,
    // without printing an error about it; the printed lines are cleared so that this can be
    // checked.
    host.removeModule<host::CDSHandler>();
    host.clearPrinted();
    show("CDSRewardCoupon", coupon({{"id", Value()}, {"amount", Value()}}));
    // Without an id the listener's name is the server time alone.
    EXPECT_EQ(calls("Events", "listenTo").back().at(3),
              Value(runtime::numberText(host.module<host::TestServerTimeManager>()->getServerTime())));
    std::weak_ptr<runtime::Object> popup = popups->shownState()->global("_module").asObject();
    ASSERT_TRUE(press("collectBtn"));
    EXPECT_EQ(count("GrantCollector", "acceptCoupon"), 1u);
    // Absent values are left out of the report: no amount means no couponParams, no id means no
    // cName.
    EXPECT_FALSE(reports("clickCoupon").back().count("couponParams"));
    EXPECT_FALSE(reports("clickCoupon").back().count("cName"));
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_FALSE(printed("[ERROR] CDSRewardCoupon - the host offers no CDSHandler"));
    host.frame(1.0 / 60);
    EXPECT_TRUE(popup.expired());

    // Without a token nothing is accepted, and that is said.
    show("CDSRewardCoupon", coupon({{"token", Value()}}));
    ASSERT_TRUE(press("collectBtn"));
    // The one accepted coupon is from the opening before; the missing token stops this one.
    EXPECT_EQ(count("GrantCollector", "acceptCoupon"), 1u);
    EXPECT_TRUE(printed("[ERROR] CDSRewardCoupon - no token to collect"));
}

}  // namespace
