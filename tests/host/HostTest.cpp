/*
 * Drives a test host by hand and checks the order of work inside a frame and the lifetime of what
 * is attached to the host. A test registers tasks, posts completions or keeps callbacks, then
 * calls frame(dt), and the effects show up in captured locals, in printed() or in time(). Script
 * states tie the pieces together: work posted or kept for a state runs with that state current and
 * goes when the state ends. Registrations returned by the host have to be held in a local, because
 * letting go of one ends the task or hook behind it.
 */
#include "host/Host.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/test/TestHost.h"
#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"

using runtime::Value;

TEST(Host, FrameRunsItsPhasesInOneFixedOrder) {
    host::TestHost host;
    std::vector<std::string> order;
    using Phase = host::Host::FramePhase;
    // The tasks are registered in the reverse of their expected order, so a host that ran them by
    // registration rather than by phase would fail here.
    auto teardown = host.addFrameTask(Phase::Teardown, [&](double) { order.push_back("teardown-task"); });
    auto update =
        host.addFrameTask(Phase::Updates, [&](double dt) { order.push_back("update " + runtime::numberText(dt)); });
    auto timers = host.addFrameTask(Phase::Timers, [&](double) { order.push_back("timers"); });
    // A null state posts the completion for the host itself; it is delivered between the timers
    // and the updates.
    host.post(nullptr, [&] { order.push_back("completion"); });
    host.requestTeardown([&] { order.push_back("deferred"); });
    host.frame(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"timers", "completion", "update 0.5", "teardown-task", "deferred"}));
    EXPECT_EQ(host.time(), 0.5);
}

TEST(Host, WhatAModuleRegisteredEndsWithItsRegistrationEvenAfterTheHost) {
    auto host = std::make_unique<host::TestHost>();
    int ticks = 0, ends = 0;
    auto task = host->addFrameTask(host::Host::FramePhase::Updates, [&](double) { ++ticks; });
    auto hook = host->onStateEnd([&](runtime::ScriptState&) { ++ends; });
    host->frame(0.1);
    host->destroyState(host->createState("pkg"));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(ends, 1);

    task.reset();
    // Moving hands the registration over without ending it; assigning an empty one over the new
    // holder is what ends the hook.
    host::Host::Registration moved = std::move(hook);
    moved = {};
    host->frame(0.1);
    host->destroyState(host->createState("pkg"));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(ends, 1);

    auto late = host->addFrameTask(host::Host::FramePhase::Updates, [&](double) { ++ticks; });
    host.reset();  // the registration goes after the host, harmlessly
}

// The host lets go of a state's kept callbacks when it ends, for every module at once; the host's own stay.
TEST(Host, KeptCallbacksOfAStateGoWithItAndAreNoLongerCalled) {
    host::TestHost host;
    auto& pkg = host.createState("pkg");
    auto owner = runtime::Table::make();
    // Watches the owner without holding it, to show when the host gives up its own reference.
    std::weak_ptr<runtime::Table> ownerAlive = owner;
    int calls = 0;
    auto count = runtime::Function::closure([&](runtime::Args) -> Value {
        ++calls;
        return {};
    });
    // No state is current here, so this callback belongs to the host and outlasts the end of pkg
    // below.
    host::KeptCallback ofPkg, ofHost = host.keepCurrent(Value(), count);
    {
        // While this guard is in scope pkg is the current state, and that is what ties the kept
        // callback to it.
        runtime::CurrentState current(pkg);
        ofPkg = host.keepCurrent(Value(owner), count);
    }
    host::KeptCallback copy = ofPkg;
    // From here the table lives through the kept callback alone, so its expiry after destroyState
    // proves the host released it.
    owner = nullptr;
    host.callBack(copy, {});
    EXPECT_EQ(calls, 1);

    host.destroyState(pkg);
    EXPECT_FALSE(ofPkg.pending());
    EXPECT_FALSE(copy.pending());
    EXPECT_TRUE(ownerAlive.expired());
    // The first call reaches nothing because its state is gone; the second still counts, taking
    // calls from 1 to 2.
    host.callBack(ofPkg, {});
    host.callBack(ofHost, {});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(ofHost.pending());

    // Kept for a state already gone, it is dropped at once; dropped by hand, it is never called.
    auto& later = host.createState("later");
    // The id is read while the state still exists, since the reference cannot be used once the
    // state is destroyed.
    runtime::StateId gone = later.id();
    host.destroyState(later);
    EXPECT_FALSE(host.keep({gone, Value(), count}).pending());
    ofHost.drop();
    host.callBack(ofHost, {});
    EXPECT_EQ(calls, 2);
}

TEST(Host, TheFirstFrameAfterAResumeReportsTheWholeSuspensionUnclamped) {
    host::TestHost host;
    std::vector<double> seen;
    auto task = host.addFrameTask(host::Host::FramePhase::Updates, [&](double dt) { seen.push_back(dt); });
    host.resumeAfter(3600);
    // A negative or NaN suspension adds nothing, so the first frame reports 3600 + 0.5 and the
    // clock ends at 3600.5 + 0.5 = 3601.
    host.resumeAfter(-5);
    host.resumeAfter(std::nan(""));
    host.frame(0.5);
    host.frame(0.5);
    EXPECT_EQ(seen, (std::vector<double>{3600.5, 0.5}));
    EXPECT_EQ(host.time(), 3601);
}

TEST(Host, CompletionsQueuedDuringThePhaseWaitForTheNextFrame) {
    host::TestHost host;
    int delivered = 0;
    host.post(nullptr, [&] {
        ++delivered;
        // Posted while completions are being delivered, this one has to wait; otherwise a
        // completion that keeps posting itself could hold the frame forever.
        host.post(nullptr, [&] { ++delivered; });
    });
    host.frame(0.1);
    EXPECT_EQ(delivered, 1);
    host.frame(0.1);
    EXPECT_EQ(delivered, 2);
}

TEST(Host, BoundaryCatchesErrorsLogsThemAndTheFrameGoesOn) {
    host::TestHost host;
    auto& state = host.createState("pkg");
    bool later = false;
    // Errors are caught around each completion, whether script errors or standard exceptions, so
    // the third one still runs and finds its state current.
    host.post(&state, [] { throw runtime::ScriptError("bad thing"); });
    host.post(&state, [] { throw std::runtime_error("std thing"); });
    host.post(&state, [&] { later = runtime::ScriptState::current() == &state; });
    host.frame(0.1);
    EXPECT_TRUE(later);
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"[ERROR] bad thing", "[ERROR] std thing"}));
    EXPECT_EQ(runtime::ScriptState::current(), nullptr);
}

TEST(Host, AStateEndedFromItsOwnCallbackEndsAtTheEndOfTheFrame) {
    host::TestHost host;
    auto& state = host.createState("pkg");
    bool dropped = true;
    host.post(&state, [&] {
        // Ending a state from inside its own callback is put off to the end of the frame, which
        // keeps the state valid for the code still running in it.
        host.destroyState(state);
        EXPECT_TRUE(host.alive(&state));  // still running its own callback
    });
    host.post(&state, [&] { dropped = false; });
    host.frame(0.1);
    EXPECT_FALSE(host.alive(&state));
    EXPECT_FALSE(dropped);  // the rest of the frame still reached it

    auto& other = host.createState("other");
    bool called = false;
    host.post(&other, [&] { called = true; });
    host.destroyState(other);  // outside any callback: at once, with its pending completions
    host.frame(0.1);
    EXPECT_FALSE(called);
}

TEST(Host, BindModuleFindsHostModulesAndAbsentOnesAreNull) {
    host::TestHost host;
    auto& state = host.createState("pkg");
    EXPECT_NE(state.bindModule("Events"), nullptr);
    EXPECT_EQ(state.bindModule("PlatformAppData"), nullptr);  // the test host has none
    EXPECT_TRUE(state.global("Events").isObject());
    EXPECT_TRUE(state.global("PlatformAppData").isNil());
}
