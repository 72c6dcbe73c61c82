/*
 * Checks a shaker that moves an entity's x around its rest position while a context feeds it frame
 * times. The tests start a shake, step the context by hand with xs() and compare the x read after
 * each step, so no real clock is involved. They also pin what ends a shake and what keeps the
 * shaker alive meanwhile.
 */
#include "clientUtils/ShakeUtil.h"

#include <gtest/gtest.h>

#include "tests/clientUtils/UxUtilsFixture.h"

namespace {

using runtime::Table;
using runtime::Value;

// A shaker on a bare context, driven frame by frame by hand.
struct ShakeUtilTest : ::testing::Test, testutil::UxState {
    std::shared_ptr<host::Scene> scene = load("UxLayout.json");
    std::shared_ptr<host::Entity> a = scene->get("a"), b = scene->get("b");
    std::shared_ptr<orvo::Context> context = runtime::make<orvo::Context>(Table::make());

    ~ShakeUtilTest() override { context->destroy(); }
    std::shared_ptr<orvo::ShakeUtil> shaker(runtime::TableRef params = Table::make()) {
        params->set("context", Value(context));
        return runtime::make<orvo::ShakeUtil>(params);
    }
    std::vector<double> xs(const std::shared_ptr<host::Entity>& e, int frames, double dt = 0.01) {
        std::vector<double> out;
        for (int i = 0; i < frames; ++i) {
            context->update(dt, dt, 0);
            out.push_back(e->x());
        }
        return out;
    }
};

TEST_F(ShakeUtilTest, ItSwingsAroundTheRestPositionAndEndsThere) {
    auto shake = shaker(Table::record({{"delta", 1}, {"minPosition", -1}, {"maxPosition", 1}}));
    a->position(10, 7);
    shake->shake(a, 0.5);
    // The swing turns once the offset has passed a limit, not on reaching it: offset 1 equals
    // maxPosition and still grows to 2, then falls to -2.
    EXPECT_EQ(xs(a, 9), (std::vector<double>{11, 12, 11, 10, 9, 8, 9, 10, 11}));
    EXPECT_EQ(a->y(), 7);
    xs(a, 40);  // 0.49 s shaken so far
    EXPECT_TRUE(shake->isShaking());
    // Brings the total to 0.51 s, past the 0.5 s asked for.
    xs(a, 2);
    EXPECT_FALSE(shake->isShaking());
    EXPECT_EQ(a->x(), 10);
    EXPECT_EQ(xs(a, 3), (std::vector<double>{10, 10, 10}));
}

TEST_F(ShakeUtilTest, ARestartKeepsTheRestAndAnotherEntityPutsTheFirstBack) {
    auto shake = shaker();
    a->position(100, 0);
    shake->shake(a, 1);
    xs(a, 2);  // +5
    // x is off its rest here, so taking the current x as the new rest would fail the check against
    // 100.
    shake->shake(a, 1);
    xs(a, 10);
    shake->stopShake();
    EXPECT_EQ(a->x(), 100);

    shake->shake(a, 1);
    xs(a, 3);
    shake->shake(b, 1);
    EXPECT_EQ(a->x(), 100);

    auto fresh = shaker();
    fresh->startShake(a);
    EXPECT_FALSE(fresh->isShaking());
    EXPECT_EQ(printedStarting("[WARN] ShakeUtil:startShake").size(), 1u);
}

TEST_F(ShakeUtilTest, TheContextHoldsItOnlyWhileItShakes) {
    std::weak_ptr<orvo::ShakeUtil> gone;
    {
        auto shake = shaker();
        gone = shake;
        // The local pointer dies with this block, which leaves the context as the holder.
        shake->shake(a, 0.05);
    }
    EXPECT_FALSE(gone.expired());
    xs(a, 10);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
