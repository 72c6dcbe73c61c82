/*
 * Drives the RateUs popup from its star panel to its end: the store, an in-app review, the survey
 * or a plain close. open() shows it with a standard record plus any extra fields, pick() and
 * tick() press stars and survey choices, and the checks read analytics reports, journal calls and
 * the state of the scene. The journal is cleared between table cases while the reports go on
 * collecting, so tests look at the last report of an action or at the end of the list.
 */
#include <gtest/gtest.h>

#include "host/desktop/DesktopModules.h"
#include "host/modules/CDSHandler.h"
#include "popups/PopupFixture.h"
#include "popups/RateUs.h"

namespace {

using namespace popuptest;

struct RateUsTest : PopupFixture {
    std::shared_ptr<host::DesktopSettings> settings = std::make_shared<host::DesktopSettings>();

    RateUsTest() {
        settings->appVersion = "3.2.1";
        // The module shares the settings object with the fixture, so the version set above is the
        // one a rating must pass on.
        host.addModule(std::make_shared<host::DesktopPlatformAppData>(host.journal(), settings));
        host.module<host::DesktopAnalytics>()->values().xp = 50;
        host.module<host::DesktopAnalytics>()->values().balance = 7000;
        host.module<host::DesktopAnalytics>()->values().casinoLevel = 4;
    }
    void open(const TableRef& extra = Table::make()) {
        auto record = Table::record({{"flowId", "f9"},
                                     {"ruleId", "r2"},
                                     {"sourceName", "afterWin"},
                                     {"mainResourceName", "rateRes"},
                                     {"id", 77},
                                     {"contentType", "rate"}});
        // Extra fields are set last and therefore win over the standard ones.
        extra->forEach([&](const Value& k, const Value& v) { record->set(k, v); });
        show("RateUs", record);
        // The helpers below use the scene without checking it, so a popup that failed to open is
        // reported here.
        ASSERT_TRUE(scene());
    }
    // The star buttons all have the id "starBtn" and are told apart by their holder: pick(2)
    // presses the one inside "star2". The survey choices work the same way.
    bool pick(int star) { return pressIn("star" + std::to_string(star), "starBtn"); }
    bool tick(int choice) { return pressIn("radio" + std::to_string(choice), "radioBtn"); }
    Value starState(int star) const {
        return scene()->get(Value("star" + std::to_string(star)))->getChildState("star");
    }
    bool shown(const char* id) const { return scene()->get(id)->visible(); }
    // The first argument of each update since the journal was last cleared, which is the table
    // with the rating.
    std::vector<Value> updates() const {
        std::vector<Value> out;
        for (const auto& call : host.journal().callsOf("CDSHandler", "callCDSUpdate")) out.push_back(call.args.at(0));
        return out;
    }
};

TEST_F(RateUsTest, OpensOnTheRatingPanelWithTheRateButtonDisabled) {
    open();
    EXPECT_FALSE(shown("thankYouPopup"));
    EXPECT_TRUE(shown("starsAnim"));
    EXPECT_EQ(scene()->get("rateBtn")->getButtonState(), Value("disabled"));
    EXPECT_FALSE(press("rateBtn"));  // the disabled button takes no clicks
    EXPECT_EQ(reportNames(), std::vector<std::string>{"rating/impression/viewPopup"});
    auto params = paramsOf("viewPopup");
    EXPECT_EQ(params->count(), 9u);
    EXPECT_EQ(params->get("xp"), Value(50));
    EXPECT_EQ(params->get("balance"), Value(7000));
    EXPECT_EQ(params->get("casinoLevel"), Value(4));
    EXPECT_EQ(params->get("flowId"), Value("f9"));
    EXPECT_EQ(params->get("ruleId"), Value("r2"));
    EXPECT_EQ(params->get("sourceName"), Value("afterWin"));
    EXPECT_EQ(params->get("asset"), Value("rateRes"));
    // The id goes out as the number it was given as, not turned into text.
    EXPECT_EQ(params->get("cName"), Value(77));
    EXPECT_EQ(params->get("cType"), Value("rate"));

    // Closing before any pick sends no rating, and drops every listener: four buttons, five stars, five choices.
    std::weak_ptr<orvo::popups::RateUs> popup = popups->shownState()->global("_module").as<orvo::popups::RateUs>();
    ASSERT_TRUE(press("rateCloseBtn"));
    EXPECT_EQ(reportNames().size(), 1u);
    EXPECT_TRUE(updates().empty());
    EXPECT_EQ(count("Entity", "removeButtonClickEventListener"), 14u);
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_TRUE(popup.expired());
}

TEST_F(RateUsTest, PicksMarkTheStarsAndOnlyTheFirstIsReported) {
    open();
    ASSERT_TRUE(pick(5));
    EXPECT_EQ(scene()->get("rateBtn")->getButtonState(), Value("normal"));
    EXPECT_FALSE(shown("starsAnim"));
    ASSERT_TRUE(pick(2));
    // The later pick decides the display: after 5 and then 2, stars 1 and 2 are on and 3 to 5 are
    // off, so a lower pick must also switch stars off.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(starState(i), Value(i <= 2 ? "starOn" : "starOff")) << i;
    EXPECT_EQ(reportNames(), (std::vector<std::string>{"rating/impression/viewPopup", "rating/pickStar/pickStar"}));
    // The pick report keeps the first choice, 5, as text, although the player moved to 2.
    EXPECT_EQ(paramsOf("pickStar")->get("stars"), Value("5"));
    EXPECT_EQ(paramsOf("pickStar")->get("cName"), Value(77));

    host.journal().clear();
    ASSERT_TRUE(press("rateBtn"));
    // Submitting uses the pick that stands at that moment, not the first one.
    EXPECT_EQ(paramsOf("submitRate")->get("stars"), Value("2"));
}

// Which way a rating goes, by the range: the store test first, then the survey, else it just closes. Every rate
// press reports, then tells the sales facility, before anything else.
TEST_F(RateUsTest, TheRangeSendsEachRatingItsWay) {
    struct Case {
        Value range;
        int stars;
        bool inAppReview;
        const char* road;    // "store", "review", "survey" or "close"
        bool warns = false;  // not two numbers: "2,4" with a warning
    };
    // The first number is the highest rating that goes to the survey, the second the lowest that
    // goes to the store. An absent range means 2,4 without a warning: 2 gets the survey, 3 closes
    // and 4 reaches the store. With "4,2" a rating of 2 fits both, and the store test wins. Spaces
    // around the numbers are accepted. The in-app review replaces the store and nothing else, so
    // "2,4" with 3 stars still closes.
    const Case cases[] = {
        {Value(), 1, false, "survey"},  {Value(), 2, false, "survey"},    {Value(), 3, false, "close"},
        {Value(), 4, false, "store"},   {Value(), 5, true, "review"},     {"4,2", 1, false, "survey"},
        {"4,2", 2, true, "review"},     {"4,2", 5, false, "store"},       {"3,3", 2, false, "survey"},
        {"3,3", 3, false, "store"},     {"2,4", 3, true, "close"},        {" 1 , 5 ", 2, false, "close"},
        {"3", 3, false, "close", true}, {"a,b", 4, false, "store", true}, {Value(6), 1, false, "survey", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(runtime::toText(c.range) + " / " + std::to_string(c.stars) + (c.inAppReview ? " / review" : ""));
        host.journal().clear();
        host.clearPrinted();
        auto extra = Table::record({{"rateUsRange", c.range}});
        // Otherwise the field is left out altogether, so these cases also cover its absence.
        if (c.inAppReview) extra->set("enableInAppReview", true);
        open(extra);
        ASSERT_TRUE(pick(c.stars));
        ASSERT_TRUE(press("rateBtn"));
        std::string road = c.road;

        auto update = updates();
        ASSERT_EQ(update.size(), 1u);
        EXPECT_EQ(update[0].asTable()->get("rateStars"), Value(std::to_string(c.stars)));
        EXPECT_EQ(update[0].asTable()->get("rateAppVersion"), Value("3.2.1"));
        auto calls = host.journal().calls();
        auto at = [&](const char* module, const char* call) {
            for (size_t i = 0; i < calls.size(); ++i)
                if (calls[i].module == module && calls[i].call == call) return i;
            // A missing call gets the position past the end, so the order check below fails if the
            // report was never sent.
            return calls.size();
        };
        EXPECT_LT(at("Analytics", "reportAnalytics"), at("CDSHandler", "callCDSUpdate"));
        EXPECT_EQ(count("ScriptUtils", "sendUserToStore"), road == "store" ? 1u : 0u);
        EXPECT_EQ(count("ScriptUtils", "requestInAppReview"), road == "review" ? 1u : 0u);
        // Compared with the flag rather than just expected, so a warning for a good range fails
        // too.
        EXPECT_EQ(printed("[WARN] RateUs - rateUsRange " + runtime::toText(c.range) +
                          " does not hold two numbers; 2,4 is used"),
                  c.warns);
        // The survey is the one road that keeps the popup open after the rate press; it swaps the
        // panels and waits for its own close button.
        if (road == "survey") {
            EXPECT_TRUE(popups->isPopupShown());
            EXPECT_TRUE(shown("thankYouPopup"));
            EXPECT_FALSE(shown("rateUsPopup"));
            EXPECT_EQ(reportNames().back(), "rating/thanks/viewPopup");
            ASSERT_TRUE(press("thanksCloseBtn"));
        }
        EXPECT_FALSE(popups->isPopupShown());
        // Closing the survey is not an answer. The reports of earlier cases are still in the list,
        // so an answer sent by any of them would show here as well.
        EXPECT_EQ(paramsOf("submitAnswer"), nullptr);
    }
}

TEST_F(RateUsTest, TheSurveySendsTheTickedChoices) {
    struct Case {
        const char* name;
        std::vector<int> ticks;
        const char* answer;
        bool dropFourth = false;
    };
    // The answer has one digit per choice, in order, 1 for ticked. Pressing a choice again unticks
    // it: 3, 3, 1 leaves choice 1 alone, which gives "1_0_0_0_0".
    const Case cases[] = {
        {"none", {}, "0_0_0_0_0"},
        {"two and five", {2, 5}, "0_1_0_0_1"},
        {"three twice", {3, 3, 1}, "1_0_0_0_0"},
        // A choice that is not on screen was not ticked.
        {"four gone", {4, 5}, "0_0_0_0_1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.journal().clear();
        open();
        // One star with no range given leads to the survey.
        ASSERT_TRUE(pick(1));
        ASSERT_TRUE(press("rateBtn"));
        EXPECT_EQ(scene()->get("radio2")->getChildState("radio"), Value("unchecked"));
        for (int t : c.ticks) ASSERT_TRUE(tick(t));
        // Removed after it was ticked and before the submit, so the answer must come from what is
        // on screen at that moment: 4 counts as 0 and 5 as 1.
        if (c.dropFourth) scene()->removeEntity(Value("radio4"));
        ASSERT_TRUE(press("submitBtn"));
        EXPECT_EQ(reportNames().back(), "rating/servey/submitAnswer");
        EXPECT_EQ(paramsOf("submitAnswer")->get("answer"), Value(c.answer));
        EXPECT_EQ(paramsOf("submitAnswer")->get("flowId"), Value("f9"));
        EXPECT_FALSE(popups->isPopupShown());
    }
}

// The host is meant to hold back the disabled button; a press that gets through before a pick rates nothing.
TEST_F(RateUsTest, ARatePressBeforeAnyPickIsIgnored) {
    open();
    // Enables the button by hand, so that the scene lets the press through to the popup.
    scene()->get("rateBtn")->setButtonState("normal");
    ASSERT_TRUE(press("rateBtn"));
    EXPECT_TRUE(printed("[WARN] RateUs - the rate button was pressed before a star was picked; ignored"));
    EXPECT_EQ(paramsOf("submitRate"), nullptr);
    EXPECT_TRUE(updates().empty());
    EXPECT_TRUE(popups->isPopupShown());

    // Without the app's version or the sales facility a rating still goes its way.
    host.removeModule<host::PlatformAppData>();
    host.removeModule<host::CDSHandler>();
    ASSERT_TRUE(pick(4));
    ASSERT_TRUE(press("rateBtn"));
    EXPECT_EQ(count("ScriptUtils", "sendUserToStore"), 1u);
    EXPECT_FALSE(popups->isPopupShown());
}

}  // namespace
