/*
 * Checks the table helpers for merging, copying, sorting, searching, sets and dumping, first
 * through direct calls and finally through the module table given to scripts. Many tests compare
 * table identity as well as content, because it matters whether a helper changes its argument,
 * shares a nested table or builds a new one. Failures are read from the host's printed lines and
 * alerts, which are cleared between cases that would otherwise mix. Where a test builds tables
 * that refer back to themselves, it takes those links apart before it ends.
 */
#include "util/mytable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "util/UtilFixture.h"

namespace mytable = orvo::mytable;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

using testutil::Lines;

// A release-build state with the utility modules, printed lines and alerts captured.
class Mytable : public ::testing::Test, public testutil::UtilState {};

// Kind and text form, so that 3 and "3" and nothing and "nil" stay apart in failure messages.
std::string describe(const Value& v) { return std::string(runtime::typeName(v)) + ":" + runtime::toText(v); }

// Text forms of the array part; a non-table gives {"<none>"}.
Lines texts(const Value& array) {
    // The marker keeps a missing result apart from an empty array, which gives an empty list.
    if (!array.isTable()) return {"<none>"};
    Lines out;
    const auto& t = array.asTable();
    for (size_t i = 1; i <= t->length(); ++i) out.push_back(runtime::toText(t->get(i)));
    return out;
}

std::string text(const Value& v) { return runtime::toText(v); }

}  // namespace

TEST_F(Mytable, OverrideUpdatesNestedTablesInPlace) {
    auto inner = Table::record({{"b", 1}, {"c", 2}});
    auto target = Table::record({{"a", inner}, {"keep", "k"}});
    // Only b is named in the replacement, so the nested table must stay the same object and keep
    // its c.
    mytable::override(target, Table::record({{"a", Table::record({{"b", 5}})}}));
    EXPECT_EQ(target->get("a").asTable(), inner);
    EXPECT_EQ(inner->get("b"), Value(5));
    EXPECT_EQ(inner->get("c"), Value(2));
    EXPECT_EQ(target->get("keep"), Value("k"));
}

TEST_F(Mytable, OverrideRebuildsReplacementTablesAndOverwritesPlainValues) {
    auto meta = Table::make();
    auto nested = Table::record({{"x", 1}, {"deep", Table::record({{"y", 2}})}});
    // The behaviour table is there to show that override does not carry it over to the rebuilt
    // table.
    nested->setMetatable(meta);
    auto target = Table::record({{"a", 1}, {"b", Table::make()}});
    mytable::override(target, Table::record({{"a", nested}, {"b", 3}}));

    auto a = target->get("a").asTable();
    ASSERT_TRUE(a);
    // The target gets its own copy at each level, so later changes to it cannot reach into the
    // replacement.
    EXPECT_NE(a, nested);
    EXPECT_EQ(a->get("x"), Value(1));
    EXPECT_NE(a->get("deep").asTable(), nested->get("deep").asTable());
    EXPECT_EQ(a->get("deep").asTable()->get("y"), Value(2));
    EXPECT_EQ(a->metatable(), nullptr);
    // A plain value replaces a table outright; merging happens where both sides hold tables.
    EXPECT_EQ(target->get("b"), Value(3));
}

TEST_F(Mytable, OverrideMergesArraysIndexByIndex) {
    auto target = Table::array({1, 2, 3, 4, 5});
    // Indexes are treated like any other key: 1 to 3 are overwritten, while 4 and 5 survive
    // because the replacement does not mention them.
    mytable::override(target, Table::array({"a", "b", "c"}));
    EXPECT_EQ(texts(target), (Lines{"a", "b", "c", "4", "5"}));
}

TEST_F(Mytable, OverrideIgnoresAbsentTargetAndNonTableReplacement) {
    auto target = Table::record({{"a", 1}});
    mytable::override(Value(), Table::record({{"a", 2}}));
    mytable::override(target, "a=2");
    mytable::override(target, Value());
    EXPECT_EQ(target->count(), 1u);
    EXPECT_EQ(target->get("a"), Value(1));
}

TEST_F(Mytable, OverrideStopsAtCycles) {
    auto sub = Table::record({{"b", 2}});
    auto replacement = Table::record({{"a", 1}, {"sub", sub}});
    // There are two loops: one from the replacement straight to itself and one through sub.
    // Entries that lead back to a table still being walked are left out, while their neighbours
    // are still copied.
    replacement->set("self", replacement);
    sub->set("up", replacement);
    auto target = Table::make();
    mytable::override(target, replacement);
    EXPECT_EQ(target->get("a"), Value(1));
    EXPECT_FALSE(target->has("self"));
    EXPECT_EQ(target->get("sub").asTable()->get("b"), Value(2));
    EXPECT_FALSE(target->get("sub").asTable()->has("up"));

    // A replacement that holds the target itself would otherwise grow the target for ever.
    auto t = Table::record({{"x", 1}});
    mytable::override(t, Table::record({{"a", t}}));
    EXPECT_EQ(t->count(), 1u);

    // Takes the loops apart so that these tables no longer refer back to themselves.
    replacement->set("self", Value());
    sub->set("up", Value());
}

TEST_F(Mytable, SimpleCopySharesNestedTablesAndDropsBehaviourTable) {
    auto nested = Table::record({{"x", 1}});
    auto source = Table::record({{"n", nested}, {"v", "s"}});
    source->setMetatable(Table::make());
    auto copy = mytable::simpleCopy(source).asTable();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    // The copy is shallow: the outer table is new but the nested one is the same object, so a
    // change to it shows in both.
    EXPECT_EQ(copy->get("n").asTable(), nested);
    EXPECT_EQ(copy->get("v"), Value("s"));
    EXPECT_EQ(copy->metatable(), nullptr);
    // Values that are not tables come back as they are.
    EXPECT_EQ(mytable::simpleCopy(5), Value(5));
    EXPECT_TRUE(mytable::simpleCopy(Value()).isNil());
}

TEST_F(Mytable, DeepcopyCopiesValuesKeysAndBehaviourTables) {
    auto nested = Table::record({{"x", 1}});
    auto keyTable = Table::record({{"id", 7}});
    auto meta = Table::record({{"kind", "C"}});
    auto fn = runtime::Function::closure([](runtime::Args) { return Value(); });
    // The same nested table is stored under two keys to show whether the copy keeps them as one
    // object.
    auto source = Table::record({{"n", nested}, {"again", nested}, {"f", fn}});
    source->set(keyTable, "byTable");
    source->setMetatable(meta);

    auto copy = mytable::deepcopy(source).asTable();
    ASSERT_TRUE(copy);
    auto n = copy->get("n").asTable();
    auto again = copy->get("again").asTable();
    ASSERT_TRUE(n && again);
    EXPECT_NE(n, nested);
    EXPECT_EQ(n->get("x"), Value(1));
    // Without cycles there is no memo: each occurrence is its own copy.
    EXPECT_NE(n, again);
    // Functions are shared, not copied.
    EXPECT_EQ(copy->get("f").asFunction(), fn);
    // Table keys are copied too, and they are looked up by identity. The old key therefore finds
    // nothing in the copy, and the entry has to be found by the contents of its key.
    EXPECT_FALSE(copy->has(keyTable));
    bool copiedKey = false;
    copy->forEach([&](const Value& k, const Value& v) {
        if (k.isTable() && k.asTable()->get("id") == Value(7) && v == Value("byTable")) copiedKey = true;
    });
    EXPECT_TRUE(copiedKey);
    ASSERT_TRUE(copy->metatable());
    // A behaviour table is copied along with its owner, in contrast to simpleCopy, which drops it.
    EXPECT_NE(copy->metatable(), meta);
    EXPECT_EQ(copy->metatable()->get("kind"), Value("C"));
    EXPECT_EQ(n->metatable(), nullptr);
    EXPECT_EQ(mytable::deepcopy("s"), Value("s"));
}

TEST_F(Mytable, DeepcopyMapsAncestorsToTheirCopies) {
    auto root = Table::record({{"name", "root"}});
    auto child = Table::record({{"parent", root}});
    // The child points up to root and root points to itself, so a copy that did not remember the
    // tables it is inside would not end.
    root->set("child", child);
    root->set("self", root);
    // The usual class shape: the behaviour table indexes itself and is its own behaviour table.
    auto meta = Table::record({{"kind", "C"}});
    meta->set("__index", meta);
    meta->setMetatable(meta);
    root->setMetatable(meta);

    auto copy = mytable::deepcopy(root).asTable();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, root);
    // Links back to a table being copied must lead to its copy. If they led to the original, the
    // two structures would stay tied together.
    EXPECT_EQ(copy->get("self").asTable(), copy);
    auto childCopy = copy->get("child").asTable();
    ASSERT_TRUE(childCopy);
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(childCopy->get("parent").asTable(), copy);
    const auto& metaCopy = copy->metatable();
    ASSERT_TRUE(metaCopy);
    EXPECT_NE(metaCopy, meta);
    // The same rule holds inside the behaviour table: both its __index and its own behaviour table
    // must be the copy.
    EXPECT_EQ(metaCopy->get("__index").asTable(), metaCopy);
    EXPECT_EQ(metaCopy->metatable(), metaCopy);

    // The original and the copy each have their own loops, so both need to be taken apart. The
    // parent link is cleared through child while that entry is still present.
    for (const auto& t : {root, copy}) {
        t->set("self", Value());
        t->get("child").asTable()->set("parent", Value());
    }
    for (const auto& m : {meta, metaCopy}) {
        m->set("__index", Value());
        m->setMetatable(nullptr);
    }
}

TEST_F(Mytable, MergeAlertsOncePerSharedKeyUnlessOverriding) {
    auto shared = Table::make();
    auto target = Table::record({{"a", 1}, {"b", 2}});
    mytable::merge(target, Table::record({{"a", 10}, {"b", 20}, {"c", shared}}));
    // Without the override flag the existing value wins, while the new key c is still added, as
    // the shared table itself and not a copy.
    EXPECT_EQ(target->get("a"), Value(1));
    EXPECT_EQ(target->get("b"), Value(2));
    EXPECT_EQ(target->get("c").asTable(), shared);
    // Each conflict is both printed and shown as an alert, in the order of the keys.
    EXPECT_EQ(host.printed(),
              (Lines{"ALERT\tkey already exists in tbl1, key = a", "ALERT\tkey already exists in tbl1, key = b"}));
    EXPECT_EQ(alerts(), (std::vector<Lines>{{"ALERT", "key already exists in tbl1, key = a", "OK", "true"},
                                            {"ALERT", "key already exists in tbl1, key = b", "OK", "true"}}));

    host.clearPrinted();
    host.journal().clear();
    // With the flag set, the new value wins and no conflict is reported. A missing table on either
    // side makes the call do nothing.
    mytable::merge(target, Table::record({{"a", 10}}), true);
    mytable::merge(Value(), target);
    mytable::merge(target, Value());
    EXPECT_EQ(target->get("a"), Value(10));
    EXPECT_TRUE(host.printed().empty());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Mytable, SortTableOrdersNumbersAndTexts) {
    struct Case {
        Value input;
        Value descending;
        Lines want;
    };
    // Text is ordered by character code, so "10" comes before "9" and capitals before small
    // letters. Any true value sorts descending here, even "yes", whereas sortOn accepts only true
    // itself.
    const Case cases[] = {
        {Table::array({3, 1, 2, -1.5}), Value(), {"-1.5", "1", "2", "3"}},
        {Table::array({3, 1, 2}), false, {"1", "2", "3"}},
        {Table::array({3, 1, 2}), true, {"3", "2", "1"}},
        {Table::array({"b", "B", "a", "10", "9"}), Value(), {"10", "9", "B", "a", "b"}},
        {Table::array({"b", "a"}), "yes", {"b", "a"}},
        {Table::make(), Value(), {}},
    };
    for (const auto& c : cases) {
        mytable::sortTable(c.input, c.descending);
        EXPECT_EQ(texts(c.input), c.want) << describe(c.descending);
    }
    // A single element needs no comparison, whatever its kind.
    auto single = Table::array({Table::make()});
    Lines before = texts(single);
    mytable::sortTable(single);
    EXPECT_EQ(texts(single), before);
    mytable::sortTable(Value());
    EXPECT_TRUE(host.printed().empty());
}

TEST_F(Mytable, SortTableLeavesIncomparableValuesUnchanged) {
    // Mixed kinds, tables and booleans have no common order. NaN is a number, but it compares
    // false with every number, so it gives a sort nothing to rely on either.
    const Value cases[] = {
        Table::array({3, "2", 1}),
        Table::array({Table::make(), Table::make()}),
        Table::array({true, false}),
        Table::array({2, std::nan(""), 1}),
    };
    for (const auto& input : cases) {
        host.clearPrinted();
        Lines before = texts(input);
        mytable::sortTable(input);
        // The array must come back exactly as it was, not half sorted, and with a single line
        // printed.
        EXPECT_EQ(texts(input), before);
        EXPECT_EQ(host.printed(), Lines{"[ERROR] mytable.sortTable: values cannot be compared"});
    }
}

namespace {

// The id is not sorted on; it identifies each record, so a test can see where equal values ended
// up.
TableRef records(std::initializer_list<std::pair<Value, Value>> idAndValue) {
    auto out = Table::make();
    for (const auto& [id, v] : idAndValue) out->append(Table::record({{"id", id}, {"v", v}}));
    return out;
}

Lines ids(const Value& array) {
    if (!array.isTable()) return {"<none>"};
    Lines out;
    for (size_t i = 1; i <= array.asTable()->length(); ++i)
        out.push_back(text(array.asTable()->get(i).asTable()->get("id")));
    return out;
}

}  // namespace

TEST_F(Mytable, SortOnSortsRecordsByNumericField) {
    struct Case {
        TableRef input;
        Value descending;
        Lines want;
    };
    // Numeric text is compared by its number, so "9" comes before "10". In the last case " 0x10 "
    // is 16 despite its spaces and "1e1" is 10, which puts 15.5 between them.
    const Case cases[] = {
        {records({{"ten", "10"}, {"nine", "9"}}), Value(), {"nine", "ten"}},
        {records({{"ten", "10"}, {"nine", "9"}}), true, {"ten", "nine"}},
        // Only exactly true sorts descending.
        {records({{"nine", 9}, {"ten", 10}}), 1, {"nine", "ten"}},
        // Stable: equal values keep their order either way.
        {records({{"a", 2}, {"b", 1}, {"c", 2}, {"d", 1}}), Value(), {"b", "d", "a", "c"}},
        {records({{"a", 2}, {"b", 1}, {"c", 2}, {"d", 1}}), true, {"a", "c", "b", "d"}},
        {records({{"x", " 0x10 "}, {"y", 15.5}, {"z", "1e1"}}), Value(), {"z", "y", "x"}},
    };
    for (const auto& c : cases) {
        // The array is sorted in place and returned, so the result must be the very table passed
        // in.
        EXPECT_EQ(mytable::sortOn(c.input, "v", c.descending), c.input);
        EXPECT_EQ(ids(c.input), c.want);
    }
    auto empty = Table::make();
    EXPECT_EQ(mytable::sortOn(empty, "v"), empty);
    EXPECT_TRUE(host.printed().empty());
}

TEST_F(Mytable, SortOnReportsWhatItCannotSortAndLeavesTheArray) {
    struct Case {
        TableRef input;
        Value field;
        std::string line;
    };
    // The first two records have the field and the third lacks it. This gives the "not a number"
    // message, while a field already missing from the first record gives "does not exist".
    auto laterMissing = records({{"a", 2}, {"b", 1}});
    laterMissing->append(Table::record({{"id", "c"}}));
    const Case cases[] = {
        {records({{"a", 2}, {"b", 1}}), Value(), "mytable.sortOn param is nil!"},
        {records({{"a", 2}, {"b", 1}}), "w", "mytable.sortOn w does not exist in array!"},
        {laterMissing, "v", "[ERROR] mytable.sortOn v is not a number in array!"},
        {records({{"a", 2}, {"b", "two"}}), "v", "[ERROR] mytable.sortOn v is not a number in array!"},
        {records({{"a", 2}, {"b", Table::make()}}), "v", "[ERROR] mytable.sortOn v is not a number in array!"},
    };
    for (const auto& c : cases) {
        host.clearPrinted();
        Lines before = ids(c.input);
        // A null result separates failure from success, where even an empty array is returned as
        // itself. The next check makes sure the order was not touched.
        EXPECT_EQ(mytable::sortOn(c.input, c.field), nullptr);
        EXPECT_EQ(ids(c.input), before);
        EXPECT_EQ(host.printed(), Lines{c.line});
    }
}

TEST_F(Mytable, GetFromPath) {
    auto t = Table::record({{"a", Table::record({{"b", 3}, {"n", 5}})}});
    struct Case {
        Value table;
        Value path;
        Value want;
    };
    // An empty path, or a path that is not a table, gives back the starting value, and so does a
    // start that is not a table, such as 5. A missing step gives nothing, and so does going on
    // through the number at n.
    const Case cases[] = {
        {t, Table::array({"a", "b"}), 3},
        {t, Table::array({"x", "b"}), Value()},
        {t, Table::array({"a", "x"}), Value()},
        {t, Table::make(), t},
        {t, Table::array({"a", "n", "z"}), Value()},
        {t, "a", t},
        {5, Table::array({"a"}), 5},
        {Value(), Table::array({"a"}), Value()},
    };
    for (const auto& c : cases) {
        // Comparing kind and text together shows a missing result as different from the text
        // "nil".
        EXPECT_EQ(describe(mytable::getFromPath(c.table, c.path)), describe(c.want)) << describe(c.path);
    }
}

TEST_F(Mytable, SliceCases) {
    auto abc = Table::array({"a", "b", "c"});
    struct Case {
        Value array;
        Value from;
        Value to;
        Lines want;
    };
    // Both ends are included and counting starts at 1. A range that runs backwards, 3 to 2, gives
    // an empty array, while a bound outside the array or a missing one gives nothing at all.
    const Case cases[] = {
        {abc, 2, 3, {"b", "c"}},       {abc, 1, 1, {"a"}},
        {abc, 1, 3, {"a", "b", "c"}},  {abc, 3, 2, {}},
        {abc, 0, 1, {"<none>"}},       {abc, 1, 4, {"<none>"}},
        {abc, 2, Value(), {"<none>"}}, {Table::make(), 1, 1, {"<none>"}},
        {"abc", 1, 1, {"<none>"}},
    };
    for (const auto& c : cases) {
        auto got = mytable::slice(c.array, c.from, c.to);
        EXPECT_EQ(texts(got), c.want) << describe(c.from) << ".." << describe(c.to);
        // Even the full range 1 to 3 must produce a new table, so callers can change the slice
        // without changing its source.
        EXPECT_NE(got, abc);
    }
    EXPECT_EQ(texts(abc), (Lines{"a", "b", "c"}));
}

TEST_F(Mytable, GetWeightedArrayCases) {
    struct Case {
        Value items;
        Value weights;
        Lines want;
    };
    // A weight is the number of times its item is repeated, with the fraction cut off: 2.5 gives
    // two and 0.5 gives none. The text "2" counts as 2, while true, a negative and an infinite
    // weight add nothing.
    const Case cases[] = {
        {Table::array({"a", "b"}), Table::array({2, 1}), {"a", "a", "b"}},
        {Table::array({"a", "b"}), Table::array({0, 1}), {"b"}},
        {Table::array({"a", "b"}), Table::array({2.5, 0.5}), {"a", "a"}},
        {Table::array({"a", "b", "c"}), Table::array({"2", true, -3}), {"a", "a"}},
        {Table::array({"a"}), Table::array({HUGE_VAL}), {}},
        {Table::make(), Table::make(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(mytable::getWeightedArray(c.items, c.weights)), c.want);
    EXPECT_TRUE(host.printed().empty());
}

TEST_F(Mytable, GetWeightedArrayLogsMissingOrUnequalLists) {
    auto items = Table::array({"a", "b"});
    EXPECT_EQ(mytable::getWeightedArray(Value(), items), nullptr);
    EXPECT_EQ(mytable::getWeightedArray(items, Table::array({1})), nullptr);
    // The first line shows the text form of both arguments, the second their lengths, 2 against 1.
    EXPECT_EQ(host.printed(), (Lines{"getWeightedArray:lists are empty items = nil weights = " + text(items),
                                     "getWeightedArray:lists of not equal length. items = 2 weights = 1"}));
}

TEST_F(Mytable, ArrayToStringWithDelimiter) {
    auto numbers = Table::array({1, 2, 3});
    struct Case {
        Value array;
        Value delimiter;
        Value want;
    };
    // A missing delimiter joins the pieces directly, but a delimiter of another kind, such as 5,
    // gives nothing. An empty array gives an empty text, which differs from the missing result for
    // something that is not a table.
    const Case cases[] = {
        {numbers, "-", "1-2-3"},      {numbers, Value(), "123"},
        {numbers, ", ", "1, 2, 3"},   {Table::array({"x", true, 1.5}), "|", "x|true|1.5"},
        {numbers, 5, Value()},        {Table::make(), "-", ""},
        {Table::make(), Value(), ""}, {"123", "-", Value()},
        {Value(), Value(), Value()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(mytable::arrayToStringWithDelimiter(c.array, c.delimiter)), describe(c.want))
            << describe(c.delimiter);
    }
}

TEST_F(Mytable, ArrayQueriesAndInPlaceChanges) {
    auto t = Table::array({10, 20, 10});
    // The named entry separates two groups of helpers: length and dictionaryContains see it, while
    // getIndexByValue looks only through the numbered part.
    t->set("name", "x");
    EXPECT_EQ(mytable::length(t), 4u);
    EXPECT_EQ(mytable::length(Value()), 0u);
    // The value 10 is stored at 1 and at 3; the first index is the answer.
    EXPECT_EQ(mytable::getIndexByValue(t, 10), Value(1));
    EXPECT_EQ(mytable::getIndexByValue(t, 20), Value(2));
    EXPECT_TRUE(mytable::getIndexByValue(t, "x").isNil());
    EXPECT_TRUE(mytable::getIndexByValue(Value(), 10).isNil());
    EXPECT_TRUE(mytable::contains(t, 20));
    // Values are compared without conversion, so the text "20" does not match the number 20.
    EXPECT_FALSE(mytable::contains(t, "20"));
    EXPECT_FALSE(mytable::contains(Value(), 20));
    EXPECT_TRUE(mytable::dictionaryContains(t, "x"));
    EXPECT_FALSE(mytable::dictionaryContains(t, 99));
    EXPECT_FALSE(mytable::dictionaryContains(Value(), "x"));
    EXPECT_EQ(texts(mytable::getAllKeys(t)), (Lines{"1", "2", "3", "name"}));
    EXPECT_EQ(mytable::getAllKeys(Value())->count(), 0u);

    auto list = Table::array({1, 2, 1, 3, 1});
    // Every occurrence goes, not just the first, and the rest moves up. The count of 2 below
    // confirms that no holes or leftovers remain.
    mytable::remove(list, 1);
    EXPECT_EQ(texts(list), (Lines{"2", "3"}));
    EXPECT_EQ(list->count(), 2u);
    mytable::remove(list, "2");
    EXPECT_EQ(texts(list), (Lines{"2", "3"}));
    mytable::remove(Value(), 1);

    // An odd length has a middle element that stays in place and an even one does not, so both are
    // tried.
    auto odd = Table::array({1, 2, 3, 4, 5});
    auto even = Table::array({1, 2, 3, 4});
    mytable::reverse(odd);
    mytable::reverse(even);
    mytable::reverse(Table::make());
    mytable::reverse(Value());
    EXPECT_EQ(texts(odd), (Lines{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(texts(even), (Lines{"4", "3", "2", "1"}));
}

TEST_F(Mytable, CheckMandatoryFields) {
    auto record = Table::record({{"a", 1}, {"f", false}});
    // Both b and c are missing; the one named first in the list is reported.
    EXPECT_EQ(mytable::checkMandatoryFields(record, Table::array({"a", "b", "c"})), Value("b"));
    // A field holding false counts as present, so only a missing value fails the check.
    EXPECT_TRUE(mytable::checkMandatoryFields(record, Table::array({"a", "f"})).isNil());
    EXPECT_TRUE(mytable::checkMandatoryFields(Value(), Table::array({"a"})).isNil());
    EXPECT_TRUE(mytable::checkMandatoryFields(record, Value()).isNil());
}

TEST_F(Mytable, Sets) {
    auto s = mytable::set(Table::array({"a", "b", "a"}));
    EXPECT_EQ(mytable::set_count(s), 2u);
    EXPECT_TRUE(mytable::set_contains(s, "a"));
    mytable::set_setItem(s, "c");
    // Adding false has no effect, which is why the count below is 3, for a, b and c.
    mytable::set_setItem(s, false);
    mytable::set_setItem(Value(), "c");
    EXPECT_EQ(mytable::set_count(s), 3u);
    mytable::set_remove(s, "a");
    EXPECT_FALSE(mytable::set_contains(s, "a"));
    EXPECT_FALSE(mytable::set_contains(s, Value()));
    EXPECT_FALSE(mytable::set_contains(Value(), "b"));

    // The helpers treat stored values differently: set_count counts only true itself and so finds
    // one, while set_contains also accepts "yes". The entry z holds false, so it is no member, and
    // set_remove leaves it where it is.
    auto mixed = Table::record({{"x", true}, {"y", "yes"}, {"z", false}});
    EXPECT_EQ(mytable::set_count(mixed), 1u);
    EXPECT_TRUE(mytable::set_contains(mixed, "y"));
    EXPECT_FALSE(mytable::set_contains(mixed, "z"));
    mytable::set_remove(mixed, "z");
    EXPECT_EQ(mixed->get("z"), Value(false));

    EXPECT_EQ(mytable::set(Value())->count(), 0u);
    EXPECT_EQ(mytable::set_count(Value()), 0u);
}

TEST_F(Mytable, GetUnique) {
    // The first occurrence of each value decides its place in the result.
    EXPECT_EQ(texts(mytable::getUnique(Table::array({1, 2, 1, 3, 2}))), (Lines{"1", "2", "3"}));
    // The number 1 and the text "1" are different values; both stay, although they look the same
    // in text form.
    EXPECT_EQ(texts(mytable::getUnique(Table::array({1, "1", 1}))), (Lines{"1", "1"}));
    EXPECT_EQ(mytable::getUnique(Value())->count(), 0u);
}

TEST_F(Mytable, FindSearchesDepthFirst) {
    // The nested table is stored before the outer k, so the search enters it first and finds
    // "deep" before "top".
    auto deepFirst = Table::record({{"first", Table::record({{"k", "deep"}})}, {"k", "top"}});
    // A false found in a nested table does not end the search, which goes on to the next one and
    // finds 2. A false at the top level is returned, as the third case shows.
    auto falseNested = Table::record({{"sub", Table::record({{"k", false}})}, {"other", Table::record({{"k", 2}})}});
    struct Case {
        Value table;
        Value want;
    };
    const Case cases[] = {
        {Table::record({{"outer", Table::record({{"k", 7}})}}), 7},
        {deepFirst, "deep"},
        {Table::record({{"k", false}}), false},
        {falseNested, 2},
        {Table::record({{"sub", Table::record({{"k", false}})}}), Value()},
        {Table::record({{"a", 1}}), Value()},
        {Value(), Value()},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(mytable::find(c.table, "k")), describe(c.want));

    // There are loops through a and directly through me. A search for a key that does not exist
    // must still end.
    auto looped = Table::record({{"a", Table::make()}});
    looped->get("a").asTable()->set("back", looped);
    looped->set("me", looped);
    EXPECT_TRUE(mytable::find(looped, "k").isNil());
    // The key may itself lead back to the start: the value found is then the outer table.
    EXPECT_EQ(mytable::find(looped, "back").asTable(), looped);
    looped->get("a").asTable()->set("back", Value());
    looped->set("me", Value());
}

TEST_F(Mytable, LogDumpsNestedTables) {
    auto sub = Table::record({{"k", true}});
    auto t = Table::array({"x"});
    t->set("sub", sub);
    t->set("n", 1.5);
    mytable::log(t, ">");
    // Each table starts with a line holding its text form, then one line per entry as
    // key:kind:value. Nested tables add a tab, and the prefix stands before the indent on every
    // line.
    EXPECT_EQ(host.printed(), (Lines{">" + text(t) + " - ", ">\t1:string:x", ">\tsub:table:", ">\t" + text(sub) + " - ",
                                     ">\t\tk:boolean:true", ">\tn:number:1.5"}));

    host.clearPrinted();
    auto empty = Table::make();
    mytable::log(Value());
    // A prefix that is not text is converted, so 7 appears as "7".
    mytable::log(empty, 7);
    EXPECT_EQ(host.printed(), (Lines{"nil - ", "7" + text(empty) + " - "}));
}

TEST_F(Mytable, LogMarksCycles) {
    auto t = Table::make();
    auto sub = Table::record({{"up", t}});
    t->set("me", t);
    t->set("sub", sub);
    mytable::log(t);
    // A link back to a table still being dumped is marked instead of followed, both directly under
    // me and one level down under up.
    EXPECT_EQ(host.printed(), (Lines{text(t) + " - ", "\tme:table:<cycle>", "\tsub:table:", "\t" + text(sub) + " - ",
                                     "\t\tup:table:<cycle>"}));
    t->set("me", Value());
    sub->set("up", Value());
}

TEST_F(Mytable, ShuffleReseedsAndPermutesInPlace) {
    auto t = Table::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(mytable::shuffle(t), t);
    // The shuffled order cannot be predicted, so the array is sorted again to prove that no
    // element was lost or doubled.
    mytable::sortTable(t);
    EXPECT_EQ(texts(t), (Lines{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    auto one = Table::array({"only"});
    EXPECT_EQ(mytable::shuffle(one), one);
    EXPECT_EQ(texts(one), Lines{"only"});

    // The state's generator is reseeded even when there is nothing to shuffle.
    state.random().seed(42);
    std::mt19937 untouched(42);
    EXPECT_EQ(mytable::shuffle("not a table"), nullptr);
    // Two generators seeded with 42 give the same first number, so a different one shows that the
    // state's generator was seeded again.
    EXPECT_NE(state.random()(), untouched());
}

TEST_F(Mytable, ModuleTableHoldsEveryMember) {
    const char* names[] = {"log",
                           "length",
                           "getIndexByValue",
                           "contains",
                           "dictionaryContains",
                           "remove",
                           "sortTable",
                           "sortOn",
                           "override",
                           "getFromPath",
                           "reverse",
                           "checkMandatoryFields",
                           "deepcopy",
                           "simpleCopy",
                           "merge",
                           "set",
                           "set_count",
                           "set_remove",
                           "set_setItem",
                           "set_contains",
                           "getAllKeys",
                           "arrayToStringWithDelimiter",
                           "shuffle",
                           "slice",
                           "getWeightedArray",
                           "getUnique",
                           "find"};
    Value module = state.require("mytable");
    ASSERT_TRUE(module.isTable());
    const auto& m = module.asTable();
    // The equal count catches a member added to the module but not to this list; the loop catches
    // the opposite.
    EXPECT_EQ(m->count(), std::size(names));
    for (const char* name : names) EXPECT_TRUE(m->get(name).isFunction()) << name;

    // Calls go through the stored functions, so this also tests how arguments and results pass to
    // and from scripts.
    auto call = [&](const char* name, std::initializer_list<Value> args) { return (*m->get(name).asFunction())(args); };
    auto abc = Table::array({"a", "b", "c"});
    EXPECT_EQ(call("length", {abc}), Value(3));
    EXPECT_EQ(texts(call("slice", {abc, 2, 3})), (Lines{"b", "c"}));
    EXPECT_TRUE(call("slice", {abc, 0, 1}).isNil());
    EXPECT_EQ(call("arrayToStringWithDelimiter", {abc, "-"}), Value("a-b-c"));
    // Sorting works in place and returns nothing, so the new order has to be read from abc itself.
    EXPECT_TRUE(call("sortTable", {abc, true}).isNil());
    EXPECT_EQ(texts(abc), (Lines{"c", "b", "a"}));
    EXPECT_EQ(call("set_contains", {call("set", {abc}), "b"}), Value(true));
    auto target = Table::make();
    // The script-side override must also write into the very table passed in, which is why target
    // is read afterwards.
    call("override", {target, Table::record({{"x", 1}})});
    EXPECT_EQ(target->get("x"), Value(1));
}
