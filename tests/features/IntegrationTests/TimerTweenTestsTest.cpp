/*
 * Runs script self-checks for timers and tweens in a package state and reads their verdicts back
 * through script globals. The state is built and both modules loaded before each test; the test
 * then calls a check by name, advances the host in frames of 0.05 seconds and compares the
 * globals. Checks within one test share the state and the journal, so what one leaves behind is
 * what the next starts from.
 */
#include <gtest/gtest.h>

#include "libs/mvc/smartAsset/PackageHost.h"

using runtime::Value;

namespace {

// The self-check modules in a package state of the app's test host, driven as the native harness drives them.
struct TimerTweenChecks : ::testing::Test, testutil::PackageHost {
    runtime::ScriptState* state = nullptr;
    void SetUp() override {
        state = components->createPackageState("checks", host::DesktopComponentManager::Road::Desktop);
        ASSERT_NE(state, nullptr);
        // The test folder goes in front of the existing path and before the two require calls,
        // which find their modules by bare name.
        state->setSearchPath(std::string(kRoot) + "features/IntegrationTests/?.lua;" + state->searchPath());
        ASSERT_TRUE(host.call(state, [&] {
            state->require("TimerTest");
            state->require("TweenTest");
        }));
    }
    void check(const char* name) {
        ASSERT_TRUE(host.call(state, [&] { (*state->global(name).asFunction())({}); }));
    }
    void runFor(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) host.frame(0.05);
    }
    Value global(const char* name) const { return state->global(name); }
};

}  // namespace

TEST_F(TimerTweenChecks, TimersCallBackAfterTheirTimeAndKilledOnesNever) {
    EXPECT_EQ(global("timerCalled"), Value(false));
    EXPECT_EQ(global("hadError"), Value(false));
    check("SimpleTimerTest");
    runFor(0.9);
    EXPECT_EQ(global("timerCalled"), Value(false));
    runFor(0.2);
    EXPECT_EQ(global("timerCalled"), Value(true));

    check("SingleTimerCreateAndKill");
    // The previous check left this true, so the false seen here shows that the check itself sets
    // the flag back before it starts its timer.
    EXPECT_EQ(global("timerCalled"), Value(false));
    runFor(1.5);
    EXPECT_EQ(global("timerCalled"), Value(false));

    check("KillInCallback");
    check("KillLongTimerInQuickTimer");
    runFor(12);
    EXPECT_EQ(global("timerCalled"), Value(false));
    EXPECT_EQ(host.journal().callsOf("Timer", "kill").size(), 3u);  // create-and-kill, in-callback, long timer

    check("KillCreateTest");
    runFor(17);
    EXPECT_EQ(global("hadError"), Value(false));
}

TEST_F(TimerTweenChecks, TweensCountTheirCallbacksAndStopAtOnceWhenKilled) {
    struct Case {
        const char* check;
        double expected;
    };
    // No reset happens between rows: 0 right after 10 holds only because each check starts its
    // count anew.
    const Case cases[] = {{"TestScriptTween", 10},
                          {"TestScriptTweenInstantKill", 0},
                          {"TestScriptTweenKillInCallback", 1},
                          {"TestChainedTween", 100}};
    EXPECT_EQ(global("callCounter"), Value(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        check(c.check);
        runFor(12);
        EXPECT_EQ(global("callCounter"), Value(c.expected));
    }
}
