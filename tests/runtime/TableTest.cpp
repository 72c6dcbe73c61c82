/*
 * Tests the script value types: tables, plain values, functions made from methods or closures, and
 * the class check on objects. A table has an array part for keys 1, 2, 3 and so on without a gap,
 * and a keyed part that remembers insertion order; entries move between the two as gaps close or
 * open. Traversal order is part of what the tests pin down, so they compare it along with lookups,
 * length and count. Tables and objects are held by shared references and compare by identity.
 */
#include "runtime/Table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/ScriptError.h"

using runtime::Table;
using runtime::Value;

namespace {
// Renders each entry in the order forEach visits it, so one comparison covers both content and
// order. The number 1 and the text "1" look alike in this form.
std::vector<std::string> traversal(const runtime::TableRef& t) {
    std::vector<std::string> out;
    t->forEach([&](const Value& k, const Value& v) { out.push_back(runtime::toText(k) + "=" + runtime::toText(v)); });
    return out;
}
}  // namespace

TEST(Table, ReferenceSemanticsShareWrites) {
    auto t = Table::make();
    runtime::TableRef other = t;
    other->set("a", 1);
    EXPECT_EQ(t->get("a"), Value(1));
    EXPECT_EQ(Value(t), Value(other));
    // Two empty tables are still two different tables.
    EXPECT_NE(Value(t), Value(Table::make()));
}

TEST(Table, TraversalIsArrayPartThenInsertionOrder) {
    auto t = Table::make();
    t->set("z", 1);
    // Key 1 is missing at this point, so this entry waits in the keyed part.
    t->set(2, "b");
    t->set("a", 2);
    t->set(1, "a");  // pulls key 2 into the array part
    t->set(true, 3);
    EXPECT_EQ(traversal(t), (std::vector<std::string>{"1=a", "2=b", "z=1", "a=2", "true=3"}));
    // The length covers the array part alone, here keys 1 and 2, while count takes in all five
    // entries.
    EXPECT_EQ(t->length(), 2u);
    EXPECT_EQ(t->count(), 5u);
}

TEST(Table, NilErasesAndWholeNumberKeysAreOneKey) {
    auto t = Table::array({"a", "b", "c"});
    // 2.0 and 2 name the same entry, so this overwrites "b" and adds nothing.
    t->set(2.0, "B");
    EXPECT_EQ(t->get(2), Value("B"));
    // Negative zero is stored under plain 0. That key lies outside the array part, which starts at
    // 1.
    t->set(-0.0, "zero");
    EXPECT_EQ(t->get(0), Value("zero"));
    t->set(2, Value());
    EXPECT_EQ(t->length(), 1u);  // the array part ends at the first gap
    EXPECT_EQ(t->count(), 3u);
    // Key 3 lost its place in the array part when key 2 went, but it is still listed ahead of the
    // older key 0.
    EXPECT_EQ(traversal(t), (std::vector<std::string>{"1=a", "3=c", "0=zero"}));
    t->set(2, "b");
    // Filling the gap joins 1, 2 and 3 again, so the length goes from 1 straight to 3.
    EXPECT_EQ(t->length(), 3u);
    t->set("k", 1);
    t->set("k", Value());
    EXPECT_FALSE(t->has("k"));
    t->set("k", 2);  // a re-added key goes to the end of the order
    EXPECT_EQ(traversal(t).back(), "k=2");
}

TEST(Table, ClearingEntriesWhileTraversingVisitsEachOnce) {
    auto t = Table::make();
    // Odd numbers become number keys and even ones texts, 20 of each. Since 2 is never a number
    // key, only key 1 can sit in the array part.
    for (int i = 1; i <= 40; ++i) t->set(i % 2 ? Value(i) : Value("k" + std::to_string(i)), i);
    int visits = 0;
    t->forEach([&](const Value& k, const Value&) {
        ++visits;
        // Erasing the entry being visited must neither skip the next one nor bring one up twice;
        // either would move the count away from 40.
        t->set(k, Value());
    });
    EXPECT_EQ(visits, 40);
    EXPECT_TRUE(t->empty());
}

TEST(Table, InsertAndRemoveShiftElements) {
    auto t = Table::array({1, 2, 3});
    t->insert(1, 0);
    EXPECT_EQ(traversal(t), (std::vector<std::string>{"1=0", "2=1", "3=2", "4=3"}));
    EXPECT_EQ(t->removeAt(2), Value(1));
    EXPECT_EQ(traversal(t), (std::vector<std::string>{"1=0", "2=2", "3=3"}));
    // Past the end, removing gives nil but inserting throws, because position 9 after three
    // elements would leave a gap.
    EXPECT_TRUE(t->removeAt(9).isNil());
    EXPECT_THROW(t->insert(9, 1), runtime::ScriptError);
}

TEST(Table, KeyedPartKeepsItsRulesAcrossTheIndexThreshold) {
    // Few keys are found by a scan, many through an index; the rules must not change at the crossing.
    for (int keys : {3, 8, 9, 40}) {
        SCOPED_TRACE(keys);
        auto t = Table::make();
        for (int i = 0; i < keys; ++i) t->set("k" + std::to_string(i), i);
        t->set(-0.0, "zero");
        // Every even number goes, k0 included: of 9 keys, five are erased and k1, k3, k5 and k7
        // stay.
        for (int i = 0; i < keys; i += 2) t->set("k" + std::to_string(i), Value());  // half go
        t->set("k0", "back");                                                        // re-added: last
        std::vector<std::string> order;
        t->forEach([&](const Value& k, const Value&) { order.push_back(runtime::toText(k)); });
        // The odd keys that stayed, plus the zero key and the returned k0: for 9 keys that is 4 +
        // 2 = 6.
        ASSERT_EQ(order.size(), static_cast<size_t>(keys / 2 + 2));
        EXPECT_EQ(order.front(), "k1");
        EXPECT_EQ(order.back(), "k0");
        EXPECT_EQ(t->count(), order.size());
        EXPECT_EQ(t->get(0.0), Value("zero"));
        EXPECT_EQ(t->ref(runtime::Key("k0")), Value("back"));
        // Looking up an erased key by reference gives a nil value.
        EXPECT_TRUE(t->ref(runtime::Key("k2")).isNil());
        EXPECT_EQ(t->get(runtime::Key("k1")), Value(1));
        // Writes through a prepared Key and reads through plain text must reach the same entry.
        t->set(runtime::Key("k1"), Value());
        EXPECT_FALSE(t->has("k1"));
        t->set(runtime::Key("k1"), "again");
        EXPECT_EQ(t->get("k1"), Value("again"));
    }
}

TEST(Table, NilAndNaNKeysAreRejected) {
    auto t = Table::make();
    EXPECT_THROW(t->set(Value(), 1), runtime::ScriptError);
    // NaN is not equal even to itself, so an entry stored under it could not be found again.
    EXPECT_THROW(t->set(std::nan(""), 1), runtime::ScriptError);
    EXPECT_TRUE(t->get(Value()).isNil());
}

TEST(Value, TruthinessAndTypeStrictEquality) {
    EXPECT_FALSE(Value().truthy());
    EXPECT_FALSE(Value(false).truthy());
    // Unlike in C++, zero counts as true; only nil and false do not.
    EXPECT_TRUE(Value(0).truthy());
    EXPECT_TRUE(Value("").truthy());
    EXPECT_NE(Value("5"), Value(5));
    EXPECT_EQ(Value(5), Value(5.0));
    EXPECT_EQ(runtime::typeName(Value()), "nil");
    EXPECT_EQ(runtime::typeName(Value(Table::make())), "table");
    EXPECT_EQ(runtime::toText(Value(true)), "true");
    // rfind from position 0 is a test of the beginning. The address after it differs from run to
    // run.
    EXPECT_EQ(runtime::toText(Value(Table::make())).rfind("table: 0x", 0), 0u);
}

namespace {
struct Widget : runtime::Object {
    std::string_view className() const override { return "Widget"; }
    // The object has already been taken off the arguments, so args[0] is the first one after it.
    Value onEvent(runtime::Args args) { return args.empty() ? Value() : args[0]; }
    Value onOther(runtime::Args) { return {}; }
    std::string seen;
    void onRecord(const runtime::TableRef& t, const Value& tag) {
        seen = runtime::toText(runtime::field(t, "n")) + tag.asString();
    }
    double twice(double n) const { return 2 * n; }
};
}  // namespace

TEST(Function, MethodReferencesShareIdentityClosuresDoNot) {
    // The identity comes from the method, so two references made separately are equal, while two
    // closures over the same body are not.
    auto a = runtime::Function::method<&Widget::onEvent, Widget>();
    auto b = runtime::Function::method<&Widget::onEvent, Widget>();
    auto c = runtime::Function::method<&Widget::onOther, Widget>();
    EXPECT_EQ(Value(a), Value(b));
    EXPECT_NE(Value(a), Value(c));
    auto body = [](runtime::Args) { return Value(); };
    EXPECT_NE(Value(runtime::Function::closure(body)), Value(runtime::Function::closure(body)));

    auto w = runtime::make<Widget>();
    EXPECT_EQ((*a)({Value(w), Value("x")}), Value("x"));
    // onEvent would have returned "x", so nil shows that it was not run for a first argument of
    // another class.
    EXPECT_TRUE((*a)({Value("not a widget"), Value("x")}).isNil());
    EXPECT_EQ(runtime::toText(Value(w)).rfind("Widget: 0x", 0), 0u);
    EXPECT_EQ(runtime::ensure<Widget>(Value(w)), w);
    EXPECT_EQ(runtime::ensure<Widget>(Value()), nullptr);
}

TEST(Function, MethodsTakeTheirParametersDirectly) {
    auto w = runtime::make<Widget>();
    auto onRecord = runtime::Function::method<&Widget::onRecord>();
    EXPECT_TRUE((*onRecord)({Value(w), Value(Table::record({{"n", 5}})), Value("!")}).isNil());
    EXPECT_EQ(w->seen, "5!");
    (*onRecord)({Value(w)});  // missing arguments arrive as nil
    // The record arrives as a null table, whose field reads as nil and gives the text "nil"; the
    // nil tag adds nothing to it.
    EXPECT_EQ(w->seen, "nil");
    auto twice = runtime::Function::method<&Widget::twice>();
    EXPECT_EQ((*twice)({Value(w), Value(4)}), Value(8));
    EXPECT_TRUE((*twice)({Value(Table::make()), Value(4)}).isNil());  // not a widget
    EXPECT_TRUE((*twice)({}).isNil());
    // Naming the class or leaving it out must yield the same identity.
    EXPECT_EQ(Value(twice), Value(runtime::Function::method<&Widget::twice, Widget>()));
}

namespace {
// Inherits className and so also calls itself "Widget"; the class check therefore cannot rest on
// the name.
struct Gadget : Widget {};
struct Other : runtime::Object {};
// Object is not the first base here, so the Widget part does not start where the Object part does.
struct Padding {
    virtual ~Padding() = default;
    long pad = 0;
};
struct Mixed : Padding, Widget {};
}  // namespace

TEST(Object, TheClassCheckFollowsEachValuesOwnClass) {
    auto widget = runtime::make<Widget>();
    auto gadget = runtime::make<Gadget>();
    auto mixed = runtime::make<Mixed>();
    auto other = runtime::make<Other>();
    // Alternating and repeated, so that an answer kept for one class is never given for another.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(runtime::instanceOf<Widget>(Value(gadget)), gadget.get());
        EXPECT_EQ(runtime::instanceOf<Widget>(Value(gadget)), gadget.get());
        EXPECT_EQ(runtime::instanceOf<Widget>(Value(other)), nullptr);
        // The cast moves the pointer past the Padding part, so handing back the start of the whole
        // object would not match.
        EXPECT_EQ(runtime::instanceOf<Widget>(Value(mixed)), static_cast<Widget*>(mixed.get()));
        EXPECT_EQ(runtime::instanceOf<Widget>(Value(widget)), widget.get());
        EXPECT_EQ(runtime::instanceOf<Gadget>(Value(widget)), nullptr);
        EXPECT_EQ(runtime::instanceOf<Widget>(Value(other)), nullptr);
        EXPECT_EQ(runtime::instanceOf<Widget>(Value("a text")), nullptr);
        EXPECT_EQ(runtime::instanceOf<Widget>(Value()), nullptr);
    }
}
