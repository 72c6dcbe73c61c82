/*
 * Opens a CDSPopup in a desktop host, presses its buttons or sends it events, and compares the
 * host's journal, its printed lines and the scene's entities with what is expected. open()
 * prepares each run: it registers the popup with a scene file and an asset folder, clears the
 * journal and the printed lines, then shows the popup. What the helpers read from the journal
 * therefore covers only the time since the latest open(). Host settings and properties are not
 * reset there, so a test sets them before opening and they stay for its later openings. Loops that
 * reopen the popup close it at the end of each case.
 */
#include "popups/CDSPopup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopModules.h"
#include "host/desktop/DesktopPopupModules.h"
#include "host/modules/Velmar.h"
#include "host/scene/FrameEntity.h"
#include "host/test/TestServerTimeManager.h"
#include "popups/PopupFixture.h"
#include "runtime/NumberText.h"

namespace {

using namespace popuptest;
using orvo::popups::CDSPopup;

struct CDSPopupTest : PopupFixture {
    // Set only by an open() that writes asset data, so the destructor removes nothing when no
    // folder was made.
    std::filesystem::path assets;

    CDSPopupTest() {
        scenes->setAssetRoot(std::string(ORVO_TEST_DATA) + "/app");
        host.module<host::DesktopAppConfig>()->setProperty("velmarEnabled", true);
    }
    ~CDSPopupTest() override {
        if (!assets.empty()) std::filesystem::remove_all(assets);
    }

    // Fields given here replace the defaults of the same name: offer({{"contentType", "ltSale"}})
    // changes the type but keeps flow-7 and menu.
    static TableRef offer(std::initializer_list<std::pair<Value, Value>> fields = {}) {
        auto record = Table::record({{"flowId", "flow-7"}, {"contentType", "offer"}, {"sourceName", "menu"}});
        for (const auto& [k, v] : fields) record->set(k, v);
        return record;
    }
    // Makes one record per number, in order. The position decides which placeholder shows it, so
    // points({150, 300}) puts 150 in _ph1 and 300 in _ph2.
    static Value points(std::initializer_list<double> list) {
        auto out = Table::make();
        for (double p : list) out->append(Value(Table::record({{"velmarPointsToGet", p}})));
        return Value(out);
    }
    // Opens the popup on that scene, with an asset-data file holding `assetData` when it is given.
    void open(const TableRef& record, const std::string& sceneFile = "CDSPopup.json",
              const std::string& assetData = {}) {
        std::string folder = "/nowhere/";
        if (!assetData.empty()) {
            // The process id and the test's name keep the folders of tests running at the same
            // time apart. Later calls within one test use the same folder and overwrite the file.
            assets = std::filesystem::temp_directory_path() /
                     ("cdspopup-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(assets);
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before show() opens the popup.
            std::ofstream(assets / "assetData.json") << assetData;
            folder = assets.string() + "/";
        }
        popups->setEntry("CDSPopup", {"CDSPopup", kPopupScenes + "/" + sceneFile, folder});
        host.journal().clear();
        host.clearPrinted();
        show("CDSPopup", record);
    }
    // Null when the scene has no such id or the entity is of another class. text() dereferences
    // the result unchecked, so it needs an id that exists.
    std::shared_ptr<host::FrameEntity> entity(const std::string& id) const {
        return std::dynamic_pointer_cast<host::FrameEntity>(scene()->get(Value(id)));
    }
    std::string text(const std::string& id) const { return entity(id)->props().text.value_or("<none>"); }
    // The argument lists (after the entity, absent trailing ones left out) of the calls of that name on it.
    std::vector<runtime::Values> callsOn(const std::shared_ptr<host::Entity>& e, const char* call) const {
        std::vector<runtime::Values> out;
        // The journal holds entities as references, so the entity is put in the same form before
        // it is compared with a call's first argument.
        Value self = host::Journal::ref(Value(e));
        for (const auto& c : host.journal().callsOf("Entity", call)) {
            if (c.args.empty() || c.args[0] != self) continue;
            runtime::Values given(c.args.begin() + 1, c.args.end());
            while (!given.empty() && given.back().isNil()) given.pop_back();
            out.push_back(std::move(given));
        }
        return out;
    }
    std::vector<runtime::Values> args(const char* module, const char* call) const {
        std::vector<runtime::Values> out;
        for (const auto& c : host.journal().callsOf(module, call)) out.push_back(c.args);
        return out;
    }
    std::vector<Value> triggers() const {
        std::vector<Value> out;
        for (const auto& c : host.journal().callsOf("CDSHandler", "internalTrigger")) out.push_back(c.args.at(0));
        return out;
    }
    std::vector<Value> alerts() const {
        std::vector<Value> out;
        for (const auto& c : host.journal().callsOf("Alerts", "showSimpleAlert")) {
            EXPECT_EQ(c.args.at(0), Value("CDSPopup - Progressive Jackpot Configuration"));
            out.push_back(c.args.at(1));
        }
        return out;
    }
    // Null when no popup is shown. The instance is found through the global _module of the shown
    // popup's own script state.
    std::shared_ptr<CDSPopup> popup() const {
        auto* state = popups->shownState();
        return state ? state->global("_module").as<CDSPopup>() : nullptr;
    }
};

TEST_F(CDSPopupTest, TheCloseButtonFiresTheStoreOrLowBalanceTriggerAndTheOtherWaysOutFireNone) {
    struct Case {
        const char* contentType;
        const char* sourceName;
        const char* button;
        std::vector<Value> fired;
    };
    // On closeBtn the trigger depends on both fields: with lowBalance as the source, store fires
    // closedStore and offer fires closedLowBalance, while an offer from the menu fires none. The
    // other rows take the pair that fires closedStore and leave by another button.
    for (const Case& c :
         {Case{"store", "lowBalance", "closeBtn", {"closedStore"}},
          Case{"offer", "lowBalance", "closeBtn", {"closedLowBalance"}}, Case{"offer", "menu", "closeBtn", {}},
          Case{"store", "lowBalance", "buyBtn1", {}}, Case{"store", "lowBalance", "showBtn", {}},
          Case{"store", "lowBalance", "showStoreBtn", {}}, Case{"store", "lowBalance", "tosBtn", {}}}) {
        SCOPED_TRACE(std::string(c.contentType) + " " + c.sourceName + " " + c.button);
        open(offer({{"contentType", c.contentType}, {"sourceName", c.sourceName}}));
        ASSERT_TRUE(press(c.button));
        EXPECT_EQ(triggers(), c.fired);
        EXPECT_FALSE(popups->isPopupShown());
        EXPECT_EQ(count("Analytics", "reportAnalytics"), 0u);
    }
    // The time running out closes with no trigger either.
    open(offer({{"contentType", "ltSale"}, {"sourceName", "lowBalance"}}));
    host.module<host::Events>()->dispatch("MSG_SPECIAL_DEAL_TIMER_TIMES_UP");
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_TRUE(triggers().empty());
}

TEST_F(CDSPopupTest, BuyButtonsAreWiredUpToTheFirstGapAndBuyTheirZeroBasedOffer) {
    open(offer());
    std::vector<Value> wired;
    for (const auto& a : args("Scene", "addEventListener")) wired.push_back(a.at(1));
    EXPECT_EQ(wired, (std::vector<Value>{"closeBtn", "tosBtn", "showBtn", "showStoreBtn", "buyBtn1", "buyBtn2"}));
    // buyBtn4 comes after the gap at buyBtn3, so it has no listener and the press leaves the popup
    // open.
    press("buyBtn4");
    EXPECT_TRUE(popups->isPopupShown());

    ASSERT_TRUE(press("buyBtn2"));
    auto buys = args("Popup", "doBuy");
    ASSERT_EQ(buys.size(), 1u);
    // Button numbers start at 1 and offers at 0: buyBtn2 buys offer 1.
    EXPECT_EQ(buys[0].at(1), Value(1));
    EXPECT_FALSE(popups->isPopupShown());
    std::vector<Value> unwired;
    for (const auto& a : args("Scene", "removeButtonClickEventListener")) unwired.push_back(a.at(1));
    EXPECT_EQ(unwired.size(), 6u);
    EXPECT_EQ(std::count(unwired.begin(), unwired.end(), Value("buyBtn4")), 0);
    EXPECT_TRUE(host.printed().end() != std::find_if(host.printed().begin(), host.printed().end(), [](auto& l) {
                    return l.find("CDSPopup buys offer 1 of its content") != std::string::npos;
                }));
}

TEST_F(CDSPopupTest, TheSaleButtonShowsTheSaleAndTheStoreButtonTheStoreOfItsFlow) {
    open(offer());
    ASSERT_TRUE(press("showBtn"));
    open(offer());
    ASSERT_TRUE(press("showStoreBtn"));
    // The second open() cleared the journal, so this is the call made for showStoreBtn, with the
    // flow id as its second argument.
    auto shown = args("Popup", "showSale");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 2u);
    EXPECT_EQ(shown[0].at(1), Value("flow-7"));
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(CDSPopupTest, TheTermsLinkIsTheConfiguredOneWhenGivenAndNotEmptyElseTheAppsOwn) {
    struct Case {
        const char* name;
        Value configured;
        std::string opened;
    };
    std::string own = host.settings().app.tosLink;
    for (const Case& c : {Case{"configured", "https://example.com/tos", "https://example.com/tos"},
                          Case{"empty", "", own}, Case{"absent", {}, own}}) {
        SCOPED_TRACE(c.name);
        host.module<host::DesktopAppConfig>()->setProperty("termsOfServiceUrl", c.configured);
        open(offer());
        ASSERT_TRUE(press("tosBtn"));
        EXPECT_EQ(host.module<host::DesktopWebUtils>()->launched().back(), c.opened);
        // The app's own link is asked for only when the property is absent or empty; with a
        // configured link the count stays 0.
        EXPECT_EQ(count("AppProperties", "getTOSLink"), c.opened == own ? 1u : 0u);
        EXPECT_FALSE(popups->isPopupShown());
    }
}

TEST_F(CDSPopupTest, TextsNameAndStoreLevelFillTheirEntities) {
    struct Case {
        const char* name;
        Value stored;
        const char* shown;
    };
    host.module<host::DesktopAnalytics>()->values().storeLevel = 4;
    // Only an absent name becomes "you". An empty one is shown empty, unlike the terms link, where
    // empty counts as absent.
    for (const Case& c : {Case{"given", "Dana", "Dana"}, Case{"absent", {}, "you"}, Case{"empty", "", ""}}) {
        SCOPED_TRACE(c.name);
        host.module<host::DesktopAppConfig>()->setProperty("userFirstName", c.stored);
        // Each key names the entity to fill. noSuchEntity is not in the scene and must not keep
        // offerTitle from being filled.
        auto props = Table::record({{"offerTitle", "Mega Sale"}, {"noSuchEntity", "ignored"}});
        open(offer({{"customProperties", Value(props)}}));
        EXPECT_EQ(text("first_name"), c.shown);
        EXPECT_EQ(callsOn(entity("first_name"), "setStringWithParams"),
                  (std::vector<runtime::Values>{{c.shown, true}}));
        EXPECT_EQ(callsOn(entity("storeLevelTxt"), "setNumberWithParams"), (std::vector<runtime::Values>{{4, true}}));
        // The custom text with the spacing its scene file gives, centred with its text area on the marker.
        EXPECT_EQ(callsOn(entity("offerTitle"), "setStringWithParams"),
                  (std::vector<runtime::Values>{{"Mega Sale", true, 2}}));
        // The group is the text plus 30 for what stands beside it. A text 100 wide would make 130,
        // so the area would start at 400 - 65 = 335.
        double width = entity("offerTitle")->getTextWidth() + 30;
        EXPECT_DOUBLE_EQ(entity("textArea")->props().x, 400 - width / 2);
        ASSERT_TRUE(press("closeBtn"));
    }
}

TEST_F(CDSPopupTest, WithACuePointMarkerTheCloseButtonIsArmedOnceAtTheCuePoint) {
    open(offer(), "CDSPopupCue.json");
    press("closeBtn");
    EXPECT_TRUE(popups->isPopupShown());
    EXPECT_EQ(count("Scene", "addEventListener"), 1u);  // buyBtn1 alone
    // Runs at most three frames of half a second and stops as soon as the second listener appears,
    // so the cue point must come within 1.5 seconds.
    for (int i = 0; i < 3 && count("Scene", "addEventListener") < 2; ++i) host.frame(0.5);
    EXPECT_EQ(count("Scene", "addEventListener"), 2u);
    // Any sender's cue point would arm it, but only once.
    host.module<host::Events>()->dispatch("closeBtnCuePoint");
    EXPECT_EQ(count("Scene", "addEventListener"), 2u);
    ASSERT_TRUE(press("closeBtn"));
    EXPECT_FALSE(popups->isPopupShown());
}

TEST_F(CDSPopupTest, CountdownTexts) {
    struct Case {
        Value seconds;
        const char* full;
        const char* minutes;
    };
    // 3725 is 1 * 3600 + 2 * 60 + 5, shown as 01:02:05. Fractions are cut, so 59.9 gives 59. The
    // short form drops the hours instead of adding them to the minutes, so 90000, exactly 25
    // hours, gives 00:00. Hours may take three digits. Nil, a negative number and a text, even
    // "3725", count as zero.
    for (const Case& c :
         {Case{3725, "01:02:05", "02:05"}, Case{59.9, "00:00:59", "00:59"}, Case{90000, "25:00:00", "00:00"},
          Case{360000, "100:00:00", "00:00"}, Case{{}, "00:00:00", "00:00"}, Case{-5, "00:00:00", "00:00"},
          Case{"3725", "00:00:00", "00:00"}}) {
        SCOPED_TRACE(runtime::toText(c.seconds));
        EXPECT_EQ(CDSPopup::countdownText(c.seconds, false), c.full);
        EXPECT_EQ(CDSPopup::countdownText(c.seconds, true), c.minutes);
    }
}

TEST_F(CDSPopupTest, ALimitedTimeSaleCountsDownFromItsTicksAndClosesWhenTheTimeIsUp) {
    open(offer({{"contentType", "ltSale"}, {"secondsLeft", 3725}}));
    EXPECT_EQ(text("expirationTime"), "01:02:05");
    EXPECT_EQ(callsOn(entity("expirationTime"), "setStringWithParams"), (std::vector<runtime::Values>{{"01:02:05"}}));
    host.module<host::Events>()->dispatch("MSG_SPECIAL_DEAL_TIMER_TICK", Value(Table::record({{"secondsLeft", 61}})));
    EXPECT_EQ(text("expirationTime"), "00:01:01");
    ASSERT_TRUE(press("closeBtn"));

    // The short form, and the desktop's own count-down to the end of the sale.
    open(offer({{"contentType", "ltSale"}, {"secondsLeft", 2}}), "CDSPopupCue.json");
    EXPECT_EQ(text("expirationTime"), "00:02");
    // Two frames of one second use up the two seconds left; the times-up event is then sent once
    // without the test's help, and the popup closes.
    host.frame(1);
    EXPECT_EQ(text("expirationTime"), "00:01");
    host.frame(1);
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_EQ(dispatched("MSG_SPECIAL_DEAL_TIMER_TIMES_UP").size(), 1u);

    // A scene without a count-down still closes when the time is up; content of another kind never listens.
    open(offer({{"contentType", "ltSale"}}), "CDSPopupBare.json");
    host.module<host::Events>()->dispatch("MSG_SPECIAL_DEAL_TIMER_TIMES_UP");
    EXPECT_FALSE(popups->isPopupShown());
    open(offer(), "CDSPopupBare.json");
    host.module<host::Events>()->dispatch("MSG_SPECIAL_DEAL_TIMER_TIMES_UP");
    EXPECT_TRUE(popups->isPopupShown());
    EXPECT_EQ(count("Events", "listenTo"), 0u);
}

TEST_F(CDSPopupTest, TheProgressiveJackpotClimbsToItsEndSumOrSaysWhatIsWrongWithItsConfiguration) {
    const double now = host::TestServerTimeManager::kStart;
    // Builds the JSON of the asset-data file. Times are in milliseconds while tweens are in
    // seconds: 60000 left becomes a tween of 60.
    auto data = [](double start, double end, double startSum, double endSum) {
        return R"({"progressiveJackpot": {"startTime": )" + runtime::numberText(start) + R"(, "endTime": )" +
               runtime::numberText(end) + R"(, "startSum": )" + runtime::numberText(startSum) + R"(, "endSum": )" +
               runtime::numberText(endSum) + "}}";
    };
    struct Case {
        const char* name;
        std::string assetData;
        std::vector<Value> alerts;
        // Arguments of the first number written to the counter. Empty when no climb is started,
        // and then no tween is expected either.
        std::vector<runtime::Values> shown;
        double tweenSeconds;
    };
    // Running is halfway: 1000 + 2000 * 60000 / 120000 = 2000, with 60 seconds to go. Not started
    // gives 1000 + 2000 * -60000 / 60000 = -1000, shown as 0; its alert is only a notice, and the
    // climb of 120 seconds still begins. Ended and shrinking reports both problems, not just the
    // first. Incomplete lacks endSum and ends with neither an alert nor a number.
    const Case cases[] = {
        {"running", data(now - 60000, now + 60000, 1000, 3000), {}, {{2000}}, 60},
        {"not started",
         data(now + 60000, now + 120000, 1000, 3000),
         {"Don't worry that the value is small. it will reach (1000) on epoch time: 1767225660000."},
         {{0}},  // the climb would start at -1000
         120},
        {"ended and shrinking",
         data(now - 120000, now - 60000, 3000, 1000),
         {"endTime < NOW.", "endSum < startSum."},
         {},
         0},
        {"reversed",
         data(now + 60000, now + 30000, 1000, 3000),
         {"endTime <= startTime in the sent arguments."},
         {},
         0},
        {"incomplete", R"({"progressiveJackpot": {"startTime": 1, "endTime": 2, "startSum": 3}})", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.module<host::TestServerTimeManager>()->setServerTime(now);
        open(offer(), "CDSPopup.json", c.assetData);
        EXPECT_EQ(alerts(), c.alerts);
        auto counter = entity("progressive_jackpot_num");
        EXPECT_EQ(callsOn(counter, "setNumberWithParams"), c.shown);
        auto tweens = callsOn(counter, "setNumberWithTween");
        ASSERT_EQ(tweens.size(), c.shown.empty() ? 0u : 1u);
        if (!tweens.empty()) {
            EXPECT_EQ(tweens[0].at(0), Value(3000));
            EXPECT_DOUBLE_EQ(tweens[0].at(1).asNumber(), c.tweenSeconds);
            EXPECT_EQ(runtime::field(tweens[0].at(2), "easeFunc"), Value("easeNone"));
        }
        ASSERT_TRUE(press("closeBtn"));
    }
    // 50.1 out of 100 is a share of 0.501, so the value is 1000 + 0.501 * 2000 = 2002.
    EXPECT_EQ(CDSPopup::jackpotValue(0, 100, 1000, 3000, 50.1), 2002);
}

TEST_F(CDSPopupTest, TheVipLayersFollowTheLevelAndAnAbsentLevelIsNoMember) {
    struct Case {
        Value level;
        const char* state;
        bool background;
    };
    // The two layers follow different rules: for platinum the top layer falls back to nonMember
    // while the background stays visible. Nil acts as nonMember in both.
    for (const Case& c : {Case{"gold", "gold", true}, Case{"nonMember", "nonMember", false},
                          Case{{}, "nonMember", false}, Case{"platinum", "nonMember", true}}) {
        SCOPED_TRACE(runtime::toText(c.level));
        open(offer({{"vipLevel", c.level}}));
        EXPECT_EQ(entity("vipTopLayer")->getState(), Value(c.state));
        EXPECT_EQ(entity("vipBGLayer")->props().visible, c.background);
        ASSERT_TRUE(press("closeBtn"));
    }
}

TEST_F(CDSPopupTest, LoyaltyWidgetsShowThePointsAndTheTiersChipBonusWithItsBadge) {
    open(offer({{"velmar", points({150, 300})}}));
    // Looks up the child inside the placeholder and gives null when either is missing, which the
    // check for an absent chip widget relies on.
    auto widget = [&](const char* placeholder, const char* child) {
        auto holder = scene()->get(placeholder);
        auto e = holder ? holder->get(child) : nullptr;
        return std::dynamic_pointer_cast<host::FrameEntity>(e);
    };
    EXPECT_EQ(widget("VelmarGrantPointsTmp1_ph1", "valueTxt")->props().text, "150");
    EXPECT_EQ(widget("VelmarGrantPointsTmp1_ph2", "valueTxt")->props().text, "300");
    // Template 1 has a separate chipsTxt, so its valueTxt holds the percentage alone; template 2
    // carries both in valueTxt.
    EXPECT_EQ(widget("VelmarChipsIncreasementTmp1_ph1", "chipsTxt")->props().text, "Chips");
    EXPECT_EQ(widget("VelmarChipsIncreasementTmp1_ph1", "valueTxt")->props().text, "+5%");
    EXPECT_EQ(widget("VelmarChipsIncreasementTmp2_ph2", "valueTxt")->props().text, "+5% Chips");
    auto badge = widget("VelmarGrantPointsTmp1_ph2", "badge_ph");
    EXPECT_TRUE(badge->props().centerTexture);
    EXPECT_NE(badge->props().picture.value_or("").find("badge.png"), std::string::npos);
    EXPECT_EQ(args("Velmar", "getBadgeResourcePath").at(0), (runtime::Values{false}));
    // The popup's own handle on each widget went once it was written; the placeholders keep them.
    EXPECT_EQ(args("Entity", "release").size(), 4u);
    // The four releases match the two points widgets and the two chip widgets. This one is still
    // valid, so giving up the handle does not destroy the widget.
    EXPECT_TRUE(widget("VelmarChipsIncreasementTmp2_ph2", "valueTxt")->isValid());
    EXPECT_EQ(args("GameScene", "createFromFile").back(),
              (runtime::Values{"velmarWidgets.scene", kPopupScenes, false, false, "velmarWidgets"}));
    ASSERT_TRUE(press("closeBtn"));

    // A tier with no chip bonus: the points alone.
    auto& data = host.settings().sales.velmarData;
    // Changes entry 2 of the tiers inside the host's settings before the next open(); a bonus of
    // 0% gives no chip widget.
    data.asTable()->get("tiers").asTable()->get(2).asTable()->set("chipPackagePercentage", "0%");
    open(offer({{"velmar", points({150, 300})}}));
    EXPECT_EQ(widget("VelmarGrantPointsTmp1_ph1", "valueTxt")->props().text, "150");
    EXPECT_FALSE(widget("VelmarChipsIncreasementTmp1_ph1", "valueTxt"));
    // A bonus of zero is an ordinary case, so any line printed since the last open() fails the
    // test and is quoted in the failure.
    for (const auto& line : host.printed()) ADD_FAILURE() << line;
}

TEST_F(CDSPopupTest, WithoutPointsTheProgrammeOrItsStatusThereAreNoWidgets) {
    const std::string off =
        "CDSPopup: Velmar is off, missing or its status failed, or the offer grants no points; "
        "no loyalty widgets";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        Value velmar;
        // False for a list whose points are all zero: no widgets are made then, but no line is
        // printed either.
        bool said;
    };
    auto& sales = host.settings().sales;
    const Case cases[] = {
        {"no points", [] {}, points({0, 0}), false},
        {"no list", [] {}, {}, true},
        {"switched off", [&] { host.module<host::DesktopAppConfig>()->setProperty("velmarEnabled", false); },
         points({10}), true},
        {"status failed",
         [&] {
             sales.velmarStatus = Value(Table::record({{"success", false}}));
         },
         points({10}), true},
        {"no module", [&] { host.removeModule<host::Velmar>(); }, points({10}), true},
    };
    // Nothing undoes what setUp changed, so it carries over to the rows below. The row that
    // expects no line needs Velmar on and must stay above the one that switches it off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        open(offer({{"velmar", c.velmar}}));
        EXPECT_EQ(count("GameScene", "createFromFile"), 1u);  // the popup's own scene
        EXPECT_FALSE(scene()->get("VelmarGrantPointsTmp1_ph1")->get("valueTxt"));
        EXPECT_EQ(printed(off), c.said);
        ASSERT_TRUE(press("closeBtn"));
    }
}

TEST_F(CDSPopupTest, PlaceholdersWithoutTemplateNumberOrRecordAndATierWithoutDataAreSkippedAndSaid) {
    open(offer({{"velmar", points({150})}}), "CDSPopupCue.json");
    // TmpX has no _ph part, and TmpMissing is not among the templates. _ph5 asks for a fifth
    // record where there is one, and _phone has no number after _ph and is reported in the same
    // way.
    for (const char* line : {"CDSPopup: the placeholder VelmarGrantPointsTmpX names no template; skipped",
                             "No template with the name VelmarGrantPointsTmpMissing",
                             "CDSPopup: the placeholder VelmarGrantPointsTmp1_ph5 has no velmar record with points; "
                             "skipped",
                             "CDSPopup: the placeholder VelmarGrantPointsTmp1_phone has no velmar record with points; "
                             "skipped",
                             "CDSPopup: No template with the name VelmarChipsIncreasementTmpMissing"})
        EXPECT_TRUE(printed(line)) << line;
    EXPECT_FALSE(scene()->get("VelmarGrantPointsTmpMissing_ph1")->get("valueTxt"));
    ASSERT_TRUE(press("buyBtn1"));

    // Leaves a status with tier 9 and no list of tiers, so the tier cannot be found. The points
    // widgets do not need one and still appear.
    host.settings().sales.velmarData = Value(Table::record({{"status", Value(Table::record({{"tier", 9}}))}}));
    open(offer({{"velmar", points({150, 300})}}));
    EXPECT_TRUE(printed("CDSPopup: Velmar has no tier 9; no chip bonus"));
    EXPECT_TRUE(scene()->get("VelmarGrantPointsTmp1_ph2")->get("valueTxt"));
    EXPECT_FALSE(scene()->get("VelmarChipsIncreasementTmp1_ph1")->get("valueTxt"));
}

TEST_F(CDSPopupTest, ClosingUnwiresStopsListeningBringsTheMusicBackAndFreesThePopupAndItsWidgetScene) {
    open(offer({{"contentType", "ltSale"}, {"secondsLeft", 100}, {"velmar", points({5})}}));
    EXPECT_EQ(dispatched("TOGGLE_LOBBY_BG_MUSIC").size(), 1u);
    // A weak pointer does not keep the popup alive, so expired() after the close shows that no
    // owner is left.
    std::weak_ptr<CDSPopup> instance = popup();
    ASSERT_FALSE(instance.expired());
    ASSERT_TRUE(scenes->getSceneById(Value("velmarWidgets")));
    ASSERT_TRUE(press("closeBtn"));

    std::vector<Value> removed;
    for (const auto& a : args("Events", "removeEventListener")) removed.push_back(a.at(0));
    // closeBtnCuePoint is removed as well, though in this scene closeBtn is wired at opening
    // without waiting for it.
    EXPECT_EQ(removed, (std::vector<Value>{"MSG_SPECIAL_DEAL_TIMER_TICK", "MSG_SPECIAL_DEAL_TIMER_TIMES_UP",
                                           "closeBtnCuePoint"}));
    std::vector<Value> music;
    for (const auto& v : dispatched("TOGGLE_LOBBY_BG_MUSIC")) music.push_back(v.asTable()->get("musicState"));
    EXPECT_EQ(music, (std::vector<Value>{"off", "on"}));
    EXPECT_EQ(args("Scene", "stopSound").at(0).at(1), Value("bg"));
    EXPECT_EQ(host.module<host::Events>()->listenerCount("MSG_SPECIAL_DEAL_TIMER_TICK"), 0u);
    EXPECT_TRUE(instance.expired());
    EXPECT_FALSE(scenes->getSceneById(Value("velmarWidgets")));
}

TEST_F(CDSPopupTest, AWidgetSceneOfTheSameNameThatThePopupDidNotMakeOutlivesIt) {
    auto other =
        scenes->createFromFile(Value("velmarWidgets.scene"), Value(kPopupScenes), false, false, Value("velmarWidgets"));
    ASSERT_TRUE(other);
    // The offer grants no points, so the popup makes no widget scene. On closing it must not
    // release one merely because the id matches.
    open(offer());
    ASSERT_TRUE(press("closeBtn"));
    EXPECT_TRUE(other->isValid());
    EXPECT_EQ(scenes->getSceneById(Value("velmarWidgets")), other);
    other->release();
}

}  // namespace
