/*
 * Checks timers that advance with the host's frames. A test creates timers through the Timer
 * module, moves time with frame(dt) or run, and reads which callbacks ran from the call log.
 * Within a frame, due rounds fire in order of their due time across timers, and a timer made by a
 * callback waits for a later frame. Each timer belongs to the state that was current when it was
 * created, and it ends when it is killed, when its rounds are used up, or when its state or the
 * module goes.
 */
#include "host/core/FrameTimer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/test/TestHost.h"
#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

struct Timers : ::testing::Test {
    // A callback that appends `tag` to the call log.
    runtime::FunctionRef note(std::string tag) {
        return Function::closure([this, tag](runtime::Args) {
            calls.push_back(tag);
            return Value();
        });
    }
    std::shared_ptr<host::TimerHandle> create(double seconds, double repeatCount, std::string tag) {
        // The empty value means no owner, so the callback receives the handle as its first
        // argument.
        return timer->createTimer(seconds, repeatCount, Value(), note(std::move(tag)));
    }
    void run(double seconds, double dt) {
        // The small tolerance absorbs rounding: ten additions of 0.1 give slightly less than 1,
        // which would otherwise cost an eleventh frame. Frames are not shortened to fit, so a dt
        // above the total runs one whole frame.
        for (double t = 0; t + 1e-9 < seconds; t += dt) host.frame(dt);
    }

    // The host has to be declared before the module pointer, as members are initialised in this
    // order and the pointer is fetched from the host.
    host::TestHost host;
    std::shared_ptr<host::FrameTimer> timer = host.module<host::FrameTimer>();
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Timers, FiresOnceAfterItsTimeWithTheOwnerFirstThenTheHandle) {
    auto owner = Table::record({{"name", "wait"}});
    runtime::Values got;
    auto handle = timer->createTimer(1, 1, owner, Function::closure([&](runtime::Args args) {
                                         // Copies the arguments out so that they can be examined
                                         // after the callback has returned.
                                         got.assign(args.begin(), args.end());
                                         return Value();
                                     }));
    // Three frames of 0.25 stop just short of the one-second mark; the next frame reaches it.
    run(0.75, 0.25);
    EXPECT_TRUE(got.empty());
    host.frame(0.25);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Value(owner));
    EXPECT_EQ(got[1], Value(handle));
    EXPECT_EQ(got[1].asObject()->className(), "Timer");
    got.clear();
    // A timer with a count of 1 is finished after firing, so more time brings no call and nothing
    // is left active.
    run(5, 0.25);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(timer->activeCount(), 0u);

    // Without an owner the handle comes first.
    timer->createTimer(0.5, 1, Value(), Function::closure([&](runtime::Args args) {
                           got.assign(args.begin(), args.end());
                           return Value();
                       }));
    host.frame(0.5);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].asObject()->className(), "Timer");

    auto created = host.journal().callsOf("Timer", "createTimer");
    ASSERT_EQ(created.size(), 2u);
    // The journal holds the arguments in call order: the duration first and the owner third.
    EXPECT_EQ(created[0].args[0], Value(1));
    EXPECT_TRUE(host::Journal::matches(created[0].args[2], owner));
}

TEST_F(Timers, RepeatCountsAndCatchingUp) {
    // A row gives the timer's duration and count, the length of a frame, the total time to run and
    // the number of calls expected.
    struct Case {
        double seconds;
        double repeatCount;
        double dt;
        double runFor;
        size_t calls;
    };
    // With a period of 0.5 and frames of 1, five frames fire two rounds each, giving 10. The 0.001
    // row has 10000 rounds due in its single frame but gets 1000, which keeps a very long frame
    // from running on and on.
    const Case cases[] = {
        {0.1, 3, 0.1, 2, 3},         // three rounds, one a frame
        {0.1, 3, 2, 2, 3},           // one long frame catches up on all three
        {0.25, 2.5, 0.25, 2, 3},     // a fractional count rounds up
        {0.5, 0, 0.25, 5, 10},       // 0 repeats until killed
        {0.5, -1, 1, 5, 10},         // so does a negative count, catching up two a frame
        {0, 1, 0.1, 1, 1},           // no duration: the next frame
        {0, 0, 0.1, 0.5, 5},         // no duration and repeating: once a frame
        {0.001, 0, 10, 10, 1000},    // a long backlog is cut at a thousand rounds a frame
        {1, std::nan(""), 1, 5, 1},  // no count: once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(runtime::numberText(c.seconds) + " x " + runtime::numberText(c.repeatCount) + " dt " +
                     runtime::numberText(c.dt));
        calls.clear();
        auto handle = create(c.seconds, c.repeatCount, "t");
        run(c.runFor, c.dt);
        EXPECT_EQ(calls.size(), c.calls);
        // The host is shared by all rows, so a repeating timer left alive would add its calls to
        // the next one.
        handle->kill();
    }
}

TEST_F(Timers, RoundsDueInOneFrameFireInTimeOrderAcrossTimers) {
    create(0.3, 3, "a");
    create(0.5, 1, "b");
    create(0.3, 1, "c");  // due with a's first round: creation order decides
    // The rounds of a fall due at 0.3, 0.6 and 0.9, c at 0.3 and b at 0.5. Sorted by time, with
    // creation order settling the tie, that gives a, c, b, a, a.
    host.frame(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "b", "a", "a"}));
}

TEST_F(Timers, AKilledTimerNeverCallsBack) {
    // Killed right after creation, and a second kill is harmless.
    auto once = create(1, 1, "killed");
    once->kill();
    once->kill();
    EXPECT_EQ(timer->activeCount(), 0u);

    // Killed from its own first callback, also when one frame covers all three rounds.
    for (double dt : {0.1, 1.0}) {
        std::shared_ptr<host::TimerHandle> self;
        int fired = 0;
        self = timer->createTimer(0.1, 3, Value(), Function::closure([&](runtime::Args) {
                                      ++fired;
                                      // The closure sees self by reference, as the handle exists
                                      // only once createTimer has returned. Clearing it right
                                      // after the kill also gives up the test's reference while
                                      // the timer is still inside its own callback.
                                      if (self) self->kill();
                                      self = nullptr;
                                      return Value();
                                  }));
        run(1, dt);
        EXPECT_EQ(fired, 1) << "dt " << dt;
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(timer->activeCount(), 0u);
    // Two kills before the loop and one for each dt make four; the repeated kill is recorded too.
    EXPECT_EQ(host.journal().callsOf("Timer", "kill").size(), 4u);
}

TEST_F(Timers, AShortTimerKillsALongOneDueInTheSameFrameOrLater) {
    // With frames of 0.5 the long timer is not yet due when it is killed. With a frame of 20 both
    // are due together, and it is the order by due time, 1 before 10, that lets the kill come
    // first.
    for (double dt : {0.5, 20.0}) {
        calls.clear();
        std::shared_ptr<host::TimerHandle> longTimer;
        timer->createTimer(1, 1, Value(), Function::closure([&](runtime::Args) {
                               if (longTimer) longTimer->kill();
                               return Value();
                           }));
        longTimer = create(10, 1, "long");
        run(20, dt);
        EXPECT_TRUE(calls.empty()) << "dt " << dt;
        longTimer = nullptr;
    }
}

TEST_F(Timers, KillingAndCreatingInCallbacksNeverRunsAKilledCallback) {
    bool hadError = false;
    // Each step starts a timer of 1000 seconds and a short one that kills it and then creates
    // another, so the set of timers changes repeatedly while rounds are being fired.
    auto step = Function::closure([&](runtime::Args) {
        auto doomed = timer->createTimer(1000, 1, Value(), Function::closure([&](runtime::Args) {
                                             hadError = true;
                                             return Value();
                                         }));
        // The handle is captured by value, because the local goes out of scope long before the
        // short timer fires.
        timer->createTimer(0.1, 1, Value(), Function::closure([this, doomed](runtime::Args) {
                               doomed->kill();
                               timer->createTimer(1, 1, Value(),
                                                  Function::closure([](runtime::Args) { return Value(); }));
                               return Value();
                           }));
        return Value();
    });
    for (int i = 1; i <= 100; ++i) timer->createTimer(0.15 * i, 1, Value(), step);
    // The last step fires at 15 seconds and its followers take about 1.1 more, so 17 seconds leave
    // nothing legitimate waiting.
    run(17, 1.0 / 60);
    EXPECT_FALSE(hadError);
    EXPECT_EQ(timer->activeCount(), 0u);  // the killed 1000-second timers are gone, not waiting
}

TEST_F(Timers, ATimerCreatedInACallbackFiresInALaterFrame) {
    timer->createTimer(0.5, 1, Value(), Function::closure([&](runtime::Args) {
                           create(0, 1, "now");
                           create(0.1, 1, "soon");  // due within this frame's time already
                           return Value();
                       }));
    // Neither new timer may fire in this frame, not even the one with no duration; both follow in
    // the next, the earlier due time first.
    host.frame(0.5);
    EXPECT_TRUE(calls.empty());
    host.frame(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"now", "soon"}));
}

TEST_F(Timers, AnErrorInACallbackIsLoggedAndTheOtherTimersStillFire) {
    timer->createTimer(0.5, 2, Value(),
                       Function::closure([](runtime::Args) -> Value { throw runtime::ScriptError("timer broke"); }));
    create(0.5, 1, "after");
    // The frame covers both rounds of the failing timer, at 0.5 and 1. An error does not cancel
    // the round after it, hence two log lines.
    host.frame(1);
    EXPECT_EQ(calls, std::vector<std::string>{"after"});
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"[ERROR] timer broke", "[ERROR] timer broke"}));
}

TEST_F(Timers, AnEndedStateTakesItsTimersAlong) {
    auto& pkg = host.createState("pkg");
    runtime::ScriptState* calledIn = nullptr;
    {
        // Timers created under this guard belong to pkg. Their callbacks later run with pkg
        // current, although the test calls frame with no state current.
        runtime::CurrentState guard(pkg);
        create(1, 1, "pkg");
        create(0.5, 0, "pkg-repeating");
        timer->createTimer(0.25, 1, Value(), Function::closure([&](runtime::Args) {
                               calledIn = runtime::ScriptState::current();
                               return Value();
                           }));
    }
    create(1, 1, "host");
    host.frame(0.25);
    EXPECT_EQ(calledIn, &pkg);
    // Only the 0.25 timer has fired by now. The two that log a pkg tag are still waiting and go
    // with the state, which leaves the host's own timer to fire.
    host.destroyState(pkg);
    run(3, 0.25);
    EXPECT_EQ(calls, std::vector<std::string>{"host"});
}

TEST_F(Timers, BadDurationsAreLoggedAndFireOnTheNextFrame) {
    // A bad duration is replaced by 0 rather than refused, so the timer still fires, and equal due
    // times keep creation order.
    create(std::nan(""), 1, "nan");
    create(-2, 1, "negative");
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"Timer.createTimer: invalid duration nan, using 0",
                                                        "Timer.createTimer: invalid duration -2, using 0"}));
    host.frame(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"nan", "negative"}));
}

TEST_F(Timers, AHandleOutlivingTheModuleIsHarmless) {
    auto owner = Table::make();
    auto handle = timer->createTimer(1, 1, owner, note("gone"));
    owner->set("timer", Value(handle));  // owner and handle hold each other until the timer ends
    host.removeModule("Timer");
    // The test's own pointer has to go as well, or the module would live on and the kill below
    // would not meet a handle without its module.
    timer = nullptr;
    host.frame(2);
    handle->kill();
    EXPECT_TRUE(calls.empty());
}
