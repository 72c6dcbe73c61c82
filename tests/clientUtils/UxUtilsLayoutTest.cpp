/*
 * Exercises the layout, sound and timing helpers of the UI library against scenes loaded from test
 * data. A test sets the host's screen, clock or feature switches, calls a helper, then reads the
 * result from the returned value, the entity, the journal of host calls or the printed lines and
 * alerts. Tweens and timers advance through frames(), by known amounts. The fixture's `loaded`
 * list releases the scenes at the end, so a test that releases one itself has to take it off that
 * list.
 */
#include <gtest/gtest.h>

#include <set>

#include "clientUtils/BalloonCalloutUtils.h"
#include "clientUtils/UIUtils.h"
#include "clientUtils/UxUtils.h"
#include "host/desktop/DesktopHost.h"
#include "host/modules/ContextConfig.h"
#include "host/modules/SoundEngine.h"
#include "host/test/TestServerTimeManager.h"
#include "runtime/NumberText.h"
#include "tests/clientUtils/UxUtilsFixture.h"

namespace {

using runtime::Table;
using runtime::Value;
using testutil::Lines;
namespace ux = orvo::UxUtils;

struct UxLayoutTest : ::testing::Test, testutil::UxState {
    std::shared_ptr<host::Scene> scene = load("UxLayout.json");

    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) host.frame(dt);
    }
};

TEST_F(UxLayoutTest, VisibilityFadesOnTheFrameClockAndAFadeOutStaysVisible) {
    auto list = Table::array({"a", "ghost"});
    list->set(4, "b");  // after the gap: left alone
    ux::setVisibility(Value(Table::record({{"sceneId", "uxLayout"}, {"entArray", Value(list)}, {"visible", false}})));
    EXPECT_FALSE(scene->get("a")->visible());
    EXPECT_TRUE(scene->get("b")->visible());

    // Leaves out "visible", which counts as true: alpha drops to 0 at once and then climbs to 1.
    ux::setVisibility(
        Value(Table::record({{"rootEnt", Value(scene)}, {"entArray", Value(list)}, {"doAlphaTweening", true}})));
    EXPECT_TRUE(scene->get("a")->visible());
    EXPECT_EQ(scene->get("a")->alpha(), 0);
    // Eleven frames of 0.1 s make 1.1 s, just past the tween's one second, so the end value is
    // reached.
    frames(11);
    EXPECT_DOUBLE_EQ(scene->get("a")->alpha(), 1);

    ux::setVisibility(Value(Table::record(
        {{"rootEnt", Value(scene)}, {"entArray", Value(list)}, {"visible", false}, {"doAlphaTweening", true}})));
    frames(11);
    // The fade changes alpha alone. Code that tests visible() after a fade-out still gets true.
    EXPECT_TRUE(scene->get("a")->visible());
    EXPECT_DOUBLE_EQ(scene->get("a")->alpha(), 0);
    // One tween per call, both for "a": the name "ghost" adds none, and "b" sits at index 4 behind
    // the empty index 3, where the walk has stopped.
    EXPECT_EQ(calls("Tweener", "alphaTween"), (Lines{"alphaTween 1 0 1 QuadEaseIn", "alphaTween 1 1 0 QuadEaseIn"}));

    ux::setVisibility(Value(Table::record(
        {{"rootEnt", Value(scene)}, {"entArray", Value(list)}, {"visible", "yes"}, {"doAlphaTweening", true}})));
    EXPECT_EQ(calls("Tweener", "alphaTween").size(), 2u);  // neither true nor false: nothing
    ux::setVisibility(Value());
    ux::setVisibility(Value(Table::record({{"sceneId", "nowhere"}, {"entArray", Value(list)}})));
    EXPECT_EQ(
        printedStarting("[WARN] "),
        (Lines{"[WARN] UxUtils.setVisibility got 'params' nil value",
               "[WARN] UxUtils.setVisibility didn't get mandatory param. rootEnt = nil sceneId = nowhereentArray = " +
                   runtime::toText(Value(list))}));
}

TEST_F(UxLayoutTest, CanvasScaleModesPickAnAxis) {
    struct Row {
        double screenW, screenH, targetX, targetY;
        int mode;
        double x, y;
    };
    // sx is screen width over target width and sy the same for height, so 800 by 1250 on a 1000
    // square gives 0.8 and 1.25. MIN takes the one nearer to 1 and MAX the one further away, which
    // is why 0.75 and 1.25 tie: both are 0.25 off. The two ratio modes compare the aspects of
    // screen and target instead: 2000 by 500 is wider than the square, so MIN_RATIO gives sy = 0.5
    // and MAX_RATIO gives sx = 2.
    const Row rows[] = {
        {800, 1250, 1000, 1000, ux::CANVAS_SCALE_MIN, 0.8, 0.8},
        {800, 1250, 1000, 1000, ux::CANVAS_SCALE_MAX, 1.25, 1.25},
        {750, 1250, 1000, 1000, ux::CANVAS_SCALE_MIN, 0.75, 0.75},  // a tie: sx
        {750, 1250, 1000, 1000, ux::CANVAS_SCALE_MAX, 1.25, 1.25},  // a tie: sy
        {800, 1250, 1000, 1000, ux::CANVAS_SCALE_SCREEN, 0.8, 1.25},
        {800, 1250, 1000, 1000, ux::CANVAS_SCALE_WIDTH, 0.8, 0.8},
        {800, 1250, 1000, 1000, ux::CANVAS_SCALE_HEIGHT, 1.25, 1.25},
        {800, 1250, 1000, 1000, 9, 0.8, 1.25},  // unknown: as mode 0
        {2000, 1000, 1000, 1000, ux::CANVAS_SCALE_MIN_RATIO, 1, 1},
        {2000, 500, 1000, 1000, ux::CANVAS_SCALE_MIN_RATIO, 0.5, 0.5},  // wider than the target: sy
        {2000, 500, 1000, 1000, ux::CANVAS_SCALE_MAX_RATIO, 2, 2},
        {500, 2000, 1000, 1000, ux::CANVAS_SCALE_MAX_RATIO, 2, 2},  // narrower: sy
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.mode) + " at " + std::to_string(r.screenW));
        host.settings().screenWidth = r.screenW;
        host.settings().screenHeight = r.screenH;
        auto got = ux::getCanvasScaleFactorByType(Value(Table::record({{"x", r.targetX}, {"y", r.targetY}})), r.mode);
        EXPECT_DOUBLE_EQ(got.x, r.x);
        EXPECT_DOUBLE_EQ(got.y, r.y);
    }
    // A target height of 0 takes the screen's aspect: modes 5 and 6 give sx.
    for (int mode : {ux::CANVAS_SCALE_MIN_RATIO, ux::CANVAS_SCALE_MAX_RATIO}) {
        // The screen is still the last row's 500 by 2000, so both axes get 500 / 1000 = 0.5 and
        // the zero height is never the divisor of the result.
        auto got = ux::getCanvasScaleFactorByType(Value(Table::record({{"x", 1000}, {"y", 0}})), mode);
        EXPECT_EQ(got.x, got.y);
    }
}

TEST_F(UxLayoutTest, TheSceneScaleIsTheSameWithAndWithoutTheHostsOwnCall) {
    host.settings().screenWidth = 800;
    host.settings().screenHeight = 1250;
    auto half = load("UxHalf.json");
    auto own = ux::getSceneDisplayScale(half);
    // Withdraws the host's own call, so the second result has to be worked out from the platform's
    // display scale.
    host.settings().scenes.sceneDisplayScale = false;
    host.journal().clear();
    auto worked = ux::getSceneDisplayScale(half);
    ASSERT_TRUE(own && worked);
    EXPECT_DOUBLE_EQ(own->x, worked->x);
    EXPECT_DOUBLE_EQ(own->y, worked->y);
    // Shows that the equal result came from the fallback and not from the host's call again.
    EXPECT_TRUE(calls("Scene", "getSceneDisplayScale").empty());
    auto asked = host.journal().callsOf("PlatformAppData", "getDisplayScale");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args, (runtime::Values{568, 320}));
    // A null scene gives an empty optional, not a scale of 1.
    EXPECT_FALSE(ux::getSceneDisplayScale(nullptr));
}

TEST_F(UxLayoutTest, AnEntityMovedToAnotherSceneKeepsItsSizeOnScreenAndItsReferences) {
    auto frame = load("UxHalf.json");  // display scale 2 on the 1136 x 640 screen
    auto badge = scene->get("badge");
    // The same-scene case must hold on both routes to the scene scale, with the host's call
    // offered and without it.
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered);
        host.settings().scenes.sceneDisplayScale = offered;
        auto probe = scene->get("dobbersStart");
        ux::adjustEntityScaleToScene(probe, scene);  // same scene: unchanged
        EXPECT_EQ(runtime::field(probe->scale(), "w"), Value(0.5));
    }
    ux::addChildWithAdjustedScale(badge, frame->get("frameRoot"));
    // At display scale 2 the frame shows a scale of 1 as 2, and position (50, 25) as an offset of
    // (100, 50) on screen. Size and place are both converted to the new scene's units.
    EXPECT_EQ(runtime::field(badge->scale(), "w"), Value(1));
    EXPECT_EQ(runtime::field(badge->position(), "x"), Value(50));
    EXPECT_EQ(runtime::field(badge->position(), "y"), Value(25));
    EXPECT_EQ(badge->parentId(), Value("frameRoot"));
    EXPECT_EQ(refs(badge), 1);  // the new parent's hold only

    scene->release();  // the badge lives on in the other scene
    // `scene` was loaded first, so it is the front entry. Left in the list, it would be released a
    // second time by the fixture's destructor.
    loaded.erase(loaded.begin());
    EXPECT_TRUE(badge->isValid());
    frame->release();
    loaded.pop_back();
    // The frame held the last reference through frameRoot, so the badge ends with it.
    EXPECT_FALSE(badge->isValid());

    host.clearPrinted();
    // With both arguments null the scene is reported and the entity is not, because the scene is
    // checked first.
    ux::adjustEntityScaleToScene(nullptr, nullptr);
    ux::addChildWithAdjustedScale(badge, nullptr);
    ux::addChildWithAdjustedScale(nullptr, badge);
    EXPECT_EQ(alertTexts(), (Lines{"ALERT: UxUtils.adjustEntityScale: scene = nil, No scene to adjust to.",
                                   "ALERT: UxUtils.addChildWithAdjustedScale: parent = nil, No parent to add to.",
                                   "ALERT: UxUtils.adjustEntityScale: entity = nil, No entity to add."}));
}

TEST_F(UxLayoutTest, TheFixedHorizontalResolutionKeepsTheAuthoredHeight) {
    struct Row {
        const char* formFactor;
        double w, h;
        ux::FixedTargetResolution want;
    };
    // The width is the authored height times the screen's aspect, cut to a whole number: 640 * 812
    // / 375 = 1385.8 gives 1385, which is 249 more than 1136 and a scale of 1385 / 1136. A screen
    // of the authored aspect, such as 2272 by 1280, gives the authored size back. A form factor
    // that cannot be parsed, or a zero height on either side, returns the screen size with the
    // text unchanged, difference 0 and scale 1.
    const Row rows[] = {
        {"1136_640", 812, 375, {"1385_640", 1385, 640, 249, 1385.0 / 1136}},
        {"1136_640", 1136, 640, {"1136_640", 1136, 640, 0, 1}},
        {"1136_640", 2272, 1280, {"1136_640", 1136, 640, 0, 1}},
        {"1136x640", 812, 375, {"1136x640", 812, 375, 0, 1}},
        {"abc_640", 812, 375, {"abc_640", 812, 375, 0, 1}},
        {"1136_0", 812, 375, {"1136_0", 812, 375, 0, 1}},
        {"1136_640", 812, 0, {"1136_640", 812, 0, 0, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.formFactor) + " " + std::to_string(r.h));
        auto got = ux::fixedTargetResolutionHorizontal(r.formFactor, r.w, r.h);
        EXPECT_EQ(got.resolution, r.want.resolution);
        EXPECT_EQ(got.width, r.want.width);
        EXPECT_EQ(got.height, r.want.height);
        EXPECT_EQ(got.widthDifference, r.want.widthDifference);
        EXPECT_DOUBLE_EQ(got.scale, r.want.scale);
    }
    host.settings().screenWidth = 812;
    host.settings().screenHeight = 375;
    // The form without arguments reads the screen from the host and gives the same text as the
    // first row.
    EXPECT_EQ(ux::getFixedTargetResolutionHorizontal().resolution, "1385_640");
}

TEST_F(UxLayoutTest, TheRandomLoopRunsUntilItsFunctionSaysNo) {
    // Counts down inside the function: calls one and two answer true and the third answers false,
    // which ends the loop.
    int left = 3;
    Lines called;
    auto fn = Value(runtime::Function::closure([&](runtime::Args args) {
        called.push_back(runtime::toText(runtime::argAt(args, 0)) + " " + runtime::toText(runtime::argAt(args, 1)));
        return Value(--left > 0);
    }));
    ux::loopFunctionAtRandomTime(3, 3, "owner", fn, "p");
    // The first call comes at once, before any delay.
    EXPECT_EQ(called.size(), 1u);
    // 2.9 s in total, just short of the 3 s delay; the two frames after it go past it.
    frames(29);
    EXPECT_EQ(called.size(), 1u);
    frames(2);
    EXPECT_EQ(called.size(), 2u);
    frames(60);
    EXPECT_EQ(called, (Lines{"owner p", "owner p", "owner p"}));
    // Three calls need two timers, as the first call has none and the last one asks for no more.
    EXPECT_EQ(calls("Timer", "createTimer").size(), 2u);

    // Delays are whole seconds from the range, from the state's generator.
    host.journal().clear();
    // A fixed seed makes the drawn delays repeatable, so the check that all four values turn up
    // cannot vary between runs.
    state.random().seed(7);
    left = 40;
    ux::loopFunctionAtRandomTime(1, 4, Value(), fn);
    // 200 s are enough for the 39 timers, whose delays add up to 156 s at most.
    frames(400, 0.5);
    auto timers = host.journal().callsOf("Timer", "createTimer");
    ASSERT_EQ(timers.size(), 39u);
    std::set<double> delays;
    for (const auto& t : timers) delays.insert(t.args.at(0).asNumber());
    // Both ends of the range can be drawn.
    EXPECT_EQ(delays, (std::set<double>{1, 2, 3, 4}));

    host.journal().clear();
    host.clearPrinted();
    // The text "x" is no number and is reported as a nil maximum. All three problems are listed in
    // one call, and none stops the check of the next.
    ux::loopFunctionAtRandomTime(Value(), "x", Value(), Value());
    EXPECT_EQ(host.printed(), (Lines{"Error: UxUtils.loopFunctionAtRandomTime received a nil min_time as parameter",
                                     "Error: UxUtils.loopFunctionAtRandomTime received a nil max_time as parameter",
                                     "Error: UxUtils.loopFunctionAtRandomTime received a nil func as parameter"}));
    left = 1;
    ux::loopFunctionAtRandomTime(1, 2, Value(), fn);  // false at once: no timer
    EXPECT_TRUE(calls("Timer", "createTimer").empty());
}

TEST_F(UxLayoutTest, TheMockJackpotCountsFromTheServerTime) {
    auto text = scene->get("a");
    auto clock = host.module<host::TestServerTimeManager>();
    struct Row {
        double now;
        std::optional<double> start, end, from, to;
        const char* alert;  // null: shown
        double shown;
    };
    // The sum shown is from + (to - from) * (now - start) / (end - start), rounded up: at 250 it
    // is 100 + 100 * 0.25 = 125, and at 251 the 125.1 becomes 126. A time before the start goes
    // below `from`: -500 gives 50. A time equal to the end already counts as over.
    const Row rows[] = {
        {250, 0, 1000, 100, 200, nullptr, 125},
        {251, 0, 1000, 100, 200, nullptr, 126},
        {-500, 0, 1000, 100, 200, nullptr, 50},  // not clamped
        {250, 0, 1000, 100, std::nullopt, "One or more mandatory fields is nil. Please send all relevant arguments.",
         0},
        {250, 1000, 1000, 100, 200, "endTime <= startTime in the sent arguments.", 0},
        {1000, 0, 1000, 100, 200, "endTime < NOW.", 0},
        {250, 0, 1000, 300, 200, "endSum < startSum.", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.now);
        host.journal().clear();
        clock->setServerTime(r.now);
        ux::setMockProgressiveJackpot(text, r.start, r.end, r.from, r.to);
        if (r.alert) {
            EXPECT_EQ(alertTexts(), (Lines{std::string("setMockProgressiveJackpot: ") + r.alert}));
            // A refused call leaves the text untouched.
            EXPECT_TRUE(calls("Entity", "setNumberWithParams").empty());
            continue;
        }
        EXPECT_EQ(calls("Entity", "setNumberWithParams"),
                  (Lines{"setNumberWithParams " + runtime::numberText(r.shown)}));
        auto tween = host.journal().callsOf("Entity", "setNumberWithTween");
        ASSERT_EQ(tween.size(), 1u);
        EXPECT_EQ(tween[0].args.at(1), Value(200));
        // Times are in milliseconds while the tween wants seconds: at 250 the remaining 750 ms
        // become 0.75.
        EXPECT_DOUBLE_EQ(tween[0].args.at(2).asNumber(), (1000 - r.now) / 1000);  // seconds
        EXPECT_EQ(runtime::field(tween[0].args.at(3), "easeFunc"), Value("easeNone"));
    }
}

struct Music : UxLayoutTest {
    std::shared_ptr<host::SoundEngine> sound = host.module<host::SoundEngine>();
    // Collects the states announced to the lobby in order of dispatch, skipping events of other
    // names.
    Lines states() const {
        Lines out;
        for (const auto& c : host.journal().callsOf("Events", "dispatch"))
            if (c.args.at(0) == Value("TOGGLE_LOBBY_BG_MUSIC"))
                out.push_back(runtime::toText(runtime::field(c.args.at(1), "musicState")));
        return out;
    }
};

TEST_F(Music, TheLobbyMusicComesBackAsTheUserLeftIt) {
    sound->muteBackgroundMusic();
    host.journal().clear();
    // The answer is whether the music was muted before the call. The caller keeps it and hands it
    // back when turning the sounds on, so a user's own mute survives.
    auto before = ux::handleBGSounds(false);
    EXPECT_EQ(before, std::optional<bool>(true));
    EXPECT_TRUE(sound->isBackgroundMusicMuted());
    ux::handleBGSounds(true, *before);
    EXPECT_TRUE(sound->isBackgroundMusicMuted());
    // The events go out even though the mute state never changed in this round.
    EXPECT_EQ(states(), (Lines{"off", "on"}));

    sound->unmuteBackgroundMusic();
    before = ux::handleBGSounds(false);
    EXPECT_EQ(before, std::optional<bool>(false));
    EXPECT_TRUE(sound->isBackgroundMusicMuted());
    // Handing back false means the user had the music on, so it is unmuted.
    ux::handleBGSounds(true, *before);
    EXPECT_FALSE(sound->isBackgroundMusicMuted());

    // Under the desktop runner only the line.
    state.setGlobal("RUNNING_IN_WEXO", true);
    host.journal().clear();
    host.clearPrinted();
    // Tests for an empty optional, not for a contained false: there is no earlier state to hand
    // back.
    EXPECT_FALSE(ux::handleBGSounds(false));
    EXPECT_EQ(host.printed(), (Lines{"UxUtils.handleBGSounds, to play: false"}));
    EXPECT_TRUE(host.journal().calls().empty());
}

TEST_F(Music, AtAMachineTheMachinesLoopIsSwitchedUnlessTheWallHasTheFocus) {
    host.settings().lobby.currentMachine = "slotA";
    // The scene is not passed to handleBGSounds, which has to find it through the host, so it must
    // be loaded before the calls.
    auto slotsView = load("SlotsView.json");
    host.journal().clear();
    EXPECT_FALSE(ux::handleBGSounds(false));
    EXPECT_FALSE(ux::handleBGSounds(true));
    // The loop is stopped and started on the machine's scene and the background music's mute is
    // left alone, hence the empty answers above.
    EXPECT_EQ(calls("Scene", "stopSound"), (Lines{"stopSound machine_loop_music"}));
    EXPECT_EQ(calls("Scene", "playSound"), (Lines{"playSound machine_loop_music true"}));
    EXPECT_TRUE(calls("SoundEngine", "muteBackgroundMusic").empty());

    // With this property set, the machine's loop is not restarted and the lobby is told "on"
    // instead.
    host.module<host::ContextConfig>()->_setPropertyOnSpecificContext("slotA", "focusOnWallComplete", true);
    host.journal().clear();
    EXPECT_FALSE(ux::handleBGSounds(true));
    EXPECT_TRUE(calls("Scene", "playSound").empty());
    EXPECT_EQ(states(), (Lines{"on"}));
    (void)slotsView;
}

TEST_F(UxLayoutTest, TheFlyOutStartsAtTheMarkerElseAtTheScreenCentre) {
    auto marked = orvo::UIUtils::onCollectGetDobbersMarker(scene);
    EXPECT_EQ(marked.x, 40);
    EXPECT_EQ(marked.scale, 0.5);
    // Without a scene the start is the middle of the 1136 by 640 screen, at full scale.
    auto centre = orvo::UIUtils::onCollectGetDobbersMarker(nullptr);
    EXPECT_EQ(centre.x, 568);
    EXPECT_EQ(centre.y, 320);
    EXPECT_EQ(centre.scale, 1);
}

TEST_F(UxLayoutTest, TheCalloutGoesAboveTheFlyOutsInTheGameFrame) {
    auto frame = load("UxHalf.json");
    auto callout = scene->get("callout");
    // The version picks the anchoring call: 103 uses a pixel offset, and 104 further down uses a
    // percentage offset.
    host.settings().hardCodedAppVersion = 103;
    orvo::BalloonCalloutUtils::placeBalloonCallout(callout);
    EXPECT_EQ(calls("Entity", "anchorToPointWithPixelOffset"),
              (Lines{"anchorToPointWithPixelOffset left 220 -50 true"}));
    EXPECT_EQ(callout->getScene(), frame);
    EXPECT_EQ(callout->getLayer(), 11);
    // The new parent's hold is the one left; the caller's reference was given up by the call.
    EXPECT_EQ(refs(callout), 1);
    EXPECT_EQ(printedStarting("[DEBUG] PlatformAppData"),
              (Lines{"[DEBUG] PlatformAppData.getHardCodedAppVersion() = 103"}));

    host.settings().hardCodedAppVersion = 104;
    auto other = scene->get("badge");
    // The callout now belongs to the frame, so it goes with it.
    frame->release();
    loaded.pop_back();
    EXPECT_FALSE(callout->isValid());
    // Without the game frame: anchored, not placed, and the caller's reference still goes.
    other->addRef();
    orvo::BalloonCalloutUtils::placeBalloonCallout(other);
    EXPECT_EQ(calls("Entity", "anchorToPointWithPercentageOffset"),
              (Lines{"anchorToPointWithPercentageOffset left 0.15 -0.1 true"}));
    EXPECT_EQ(alertTexts(), (Lines{"ALERT: UxUtils.adjustEntityScale: scene = nil, No scene to adjust to."}));
    EXPECT_TRUE(other->isValid());
    EXPECT_EQ(refs(other), 1);  // the reference the test added
    other->release();
    EXPECT_FALSE(other->isValid());
}

}  // namespace
