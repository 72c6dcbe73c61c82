/*
 * Checks that a Queue hands values out in arrival order and that its positions keep counting up
 * after it runs empty.
 */
#include "libs/mvc/base/Queue.h"

#include <gtest/gtest.h>

using orvo::Queue;
using runtime::Value;

TEST(Queue, FirstInFirstOutWithPositionsThatOnlyGrow) {
    auto q = runtime::make<Queue>();
    EXPECT_TRUE(q->isEmpty());
    q->enqueue("a");
    q->enqueue("b");
    EXPECT_EQ(q->peek(), Value("a"));
    EXPECT_EQ(q->size(), 2);
    EXPECT_EQ(q->dequeue(), Value("a"));
    EXPECT_EQ(q->dequeue(), Value("b"));
    EXPECT_TRUE(q->dequeue().isNil());  // empty: nothing, and nothing moves
    EXPECT_TRUE(q->isEmpty());
    EXPECT_EQ(q->size(), 0);
    // Two successful dequeues put first at 3, so "c" is stored under key 3.
    EXPECT_EQ(q->first, 3);
    q->enqueue("c");
    EXPECT_EQ(q->peek(), Value("c"));
    EXPECT_EQ(q->getQueue(), (std::map<int64_t, Value>{{3, Value("c")}}));
}
