/*
 * Runs WaitCmd on a timer, on events or on both, and checks that it completes once and is then
 * held by nothing. A test starts a wait, moves host and context forward by frames, compares the
 * journal and asks whether the wait was released. A wait ended by its timer leaves wait and then
 * =done, one ended by an event only =done. MockWaitCmd is checked to print its seconds and
 * complete without a timer.
 */
#include "libs/mvc/control/command/WaitCmd.h"

#include <gtest/gtest.h>

#include "libs/mvc/control/command/CommandFixture.h"
#include "libs/mvc/control/command/MockWaitCmd.h"

using cmdtest::Journal;
using orvo::Event;
using orvo::WaitCmd;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

struct Waits : ::testing::Test, cmdtest::CommandFixture {
    Waits() {
        // The wait's own event and every completion, in the order they stand in the queue. No dispatcher
        // filter: a listener record naming the wait would keep it alive.
        context->eventManager->addListener(WaitCmd::COMPLETE, orvo::Listener{{}, note("wait"), {}, false});
        context->eventManager->addListener(orvo::Command::COMMAND_COMPLETE,
                                           orvo::Listener{{}, note("=done"), {}, false});
    }

    runtime::FunctionRef note(const char* text) {
        return runtime::Function::closure([this, text](runtime::Args) {
            context->journal.push_back(text);
            return Value();
        });
    }

    // Made, executed and then held by nobody but what it registered with.
    void start(TableRef params, TableRef payload = Table::make()) {
        // The context is written into the caller's own table, so a params table should be built
        // anew for each start, as the tests do.
        params->set("context", context);
        auto wait = runtime::make<WaitCmd>(params);
        weak = wait;
        wait->execute(Event::make("GO", {}, Value(payload)));
    }
    // One host frame, then the context's frame: timers fire before the context processes its events.
    void frames(int count, double dt = 0.25) {
        // At the default step four frames make one second, which the tests count on; 0.25 adds up
        // exactly in binary, so no rounding shifts the frame a timer ends on.
        for (int i = 0; i < count; ++i) {
            host.frame(dt);
            context->update(dt, dt, host.time());
        }
    }
    size_t timerCalls(const char* call) const { return host.journal().callsOf("Timer", call).size(); }
    // Nothing holds the wait any more; the host's journal, which records the timer's owner, is cleared first.
    bool released() {
        // This also resets what timerCalls counts, so read those counts first.
        host.journal().clear();
        return weak.expired();
    }

    std::weak_ptr<WaitCmd> weak;
};

TableRef timer(Value seconds, Value repeatCount = {}) {
    return Table::record({{"seconds", seconds}, {"repeatCount", repeatCount}});
}

}  // namespace

TEST_F(Waits, ATimerEndsItOnTheVirtualClock) {
    start(Table::record({{"timer", timer(1)}}));
    frames(3);
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_EQ(take(), (Journal{"wait", "=done"}));
    {
        auto created = host.journal().callsOf("Timer", "createTimer");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].args[0], Value(1));
        EXPECT_EQ(created[0].args[1], Value(1));
    }
    frames(8);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(released());
}

TEST_F(Waits, ATimerOfSeveralRoundsEndsItOnce) {
    start(Table::record({{"timer", timer(0.5, 3)}}));
    // Eight frames are 2 s, more than three rounds of 0.5 s could take, so a wait that answered
    // each round would journal several ends.
    frames(8);
    EXPECT_EQ(take(), (Journal{"wait", "=done"}));
    EXPECT_EQ(timerCalls("kill"), 1u);
    EXPECT_TRUE(released());
}

TEST_F(Waits, TheTimerOrAnEventWhicheverComesFirst) {
    auto both = [] { return Table::record({{"timer", timer(1)}, {"events", Table::array({"E1", "E2"})}}); };

    start(both());
    frames(1);
    post("E2", Value(Table::make()));  // from any dispatcher
    frames(1);
    // Only 0.5 s of the timer's 1 s have passed, so the end is the event's. Settling gives the
    // completion that follows E2 time to arrive.
    settle();
    EXPECT_EQ(take(), (Journal{"=done"}));
    EXPECT_EQ(timerCalls("kill"), 1u);
    frames(8);
    post("E1");
    frames(1);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(released());

    start(both());
    frames(4);
    EXPECT_EQ(take(), (Journal{"wait", "=done"}));
    post("E1");
    frames(1);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(context->eventManager->listenersOf("E1").empty());
    EXPECT_TRUE(released());
}

TEST_F(Waits, SecondsAndRoundsFromThePayload) {
    start(Table::record({{"timer", Table::make()}}), Table::record({{"seconds", 2}, {"repeatCount", 4}}));
    auto created = host.journal().callsOf("Timer", "createTimer");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].args[0], Value(2));
    EXPECT_EQ(created[0].args[1], Value(4));
    // Seven frames are 1.75 s and the eighth reaches 2 s: the wait ends after its seconds have
    // passed once, and four rounds do not make it 8 s.
    frames(7);
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_EQ(take(), (Journal{"wait", "=done"}));
}

TEST_F(Waits, AKilledWaitPostsNothing) {
    start(Table::record({{"timer", timer(1)}, {"events", Table::array({"E1"})}}));
    weak.lock()->kill();
    post("E1");
    frames(8);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(timerCalls("kill"), 1u);
    EXPECT_TRUE(released());
}

TEST_F(Waits, NothingToWaitForAlertsAndCompletes) {
    // The second case has a timer table but no seconds in it or in the payload, which counts as no
    // timer.
    for (auto params : {Table::make(), Table::record({{"timer", Table::make()}})}) {
        start(params);
        frames(1);
        EXPECT_EQ(take(), (Journal{"=done"}));
    }
    EXPECT_EQ(timerCalls("createTimer"), 0u);
    EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(Waits, EventsAloneNeverEndByTime) {
    start(Table::record({{"events", Table::array({"E1"})}}));
    frames(40);
    EXPECT_TRUE(take().empty());
    // The listener on E1 still holds the wait, even with 10 s gone by.
    EXPECT_FALSE(released());
    post("E1");
    frames(1);
    settle();
    EXPECT_EQ(take(), (Journal{"=done"}));
    EXPECT_TRUE(released());
}

TEST_F(Waits, AMockWaitLogsItsSecondsAndCompletes) {
    // Seconds come from the params in the first case and from the payload in the second; a whole
    // number is printed without a decimal point.
    for (auto [params, payload, line] : {std::tuple{Table::record({{"seconds", 1.5}}), Table::make(), "1.5"},
                                         std::tuple{Table::make(), Table::record({{"seconds", 3}}), "3"}}) {
        params->set("context", context);
        auto mock = runtime::make<orvo::MockWaitCmd>(params);
        mock->execute(Event::make("GO", {}, Value(payload)));
        settle();
        EXPECT_EQ(take(), (Journal{"=done"}));
        EXPECT_EQ(printedEnding(std::string("\tWaitCmd:execute\t") + line), 1u);
    }
    EXPECT_EQ(timerCalls("createTimer"), 0u);
}
