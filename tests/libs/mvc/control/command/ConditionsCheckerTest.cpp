/*
 * Covers a counter that logs each `fulfill` and, from a given number on, calls a callback with a
 * stored reference. The fixture builds checkers whose callback records that reference in `calls`,
 * so the size of the list tells how often it was called.
 */
#include "libs/mvc/control/command/ConditionsChecker.h"

#include <gtest/gtest.h>

#include "util/UtilFixture.h"

using orvo::ConditionsChecker;
using runtime::Table;
using runtime::Value;

namespace {

struct Checkers : ::testing::Test, testutil::UtilState {
    std::vector<Value> calls;
    std::shared_ptr<ConditionsChecker> make(double count, Value reference) {
        auto callback = runtime::Function::closure([this](runtime::Args args) {
            // The reference must be the sole argument.
            EXPECT_EQ(args.size(), 1u);
            calls.emplace_back(runtime::argAt(args, 0));
            return Value();
        });
        return runtime::make<ConditionsChecker>(
            Table::record({{"numOfConditions", count}, {"callback", callback}, {"reference", reference}}));
    }
};

}  // namespace

// With 2 conditions the first fulfil stays silent, and the second and third each call back, giving
// two entries: reaching the number does not switch the checker off.
TEST_F(Checkers, CallsBackFromTheGivenNumberOn) {
    Value owner(Table::make());
    auto checker = make(2, owner);
    EXPECT_EQ(host.printed(), (testutil::Lines{"ConditionsChecker:init"}));
    checker->fulfill();
    EXPECT_TRUE(calls.empty());
    checker->fulfill();
    checker->fulfill();
    EXPECT_EQ(calls, (std::vector<Value>{owner, owner}));
    EXPECT_EQ(host.printed(),
              (testutil::Lines{"ConditionsChecker:init", "ConditionsChecker:fulfill - number 1 out of 2",
                               "ConditionsChecker:fulfill - number 2 out of 2",
                               "ConditionsChecker:fulfill - number 3 out of 2"}));
}

// Making the checker calls nothing even when 0 conditions are asked for; the first fulfil brings
// the count to 1 and calls back.
TEST_F(Checkers, ZeroConditionsCallBackOnTheFirstFulfilNotBefore) {
    auto checker = make(0, "ref");
    EXPECT_TRUE(calls.empty());
    checker->fulfill();
    EXPECT_EQ(calls, (std::vector<Value>{"ref"}));
}

TEST_F(Checkers, ACallbackMayDropTheChecker) {
    std::shared_ptr<ConditionsChecker> held;
    std::weak_ptr<ConditionsChecker> weak;
    auto callback = runtime::Function::closure([&](runtime::Args args) {
        // Drops the last outside reference to the checker, which owns this closure; `fulfill` has
        // to keep both alive until the callback returns.
        held.reset();
        calls.emplace_back(runtime::argAt(args, 0));  // the closure's captures must still be there
        return Value();
    });
    held = runtime::make<ConditionsChecker>(
        Table::record({{"numOfConditions", 1}, {"callback", callback}, {"reference", "ref"}}));
    weak = held;
    callback = nullptr;  // the checker holds the only reference
    held->fulfill();
    // Nothing may hold the checker beyond the call either.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(calls, (std::vector<Value>{"ref"}));
}
