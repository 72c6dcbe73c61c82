/*
 * Checks a detector that takes an unusually long frame for a suspension and calls the callbacks
 * whose duration that frame exceeded. Callbacks are registered with an owner value and a duration;
 * the detector sits among the context's updateables while it has some, and context->update() hands
 * it the frame time to compare. The tests drive those frames by hand and read the order of calls
 * from `called`.
 */
#include "clientUtils/SyncManager.h"

#include <gtest/gtest.h>

#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;
using Lines = std::vector<std::string>;

namespace {

// A detector on a bare context; callbacks append "name:selfInst" to `called`.
struct Detector : ::testing::Test, testutil::UtilState {
    Detector()
        : context(runtime::make<orvo::Context>(Table::make())),
          sync(runtime::make<orvo::SyncManager>(Table::record({{"context", Value(context)}}))) {
        host.clearPrinted();
    }
    ~Detector() override { context->destroy(); }

    Value callback(const std::string& name, std::function<void()> also = {}) {
        return Value(runtime::Function::closure([this, name, also](runtime::Args a) {
            called.push_back(name + ":" + runtime::toText(runtime::argAt(a, 0)));
            if (also) also();
            return Value();
        }));
    }
    // Looks for an active entry, since a removed one stays in the context's list, inactive, until
    // the next frame.
    bool armed() const {
        for (const auto& member : context->updateables())
            if (member.object == sync && member.active) return true;
        return false;
    }

    std::shared_ptr<orvo::Context> context;
    std::shared_ptr<orvo::SyncManager> sync;
    Lines called;
};

}  // namespace

TEST_F(Detector, AFrameLongerThanADurationCallsItsCallbacks) {
    Value thirty = callback("thirty");
    sync->register_(thirty, "a", 30);
    sync->register_(callback("long"), Value(), 300);
    EXPECT_EQ(host.printed().front(), "SyncManager:register\t30");
    EXPECT_TRUE(armed());
    struct Row {
        double dt;
        Lines called;
    };
    // The frame must be strictly longer: 30 does not exceed 30, 100 exceeds 30 but not 300, and
    // 400 exceeds both and calls the shorter duration first.
    const Row rows[] = {{30, {}}, {100, {"thirty:a"}}, {400, {"thirty:a", "long:nil"}}, {1.0 / 60, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dt);
        called.clear();
        context->update(row.dt, row.dt, 0);
        EXPECT_EQ(called, row.called);
    }
    EXPECT_EQ(host.printed().back(),
              "SyncManager dt\t400\tis bigger than suspendDuration\t300\tcalling all the "
              "relevant callbacks.");
}

TEST_F(Detector, OneUnregisterEndsEveryEntryOfTheFunctionAndDisarmsWithTheLast) {
    Value twice = callback("twice");
    sync->register_(twice, "x", 10);
    sync->register_(twice, "y", 20);
    Value other = callback("other");
    sync->register_(other, Value(), 20);
    sync->unregister(twice);
    EXPECT_EQ(sync->callbacks.size(), 1u);
    EXPECT_TRUE(sync->hasUpdateable);
    host.clearPrinted();
    // Duration 20 also held the second entry of `twice`; that one is already gone, so removing
    // `other` empties the duration and then the whole detector.
    sync->unregister(other);
    EXPECT_EQ(host.printed(), (Lines{"SyncManager:unregister", "found callback, removing it.",
                                     "current suspendDurationTable for \t20\tsuspendDuration is empty, removing it.",
                                     "self.callbacks is empty, removing Updateable."}));
    EXPECT_FALSE(sync->hasUpdateable);
    context->update(100, 100, 0);
    EXPECT_TRUE(called.empty());
    EXPECT_TRUE(context->updateables().empty());  // dropped at the start of that frame

    sync->register_(other, "again", 20);  // arms again
    context->update(100, 100, 0);
    EXPECT_EQ(called, Lines{"other:again"});
}

TEST_F(Detector, BadDurationsRegisterNothingAndRemovalsDuringAFrameAreHonoured) {
    // The text "30" is refused rather than converted, and NaN is refused although it does not
    // compare as 0 or less.
    for (const Value& bad : {Value(), Value(0), Value(-5), Value("30"), Value(std::nan(""))}) {
        SCOPED_TRACE(runtime::toText(bad));
        host.clearPrinted();
        sync->register_(callback("bad"), Value(), bad);
        EXPECT_EQ(host.printed().back(),
                  "SyncManager ERROR !! suspendDuration must be a valid value bigger than 0 !!!");
    }
    EXPECT_FALSE(sync->hasUpdateable);
    EXPECT_TRUE(context->updateables().empty());

    Value second = callback("second");
    // The first callback takes the second away, and the detector's own removal is safe in the pass.
    Value first = callback("first", [&] {
        // Both callbacks have duration 5 and a frame of 10 calls them in registration order, so
        // `second` is removed before its turn comes.
        sync->unregister(second);
        sync->register_(callback("late"), Value(), 1);
    });
    sync->register_(first, Value(), 5);
    sync->register_(second, Value(), 5);
    context->update(10, 10, 0);
    EXPECT_EQ(called, Lines{"first:nil"});  // the late one joins from the next frame

    // Without a context nothing is registered.
    auto lost = runtime::make<orvo::SyncManager>(Table::make());
    lost->register_(first, Value(), 5);
    EXPECT_TRUE(lost->callbacks.empty());
}

TEST_F(Detector, ADisarmedDetectorIsFreedWithItsOwner) {
    std::weak_ptr<orvo::SyncManager> weak = sync;
    Value cb = callback("cb");
    sync->register_(cb, Value(), 5);
    sync->unregister(cb);
    // Runs a frame so that the context drops its disarmed entry, which would otherwise still refer
    // to the detector after the reset below.
    context->update(1, 1, 0);
    sync.reset();
    EXPECT_TRUE(weak.expired());
}
