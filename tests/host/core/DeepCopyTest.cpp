#include "host/core/DeepCopy.h"

#include <gtest/gtest.h>

#include "runtime/Function.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

TEST(DeepCopy, SharesNoTableAndKeepsTheShapeOfWhatWasShared) {
    auto leafKey = Table::record({{"k", 1}});
    auto shared = Table::array({1, 2});
    auto source = Table::record({{"a", shared}, {"b", Table::record({{"c", shared}})}, {"f", "text"}});
    source->set(leafKey, "by table key");
    auto copy = host::deepCopy(source).asTable();
    ASSERT_NE(copy, source);
    const auto& a = copy->get("a").asTable();
    EXPECT_NE(a, shared);
    EXPECT_EQ(a->get(2), Value(2));
    EXPECT_EQ(copy->get("b").asTable()->get("c"), Value(a));  // held twice, one copy
    EXPECT_EQ(copy->get("f"), Value("text"));
    // A table key is copied too; the copy keeps its entry.
    auto entries = copy->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries.back().first, Value(leafKey));
    EXPECT_EQ(entries.back().first.asTable()->get("k"), Value(1));
    EXPECT_EQ(entries.back().second, Value("by table key"));
    EXPECT_EQ(host::deepCopy(5), Value(5));
}

TEST(DeepCopy, ACycleGoesThroughTheLeafAndTheCopyHoldsNoCycle) {
    auto root = Table::make();
    auto child = Table::record({{"up", root}});
    root->set("child", child);
    root->set("self", root);
    auto fn = runtime::Function::closure([](runtime::Args) { return Value(); });
    root->set("fn", fn);
    std::vector<Value> leaves;
    auto copy = host::deepCopy(root, [&](const Value& v) {
                    leaves.push_back(v);
                    return v.isTable() ? Value("cycle") : v;
                }).asTable();
    std::weak_ptr<Table> copied = copy;
    EXPECT_EQ(copy->get("self"), Value("cycle"));
    EXPECT_EQ(copy->get("child").asTable()->get("up"), Value("cycle"));
    EXPECT_EQ(copy->get("fn"), Value(fn));
    EXPECT_EQ(leaves.size(), 3u + 4u);  // three values and four keys that are no table
    copy.reset();
    EXPECT_TRUE(copied.expired());  // nothing of the copy keeps itself alive
    root->set("self", Value());
    root->set("child", Value());
}

TEST(DeepCopy, ALargeRecordWithRemovedKeysStaysWhole) {
    // Past the few keys found by a scan, with keys removed in between: the copy finds, writes and removes its
    // own entries and leaves the source alone.
    auto source = Table::make();
    for (int i = 0; i < 20; ++i) source->set("key" + std::to_string(i), i);
    for (int i = 0; i < 20; i += 3) source->set("key" + std::to_string(i), Value());
    source->set("nested", Table::record({{"n", 1}}));
    auto copy = host::deepCopy(source, 1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(copy->get("key" + std::to_string(i)), i % 3 ? Value(i) : Value()) << i;
    copy->set("key1", "changed");
    copy->set("key2", Value());
    copy->set("added", true);
    copy->get("nested").asTable()->set("n", 2);
    EXPECT_EQ(source->get("key1"), Value(1));
    EXPECT_EQ(source->get("key2"), Value(2));
    EXPECT_FALSE(source->has("added"));
    EXPECT_EQ(source->get("nested").asTable()->get("n"), Value(1));
    EXPECT_EQ(copy->count(), source->count());
}

TEST(DeepCopy, ATableKeyFoundDeepInsideIsCopiedToo) {
    // Nested tables first, then one under a table key further down: the whole copy is still deep.
    auto shared = Table::array({1});
    auto keyTable = Table::record({{"k", 1}});
    auto deep = Table::make();
    deep->set(keyTable, shared);
    auto source = Table::record({{"a", shared}, {"deep", deep}});
    auto copy = host::deepCopy(Value(source)).asTable();
    const auto& a = copy->get("a").asTable();
    EXPECT_NE(a, shared);
    auto entries = copy->get("deep").asTable()->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].first, Value(keyTable));
    EXPECT_EQ(entries[0].second, Value(a));  // held twice, one copy
}
