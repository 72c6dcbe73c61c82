/*
 * Pins down how runtime::bind makes a script function from a C++ function, lambda or member
 * function. A call passes a list of Values, each converted to the type of its parameter, with
 * missing ones taken as nil; a failed conversion raises a ScriptError that names the position and
 * the function. The C++ result is turned back into a Value.
 */
#include "runtime/Bind.h"

#include <gtest/gtest.h>

#include "runtime/ScriptError.h"

using runtime::Args;
using runtime::FunctionRef;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;
using runtime::Values;

namespace {

// An empty result means that nothing was thrown, so a match with an expected message also proves
// the error.
std::string errorOf(const FunctionRef& f, const Values& args) {
    try {
        f->call(args);
    } catch (const runtime::ScriptError& e) {
        return e.what();
    }
    return "";
}

// Writes out each converted argument, so one text comparison checks all five conversions.
std::string join(const std::string& a, std::string_view b, double n, int i, bool flag) {
    return a + "|" + std::string(b) + "|" + runtime::toText(Value(n)) + "|" + std::to_string(i) + "|" +
           (flag ? "yes" : "no");
}

// The running total shows whether successive calls reach the same object.
struct Counter : runtime::Object {
    std::string_view className() const override { return "Counter"; }
    int add(int by) { return total += by; }
    int total = 0;
};

}  // namespace

TEST(Bind, ArgumentsAreConvertedByTheRuntimesRules) {
    auto f = runtime::bind("join", &join);
    EXPECT_EQ(f->name(), "join");
    // Here 7 becomes the text "7", "2.5" the number 2.5, and 3.9 is cut to 3.
    EXPECT_EQ(f->call(Values{"a", 7, "2.5", 3.9, 0}), Value("a|7|2.5|3|yes"));  // 0 is true
    // Cutting goes towards zero, so -3.9 gives -3 and not -4; nil counts as false.
    EXPECT_EQ(f->call(Values{"a", "b", 1, -3.9, Value()}), Value("a|b|1|-3|no"));

    struct Row {
        Values args;
        const char* error;
    };
    // Arguments are checked from the left, so a row can stop at its bad one: the missing ones
    // after it are never reached.
    for (const Row& row : {
             Row{{}, "bad argument #1 to 'join' (string expected, got nil)"},
             Row{{"a", true}, "bad argument #2 to 'join' (string expected, got boolean)"},
             Row{{"a", "b", "x1"}, "bad argument #3 to 'join' (number expected, got string)"},
             Row{{"a", "b", 1, Value(Table::make())}, "bad argument #4 to 'join' (number expected, got table)"},
             Row{{"a", "b", 1, 1e300}, "bad argument #4 to 'join' (number has no integer representation)"},
             Row{{"a", "b", 1, std::nan("")}, "bad argument #4 to 'join' (number has no integer representation)"},
             // The first bad argument is the one named.
             Row{{Value(), Value()}, "bad argument #1 to 'join' (string expected, got nil)"},
         }) {
        EXPECT_EQ(errorOf(f, row.args), row.error);
    }
}

TEST(Bind, ReferencesPassAsTheyAreAndOtherKindsAsNull) {
    auto t = Table::make();
    // A Value takes any kind. The table and function references become null for another kind,
    // where a text or number parameter would raise an error.
    auto f = runtime::bind("kinds", [](const Value& v, const TableRef& table, FunctionRef fn) {
        return Table::record({{"v", v}, {"table", table != nullptr}, {"fn", fn != nullptr}});
    });
    auto out = f->call(Values{t, t, f}).asTable();
    EXPECT_EQ(out->get("v"), Value(t));  // the same table, not a copy
    EXPECT_EQ(out->get("table"), Value(true));
    EXPECT_EQ(out->get("fn"), Value(true));
    out = f->call(Values{}).asTable();
    EXPECT_EQ(out->get("v"), Value());
    EXPECT_EQ(out->get("table"), Value(false));
    out = f->call(Values{1, "table", "function"}).asTable();
    EXPECT_EQ(out->get("table"), Value(false));
    EXPECT_EQ(out->get("fn"), Value(false));
}

TEST(Bind, OptionalsAreEmptyForNilAndRestTakesTheRemainingArguments) {
    auto f = runtime::bind("opt", [](std::optional<std::string> text, Args rest) -> std::optional<std::string> {
        if (!text) return std::nullopt;
        return *text + ":" + std::to_string(rest.size());
    });
    EXPECT_EQ(f->call(Values{}), Value());
    EXPECT_EQ(f->call(Values{Value(), 1}), Value());
    EXPECT_EQ(f->call(Values{"x"}), Value("x:0"));
    // The nil in the middle counts, so three arguments remain after the first, and the number 5
    // arrives as text.
    EXPECT_EQ(f->call(Values{5, 1, Value(), 3}), Value("5:3"));
    EXPECT_EQ(errorOf(f, {true}), "bad argument #1 to 'opt' (string expected, got boolean)");
}

TEST(Bind, ResultsBecomeValues) {
    int calls = 0;
    // The surplus argument is ignored, and a function without a result gives nil.
    EXPECT_EQ(runtime::bind("none", [&] { ++calls; })->call(Values{1}), Value());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runtime::bind("null", [] { return TableRef(); })->call(Values{}), Value());
    auto list = runtime::bind("list", [] { return std::vector<std::string>{"a", "b"}; })->call(Values{}).asTable();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->length(), 2u);
    // List entries are numbered from 1, so 2 is the last of the two.
    EXPECT_EQ(list->get(2), Value("b"));
}

TEST(Bind, AMemberFunctionIsCalledOnItsFirstArgument) {
    auto counter = runtime::make<Counter>();
    auto add = runtime::bind("add", &Counter::add);
    EXPECT_EQ(add->call(Values{counter, 2}), Value(2));
    EXPECT_EQ(add->call(Values{counter, "3"}), Value(5));
    // The object is argument 1, so the parameter of add() is reported as number 2.
    EXPECT_EQ(errorOf(add, {counter, "x"}), "bad argument #2 to 'add' (number expected, got string)");
    EXPECT_EQ(errorOf(add, {}), "bad argument #1 to 'add' (object expected, got nil)");
    EXPECT_EQ(errorOf(add, {Value(Table::make()), 1}), "bad argument #1 to 'add' (object expected, got table)");
    // The total is still 2 + 3 = 5: the failed calls never reached add().
    EXPECT_EQ(counter->total, 5);
}

TEST(Bind, DefineSetsTheNamedEntry) {
    auto module = Table::make();
    // The name serves both as the key in the table and as the function's own name.
    runtime::define(module, "twice", [](double n) { return 2 * n; });
    Value f = module->get("twice");
    ASSERT_TRUE(f.isFunction());
    EXPECT_EQ(f.asFunction()->name(), "twice");
    EXPECT_EQ(f.asFunction()->call(Values{"4"}), Value(8));
}
