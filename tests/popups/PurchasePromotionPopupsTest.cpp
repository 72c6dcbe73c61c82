/*
 * Opens the InnerGame, SlotComingSoon and PurchaseSuccess popups in a test host, presses their
 * buttons and checks what they report, announce, play and show. Each test sets the host's values
 * first, since a popup reads them while it opens, then shows the popup with an opener's record and
 * presses a button. Two records of the run are read afterwards: the journal of calls, which tests
 * clear to count from a chosen moment, and the list of analytics reports, which keeps growing
 * through a test. PurchaseSuccessTest adds a standard purchase and helpers for the popup's scene
 * and finance reports.
 */
#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "host/modules/Velmar.h"
#include "host/scene/FrameEntity.h"
#include "popups/PopupFixture.h"

namespace {

using namespace popuptest;

struct PurchasePromotionPopupsTest : PopupFixture {
    // Of the journal's calls, the position of the first one of that module and call.
    size_t firstAt(const char* module, const char* call) const {
        const auto& calls = host.journal().calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].module == module && calls[i].call == call) return i;
        // A call that was never made gets the position past the end. So EXPECT_LT(firstAt(a),
        // firstAt(b)) fails when a is missing, but holds when b alone is missing; a test that
        // needs b as well has to check for it separately.
        return calls.size();
    }
};

TEST_F(PurchasePromotionPopupsTest, InnerGameReportsThePromotionAndPlayOpensTheMachine) {
    // These must be set before show(), because the view report with the brand in it is sent during
    // the opening.
    host.module<host::DesktopAnalytics>()->values().gameBrand = "Lucky Reels";
    host.module<host::DesktopAnalytics>()->values().xp = 10;
    auto record = Table::record({{"gameId", "reels7"},
                                 {"flowId", "f1"},
                                 {"sourceName", "portal"},
                                 {"ruleId", "r1"},
                                 {"mainResourceName", "promoRes"},
                                 {"id", "c5"},
                                 {"contentType", "promo"}});
    show("InnerGamePopup", record);
    EXPECT_EQ(reportNames(), std::vector<std::string>{"CDS/playSlot/viewPopup"});
    auto view = paramsOf("viewPopup");
    // The count is checked beside the single fields so that an added or lost parameter is noticed
    // too.
    EXPECT_EQ(view->count(), 10u);
    EXPECT_EQ(view->get("gameBrand"), Value("Lucky Reels"));
    EXPECT_EQ(view->get("asset"), Value("promoRes"));
    EXPECT_EQ(view->get("cName"), Value("c5"));
    EXPECT_EQ(view->get("cType"), Value("promo"));
    EXPECT_EQ(host.journal().callsOf("Analytics", "getGameBrand").at(0).args, runtime::Values{"reels7"});

    // Clearing the journal makes the positions and counts below speak of this press alone. The
    // analytics reports are not touched by it.
    host.journal().clear();
    ASSERT_TRUE(press("ok"));
    EXPECT_EQ(reportNames().back(), "CDS/playSlot/clickPlay");
    EXPECT_EQ(paramsOf("clickPlay")->count(), 10u);
    auto navigate = dispatched("NAVIGATE_TO_MACHINE_EVENT");
    ASSERT_EQ(navigate.size(), 1u);
    EXPECT_EQ(navigate[0].asTable()->get("gameId"), Value("reels7"));
    EXPECT_EQ(navigate[0].asTable()->get("clickFrom"), Value("slotPromoOnPortal"));
    // The report has to go out before the event that leads the player to the machine.
    EXPECT_LT(firstAt("Analytics", "reportAnalytics"), firstAt("Events", "dispatch"));
    // Both buttons lose their listener, although one of them was pressed.
    EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 2u);
    EXPECT_FALSE(popups->isPopupShown());

    // The close button sends neither the report nor the event.
    show("InnerGamePopup", record);
    host.journal().clear();
    ASSERT_TRUE(press("close"));
    // The list still holds the earlier reports: the view and the click of the first opening, then
    // the view of this second one, which makes 3. A report from the close button would be the
    // fourth.
    EXPECT_EQ(reportNames().size(), 3u);
    EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
    EXPECT_TRUE(dispatched("NAVIGATE_TO_MACHINE_EVENT").empty());
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(PurchasePromotionPopupsTest, SlotComingSoonReportsTheChoiceAndCloses) {
    const std::pair<const char*, const char*> cases[] = {
        {"closeBtn", "comingSoonSlot/dialog/closeDialog"},
        {"xBtn", "comingSoonSlot/dialog/closeDialog"},
        {"ok", "comingSoonSlot/dialog/showMe"},
    };
    for (const auto& [button, report] : cases) {
        SCOPED_TRACE(button);
        // Reports pile up over the cases, so each case looks from this index on. Two are sent per
        // case, so the first case reads from 0, the second from 2 and the third from 4.
        size_t before = host.module<host::DesktopAnalytics>()->reports().size();
        // Cleared before the opening rather than after it, so that the showPopup count below
        // includes the popup's own opening.
        host.journal().clear();
        show("SlotComingSoonPopup", Table::record({{"gameBrand", "Gold Rush"}}));
        ASSERT_TRUE(press(button));
        auto names = reportNames();
        EXPECT_EQ(std::vector<std::string>(names.begin() + before, names.end()),
                  (std::vector<std::string>{"comingSoonSlot/iso/viewDialog", report}));
        for (size_t i = before; i < names.size(); ++i) {
            // reportNames() makes one name per report in the same order, so an index into the
            // names also fits the reports.
            const auto& params = host.module<host::DesktopAnalytics>()->reports()[i].params;
            EXPECT_EQ(params->count(), 1u);
            EXPECT_EQ(params->get("gameBrand"), Value("Gold Rush"));
        }
        // Every case expects all three listeners to go, whichever button was pressed.
        EXPECT_EQ(count("Scene", "removeButtonClickEventListener"), 3u);
        EXPECT_EQ(count("Popup", "showPopup"), 1u);  // its own opening only: it opens nothing
        EXPECT_FALSE(popups->isPopupShown());
    }
}

// The purchase-success popup: a purchase of 4000 coins whose new balance is 90000, earning 120 loyalty points, by a
// player whose tier before it was 2 ("5%" chip bonus).
struct PurchaseSuccessTest : PurchasePromotionPopupsTest {
    PurchaseSuccessTest() {
        scenes->setAssetRoot(std::string(ORVO_TEST_DATA) + "/app");
        host.module<host::DesktopAppConfig>()->setProperty("velmarEnabled", true);
        // The widgets take the tier from this stored status: tier 2 gives the "+5% Chips" text and
        // the badge for tier 2.
        host.settings().sales.velmarPreviousStatus =
            Value(Table::record({{"success", true}, {"status", Value(Table::record({{"tier", 2}}))}}));
        host.module<host::DesktopAnalytics>()->values().xp = 10;
        host.module<host::DesktopAnalytics>()->values().casinoLevel = 7;
        // Chosen to differ from the purchase's newBalance of 90000, so a report that took the
        // balance from here would be caught.
        host.module<host::DesktopAnalytics>()->values().balance = 555;
    }
    // Builds a new record on each call, so a test can change one without touching another. The
    // given fields are set after the standard ones and replace them: {"velmarAwardedPoints", 0}
    // takes the place of 120.
    static TableRef purchase(std::initializer_list<std::pair<Value, Value>> fields = {}) {
        auto record = Table::record({{"itemAmount", 4000},
                                     {"priceInUSD", 3.99},
                                     {"itemId", "coins_4k"},
                                     {"asset", "storeRes"},
                                     {"cName", "c9"},
                                     {"cType", "store"},
                                     {"ruleId", "r2"},
                                     {"flowId", "f3"},
                                     {"sourceName", "lobby"},
                                     {"aType", "coins"},
                                     {"newBalance", 90000},
                                     {"newBalanceVersion", 12},
                                     {"velmarAwardedPoints", 120}});
        for (const auto& [k, v] : fields) record->set(k, v);
        return record;
    }
    void open(const TableRef& record, const std::string& sceneFile = {}) {
        // Journal and printed lines start anew with each opening, so later checks on them cover
        // this opening and what follows. The analytics reports stay, which is why tests compare
        // finance() with an earlier size or use a running index.
        host.journal().clear();
        host.clearPrinted();
        show("PurchaseSuccess", record, sceneFile);
        // A failure here ends open() but not the test that called it.
        ASSERT_TRUE(popups->isPopupShown());
    }
    // The pointers lead to the reports themselves, not to copies. The tests therefore ask for the
    // list again after each press instead of keeping an old one while new reports come in.
    std::vector<const host::DesktopAnalytics::Report*> finance() const {
        std::vector<const host::DesktopAnalytics::Report*> out;
        for (const auto& r : host.module<host::DesktopAnalytics>()->reports())
            if (r.call == "reportFinanceAnalytics") out.push_back(&r);
        return out;
    }
    // Gives null when the placeholder is missing, has no such child, or the child is not a
    // FrameEntity. Tests use that null to show that a widget was not added. A popup must be open,
    // because the scene is used unchecked.
    std::shared_ptr<host::FrameEntity> widgetPart(const char* placeholder, const char* child) const {
        auto holder = scene()->get(placeholder);
        return std::dynamic_pointer_cast<host::FrameEntity>(holder ? holder->get(child) : nullptr);
    }
    // Needs an open popup whose scene has an "amount" entity; an entity without text gives an
    // empty string.
    std::string amountText() const {
        return std::dynamic_pointer_cast<host::FrameEntity>(scene()->get("amount"))->props().text.value_or("");
    }
};

TEST_F(PurchaseSuccessTest, TheFinanceReportCarriesThePurchaseByItsKindAndTheScriptsTextForms) {
    // These fields are the same for every kind of purchase. The app_ pair keeps the record's own
    // price and amount, 3.99 and 4000, even when the AppCharge values are the ones charged, and
    // the balance is the record's newBalance.
    const Fields common = {{"xp", 10},
                           {"casinoLevel", 7},
                           {"balance", 90000},
                           {"flowId", "f3"},
                           {"ruleId", "r2"},
                           {"asset", "storeRes"},
                           {"cName", "c9"},
                           {"cType", "store"},
                           {"sourceName", "lobby"},
                           {"itemId", "coins_4k"},
                           {"aType", "coins"},
                           {"app_priceInUSD", 3.99},
                           {"app_coinAmount", 4000}};
    struct Case {
        const char* title;
        TableRef record;
        const char* feature;
        const char* action;
        // The fields that differ by kind; together with the common ones they must make up the
        // whole report.
        Fields own;
        const char* shown;
    };
    // With isAppCharge set, the AppCharge price and amount take the place of the record's: 4.49
    // and 5000 instead of 3.99 and 4000. If they are absent, the record's own are used and the ac_
    // price and amount are left out. The free gift has an AppCharge amount but isAppCharge is
    // false, so 5000 appears under ac_coinAmount while coinAmount stays 4000. Flags travel as
    // text: an absent flag or store becomes "nil", an absent trigger an empty string.
    const Case cases[] = {
        {"through AppCharge",
         purchase({{"isAppCharge", true},
                   {"appChargeItemAmount", 5000},
                   {"appChargePriceInUSD", 4.49},
                   {"store", "appcharge"},
                   {"trigger", "lowBalance"},
                   {"isExConfig", true},
                   {"isExPurchase", false}}),
         "sale",
         "buyCoinsComplete",
         {{"priceInUSD", 4.49},
          {"ac_priceInUSD", 4.49},
          {"coinAmount", 5000},
          {"ac_coinAmount", 5000},
          {"ac_purchase", "true"},
          {"ex_config", "true"},
          {"ex_purchase", "false"},
          {"store", "appcharge"},
          {"trigger", "lowBalance"}},
         "5,000"},
        {"AppCharge set without its amount or price",
         purchase({{"isAppCharge", true}}),
         "sale",
         "buyCoinsComplete",
         {{"priceInUSD", 3.99},
          {"coinAmount", 4000},
          {"ac_purchase", "true"},
          {"ex_config", "nil"},
          {"ex_purchase", "nil"},
          {"store", "nil"},
          {"trigger", ""}},
         "4,000"},
        {"a free gift",
         purchase({{"isFreebie", true},
                   {"faucetId", "daily"},
                   {"isAppCharge", false},
                   {"appChargeItemAmount", 5000},
                   {"store", "google"}}),
         "freebies",
         "claimFreebieComplete",
         {{"priceInUSD", 3.99},
          {"coinAmount", 4000},
          {"ac_coinAmount", 5000},
          {"faucetId", "daily"},
          {"ac_purchase", "false"},
          {"ex_config", "nil"},
          {"ex_purchase", "nil"},
          {"store", "google"},
          {"trigger", ""}},
         "4,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        size_t before = finance().size();
        open(c.record);
        EXPECT_EQ(amountText(), c.shown);
        ASSERT_TRUE(press("ok"));
        auto reports = finance();
        // Exactly one more report than before the opening: opening the popup sends no finance
        // report, or sends it in place of the closing one, which the checks below would show.
        ASSERT_EQ(reports.size(), before + 1);
        const auto& r = *reports.back();
        EXPECT_EQ(r.feature, c.feature);
        EXPECT_EQ(r.context, "complete");
        EXPECT_EQ(r.action, c.action);
        Fields expected = common;
        // insert() would keep a common field rather than replace it, so the keys under "own" must
        // not repeat those in "common".
        expected.insert(c.own.begin(), c.own.end());
        // Whole maps are compared, so a field too many fails just as a missing or wrong one does.
        EXPECT_EQ(flat(Value(r.params)), expected);
        EXPECT_FALSE(popups->isPopupShown());
    }
    // The purchase popup sends no plain report, and the balance is the purchase's own.
    EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
}

TEST_F(PurchaseSuccessTest, OpeningShowsTheAmountPlaysItsMusicAndAnnouncesItself) {
    open(purchase());
    auto shown = host.journal().callsOf("Entity", "setNumberWithParams").at(0).args;
    // The first four arguments are compared: the entity, the amount and the two that follow.
    // Whatever comes after them is left out, and a shorter call would be filled up with nil and
    // fail.
    shown.resize(4);
    EXPECT_EQ(shown, (runtime::Values{host::Journal::ref(Value(scene()->get("amount"))), 4000, true, 2}));
    // The five characters of "4,000" have four gaps of 2 between them, 8 in all. Half of 50 and
    // half of 8 are taken from 300, so x is 300 - 25 - 4 = 271.
    EXPECT_EQ(scene()->get("textArea")->x(), 300 - 50 / 2.0 - 4 * 2 / 2.0);  // "4,000" with its spacing, centred
    // Both kinds of sound call go into one list, so their order relative to each other is checked
    // as well. The name is the second argument.
    std::vector<Value> sounds;
    for (const auto& call : host.journal().calls())
        if (call.module == "Scene" && (call.call == "playSound" || call.call == "playRandomSound"))
            sounds.push_back(call.args.at(1));
    EXPECT_EQ(sounds, (std::vector<Value>{"bg", "bg_loop", "bgMusic"}));
    auto opened = dispatched("PurchaseSuccessPopupOpened");
    ASSERT_EQ(opened.size(), 1u);
    // The event carries no payload; its id is the whole message.
    EXPECT_TRUE(opened[0].isNil());
    EXPECT_LT(firstAt("Scene", "playRandomSound"), firstAt("Events", "dispatch"));
}

TEST_F(PurchaseSuccessTest, TheLoyaltyWidgetsShowThePointsAndTheBonusOfThePreviousTierWrittenBeforeTheyAreAdded) {
    open(purchase());
    // The last scene loaded from a file during the opening is the widgets' one. Its final argument
    // is the id under which other tests look the scene up to see whether it is still loaded.
    EXPECT_EQ(host.journal().callsOf("GameScene", "createFromFile").back().args,
              (runtime::Values{"velmarWidgets.scene", kPopupScenes, false, false, "velmarWidgetsSuccessPopup"}));
    // The tier must come from the stored previous status, so the current status is not asked for
    // at all.
    EXPECT_EQ(count("Velmar", "getVelmarStatus"), 0u);
    EXPECT_EQ(widgetPart("VelmarGrantPointsTmp_ph", "valueTxt")->props().text, "120");
    auto badge = widgetPart("VelmarGrantPointsTmp_ph", "badge_ph");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->props().centerTexture);
    EXPECT_NE(badge->props().picture.value_or("").find("badge.png"), std::string::npos);
    // This loop would also pass with no call made; the picture check above it is what shows that a
    // badge was set. Here each lookup must name tier 2.
    for (const auto& call : host.journal().callsOf("Velmar", "getBadgeResourcePath"))
        EXPECT_EQ(call.args, (runtime::Values{false, 2}));
    EXPECT_EQ(widgetPart("VelmarChipsIncreasementTmp_ph", "valueTxt")->props().text, "+5% Chips");
    // A normal opening prints nothing, so any warning fails the test.
    EXPECT_TRUE(host.printed().empty());

    // Each widget is written and badged before it is added, and the popup's handle goes after the adding.
    std::vector<std::string> order;
    for (const auto& call : host.journal().calls())
        if (call.module == "Entity" && (call.call == "setStringWithParams" || call.call == "createFromCache" ||
                                        call.call == "addChild" || call.call == "release"))
            order.push_back(call.call);
    // The first four calls belong to the points widget and the last three to the chips widget. The
    // second has no createFromCache because it carries no badge.
    EXPECT_EQ(order, (std::vector<std::string>{"setStringWithParams", "createFromCache", "addChild", "release",
                                               "setStringWithParams", "addChild", "release"}));
    // The popup has released its handle by now, so the widget must live on as a child of its
    // placeholder.
    EXPECT_TRUE(widgetPart("VelmarChipsIncreasementTmp_ph", "valueTxt")->isValid());
    ASSERT_TRUE(press("xBtn"));
}

TEST_F(PurchaseSuccessTest, WithoutTheProgrammeItsPreviousStatusOrPointsThereAreNoWidgets) {
    auto& sales = host.settings().sales;
    struct Case {
        const char* title;
        std::function<void()> arrange;
        Value points;
        // Whether the popup got as far as loading the widget scene before it decided against the
        // widgets.
        bool sceneLoaded;
    };
    // The order matters: the loop puts the setting and the previous status back after each case,
    // but a removed module stays removed, so that case has to be the last. The first two cases and
    // the last one stop before the scene is loaded. The three about points load it first and then
    // find no positive number; the text "120" does not count as one.
    const Case cases[] = {
        {"switched off", [&] { host.module<host::DesktopAppConfig>()->setProperty("velmarEnabled", false); }, 120,
         false},
        {"a failed previous status",
         [&] {
             sales.velmarPreviousStatus = Value(Table::record({{"success", false}}));
         },
         120, false},
        {"no points", [] {}, 0, true},
        {"points absent", [] {}, Value(), true},
        {"points as text", [] {}, "120", true},
        {"no module", [&] { host.removeModule<host::Velmar>(); }, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.arrange();
        open(purchase({{"velmarAwardedPoints", c.points}}));
        EXPECT_FALSE(widgetPart("VelmarGrantPointsTmp_ph", "valueTxt"));
        EXPECT_FALSE(widgetPart("VelmarChipsIncreasementTmp_ph", "valueTxt"));
        // The widget scene is loaded before the points are looked at.
        EXPECT_EQ(bool(scenes->getSceneById(Value("velmarWidgetsSuccessPopup"))), c.sceneLoaded);
        // Leaving the widgets out is a normal outcome and prints no warning.
        EXPECT_TRUE(host.printed().empty());
        ASSERT_TRUE(press("ok"));
        // Closing must also drop a widget scene that was loaded but never used.
        EXPECT_FALSE(scenes->getSceneById(Value("velmarWidgetsSuccessPopup")));
        // Undoes what the arrange step may have changed, so the next case starts from the enabled
        // programme and tier 2.
        host.module<host::DesktopAppConfig>()->setProperty("velmarEnabled", true);
        sales.velmarPreviousStatus =
            Value(Table::record({{"success", true}, {"status", Value(Table::record({{"tier", 2}}))}}));
    }
}

TEST_F(PurchaseSuccessTest, APreviousTierWithoutChipBonusShowsThePointsAlone) {
    auto& sales = host.settings().sales;
    // Tier 1 is known but has no chip bonus, so nothing is printed. Tier 9 is unknown, which costs
    // the chips widget and prints a line; the points widget appears for both.
    const std::pair<double, const char*> tiers[] = {{1, nullptr},
                                                    {9, "PurchaseSuccessPopup: Velmar has no tier 9; no chip bonus"}};
    for (const auto& [tier, line] : tiers) {
        SCOPED_TRACE(tier);
        sales.velmarPreviousStatus =
            Value(Table::record({{"success", true}, {"status", Value(Table::record({{"tier", tier}}))}}));
        open(purchase());
        EXPECT_EQ(widgetPart("VelmarGrantPointsTmp_ph", "valueTxt")->props().text, "120");
        EXPECT_FALSE(widgetPart("VelmarChipsIncreasementTmp_ph", "valueTxt"));
        // The badge is asked for with the tier as given, even for the unknown 9.
        EXPECT_EQ(host.journal().callsOf("Velmar", "getBadgeResourcePath").at(0).args, (runtime::Values{false, tier}));
        if (line) {
            EXPECT_TRUE(printed(line));
        } else {
            EXPECT_TRUE(host.printed().empty());
        }
        ASSERT_TRUE(press("ok"));
    }
}

TEST_F(PurchaseSuccessTest, TheBackKeyClosesOnceAndTheNextPressesDoNothing) {
    open(purchase());
    // A weak pointer, so the test does not keep the popup alive itself. The check that it is not
    // yet expired gives the later check for expiry its meaning.
    std::weak_ptr<runtime::Object> popup = popups->shownState()->global("_module").asObject();
    ASSERT_FALSE(popup.expired());
    // Two presses within one call of the popup's state: the second finds the popup closing.
    auto* state = popups->shownState();
    Value back = state->global("onBackPressed");
    ASSERT_TRUE(back.isFunction());
    Value first, second;
    // Running both presses inside one host call keeps the popup's state in use until the second
    // has returned.
    host.call(state, [&] {
        first = (*back.asFunction())({});
        second = (*back.asFunction())({});
    });
    EXPECT_TRUE(first.isNil());  // the key is not reported as taken
    EXPECT_TRUE(second.isNil());
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_FALSE(popups->backPressed());  // after closePopup the host has no popup for the key

    // Two presses, yet one report, one closing event and one closePopup.
    ASSERT_EQ(finance().size(), 1u);
    EXPECT_EQ(finance()[0]->action, "buyCoinsComplete");
    auto closed = dispatched("PurchaseSuccessPopupClosed");
    ASSERT_EQ(closed.size(), 1u);
    // Comparing the payload whole shows that it holds the balance and its version and nothing
    // else.
    EXPECT_EQ(flat(closed[0]), (Fields{{"newBalance", 90000}, {"newBalanceVersion", 12}}));
    EXPECT_EQ(count("Popup", "closePopup"), 1u);
    // Closing: the buttons' listeners (entity form), the report, the event, then closePopup; then the widget
    // scene and the popup are gone.
    EXPECT_EQ(count("Entity", "removeButtonClickEventListener"), 2u);
    EXPECT_LT(firstAt("Entity", "removeButtonClickEventListener"), firstAt("Analytics", "reportFinanceAnalytics"));
    EXPECT_LT(firstAt("Analytics", "reportFinanceAnalytics"), firstAt("Popup", "closePopup"));
    // The test still holds the function in "back", so this also shows that the key handler does
    // not keep the popup alive.
    EXPECT_TRUE(popup.expired());
    EXPECT_FALSE(scenes->getSceneById(Value("velmarWidgetsSuccessPopup")));

    // The key through the host sends what the ok button sends.
    open(purchase());
    ASSERT_TRUE(press("ok"));
    open(purchase());
    EXPECT_TRUE(popups->backPressed());
    auto reports = finance();
    // In order: the closing by the two presses above, the one by the ok button, and the one by the
    // key through the host. The last two must carry the same fields.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(flat(Value(reports[2]->params)), flat(Value(reports[1]->params)));
    EXPECT_EQ(dispatched("PurchaseSuccessPopupClosed").size(), 1u);  // since the second opening
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(PurchaseSuccessTest, ASceneWithOkAloneAndNoWidgetPlaceholdersClosesCleanly) {
    // Borrows another popup's scene to stand in for one with few of the expected entities.
    open(purchase(), "InnerGamePopup.json");
    ASSERT_TRUE(press("ok"));
    EXPECT_EQ(finance().size(), 1u);
    EXPECT_EQ(dispatched("PurchaseSuccessPopupClosed").size(), 1u);
    // One listener is removed here instead of two, since the popup found one of its buttons in
    // this scene.
    EXPECT_EQ(count("Entity", "removeButtonClickEventListener"), 1u);
    EXPECT_FALSE(popups->isPopupShown());
    // The full list is compared: the missing sound is mentioned, while the missing button and
    // placeholders pass without a line.
    EXPECT_EQ(host.printed(),
              std::vector<std::string>{"Scene.playRandomSound on \"InnerGamePopup\": no sound \"bgMusic\""});
}

}  // namespace
