/*
 * Checks a list of keys kept in order of use, which drops a share of its least recent keys when a
 * put takes it past its maximum. Lists come from the LRU module's createInstance, and put returns
 * a table of the keys it removed, or null when it removed none. The order can be saved as text and
 * restored into another list, where it again decides what goes first. Releasing a list through the
 * module turns later calls on it into no-ops.
 */
#include "host/core/NativeLRU.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Value;

namespace {

struct Lru : ::testing::Test {
    host::TestHost host;
    std::shared_ptr<host::NativeLRU> lru = host.module<host::NativeLRU>();

    static std::vector<std::string> keysOf(const runtime::TableRef& t) {
        std::vector<std::string> out;
        // A null table means nothing was removed and reads as an empty list; table indexes start
        // at 1.
        if (t)
            for (size_t i = 1; i <= t->length(); ++i) out.push_back(t->get(i).asString());
        return out;
    }
    static std::vector<std::string> order(const std::shared_ptr<host::LruList>& list) {
        // The keys come out least recent first. The cast is unchecked, so it relies on the list
        // being one that this host's module made.
        return std::static_pointer_cast<host::RecencyList>(list)->keys();
    }
    static std::vector<std::string> numbered(int from, int to) {
        std::vector<std::string> out;
        // The upper bound is left out: numbered(1, 21) gives k1 to k20.
        for (int i = from; i < to; ++i) out.push_back("k" + std::to_string(i));
        return out;
    }
};

}  // namespace

TEST_F(Lru, AFullListOf200DropsItsLeastRecentTenthInRecencyOrder) {
    auto list = lru->createInstance(200, 10);
    for (const auto& key : numbered(0, 200)) EXPECT_FALSE(list->put(key));
    EXPECT_EQ(list->getSize(), 200);
    // Touching k0 again makes it the most recent and grows nothing.
    EXPECT_FALSE(list->put("k0"));
    EXPECT_EQ(list->getSize(), 200);

    // The list holds 201 keys for a moment, and a tenth of that, rounded down, is 20. k0 was
    // touched last, so k1 to k20 go and 181 remain.
    auto removed = keysOf(list->put("new"));
    EXPECT_EQ(removed, numbered(1, 21));
    EXPECT_EQ(list->getSize(), 181);
    EXPECT_TRUE(list->exists("k0"));
    EXPECT_TRUE(list->exists("new"));
    EXPECT_FALSE(list->exists("k20"));
    EXPECT_TRUE(list->exists("k21"));
}

TEST_F(Lru, HowManyKeysAPutPastTheMaximumRemoves) {
    struct Case {
        double maxSize, percentage;
        size_t removed;
    };
    // The share is taken of the keys held with the new one included: 6 keys at 50% lose 3, while 2
    // keys at 10% come to 0.2 and still lose one.
    const std::vector<Case> cases = {
        {200, 10, 20}, {10, 0, 1},  // at least one
        {5, 50, 3},                 // half of the six it holds then
        {4, 100, 4},                // never the key just put
        {1, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxSize) + " at " + std::to_string(c.percentage) + "%");
        auto list = lru->createInstance(c.maxSize, c.percentage);
        // Fills the list exactly to its maximum, so the next put is the first to go past it.
        for (const auto& key : numbered(0, static_cast<int>(c.maxSize))) list->put(key);
        EXPECT_EQ(keysOf(list->put("last")), numbered(0, static_cast<int>(c.removed)));
        EXPECT_TRUE(list->exists("last"));
    }
}

TEST_F(Lru, EraseExistsAndBadLimits) {
    auto list = lru->createInstance(0, 150);
    EXPECT_EQ(host.printed(), (std::vector<std::string>{
                                  "LRU.createInstance: invalid maximum size 0, using 1",
                                  "LRU.createInstance: invalid clear percentage 150, using 100",
                              }));
    list->put("a");
    // With a maximum of 1 and a share of 100%, both keys would go, but the one just put is spared.
    EXPECT_EQ(keysOf(list->put("b")), (std::vector<std::string>{"a"}));
    list->eraseItem("b");
    list->eraseItem("never there");
    EXPECT_EQ(list->getSize(), 0);
    EXPECT_FALSE(list->exists("b"));
}

TEST_F(Lru, TheTextFormKeepsTheRecencyOrderOfAnyKeys) {
    auto list = lru->createInstance(5, 20);
    // The keys imitate parts of the text form itself, such as its colon, its newlines and its
    // header, so a reader that searched for separators instead of counting lengths would go wrong.
    for (std::string key : {"plain", "", "with:colon", "two\nlines", "LRU1 3\n"}) list->put(key);
    list->put("plain");
    auto again = lru->createInstance(5, 20);
    ASSERT_TRUE(again->fromString(list->toString()));
    EXPECT_EQ(order(again), order(list));
    EXPECT_EQ(order(again).back(), "plain");
    // The restored order decides what goes first.
    EXPECT_EQ(keysOf(again->put("sixth")), (std::vector<std::string>{""}));

    // Saved under a larger maximum: the most recent keys stay.
    auto small = lru->createInstance(2, 10);
    ASSERT_TRUE(small->fromString(list->toString()));
    EXPECT_EQ(order(small), (std::vector<std::string>{"LRU1 3\n", "plain"}));
}

TEST_F(Lru, ADamagedTextLeavesAnEmptyList) {
    auto list = lru->createInstance(10, 10);
    // The form is a header with the number of keys, then each key as its length, a colon, the key
    // itself and a newline.
    const std::vector<std::string> damaged = {
        "",
        "junk",
        "LRU1 x\n",
        "LRU1 2\n1:a\n",          // fewer keys than announced
        "LRU1 1\n5:a\n",          // a key shorter than its length
        "LRU1 1\n1:ab\n",         // longer
        "LRU1 2\n1:a\n1:a\n",     // a repeated key
        "LRU1 1\n1:a\ntrailing",  // more after the keys
        "LRU1 99999999999999999999999\n",
        "LRU0 1\n1:a\n",  // another form
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        // Gives the list something to lose, which shows that a failed restore also clears what it
        // held before.
        list->put("kept before");
        EXPECT_FALSE(list->fromString(text));
        EXPECT_EQ(list->getSize(), 0);
    }
    // An empty list has a valid text of its own, so success here is told apart from damage by the
    // return value and not by the size.
    EXPECT_TRUE(list->fromString("LRU1 0\n"));
}

TEST_F(Lru, AReleasedListIgnoresEveryCall) {
    auto list = lru->createInstance(3, 10);
    list->put("a");
    lru->release(list);
    // Releasing twice or releasing null does no harm, yet the journal still records all three
    // calls.
    lru->release(list);
    lru->release(nullptr);
    EXPECT_FALSE(list->put("b"));
    EXPECT_FALSE(list->exists("a"));
    EXPECT_EQ(list->getSize(), 0);
    EXPECT_EQ(list->toString(), "");
    EXPECT_FALSE(list->fromString("LRU1 1\n1:a\n"));
    EXPECT_EQ(host.journal().callsOf("LRU", "release").size(), 3u);
    EXPECT_EQ(host.journal().callsOf("LRU", "createInstance")[0].args, (runtime::Values{3, 10}));
}
