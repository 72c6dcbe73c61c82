/*
 * Checks that a Stack gives back the newest value first, keeps its base value in reach, and
 * accepts a pop while empty.
 */
#include "libs/mvc/base/Stack.h"

#include <gtest/gtest.h>

using orvo::Stack;
using runtime::Value;

TEST(Stack, LastInFirstOut) {
    auto s = runtime::make<Stack>();
    s->pop();  // empty: nothing happens
    EXPECT_TRUE(s->get().isNil() && s->getBase().isNil());
    s->push("a");
    s->push("b");
    EXPECT_EQ(s->get(), Value("b"));
    EXPECT_EQ(s->getBase(), Value("a"));
    s->pop();
    EXPECT_EQ(s->get(), Value("a"));
    EXPECT_EQ(s->getBase(), Value("a"));
}
