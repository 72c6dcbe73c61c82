/*
 * Tests the global helpers for logging, alerts, tables, text and folder listing against a test
 * host that records what is printed and which alerts are shown. The fixture creates the host and a
 * state, registers the utility modules, loads one of them and then clears the records, so a test
 * sees only its own output. The helpers take no state argument and work on the current one, so the
 * fixture has to exist before a helper that logs or depends on the build is called. Whether the
 * build is a develop one is settled when the fixture is made.
 */
#include "util/globals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

// A state with the utility modules, on a test host that is a release build unless asked otherwise.
struct Globals : testutil::UtilState {
    // Passing globalsBase as the module stops short of loading globals, which leaves the simpler
    // log forms in place.
    explicit Globals(bool develop = false, const char* module = "globals")
        : UtilState(develop ? testutil::developBuild() : host::TestHost::Options{}, module) {}
};

using testutil::Alerts;
using testutil::Lines;

}  // namespace

TEST(Globals, ReleaseBuildGatesDebugAndAlertsEverywhere) {
    Globals g;
    // Has no entry in the expected output, as debug lines are dropped in a release build; alerts
    // are not.
    orvo::logDebug("hidden");
    orvo::logAlert("x");
    orvo::logAlert(Value());
    // An empty title is used as given, so the printed line starts with a tab. The false in the
    // next call counts as no title and falls back to ALERT.
    orvo::logAlert("m", "");
    orvo::logAlert("m", false);
    orvo::logCritical("boom");
    orvo::logWarn("w", 1, Value());
    orvo::logError(5);
    EXPECT_EQ(g.host.printed(),
              (Lines{"ALERT\tx", "ALERT\tnil", "\tm", "ALERT\tm", "[CRITICAL] boom", "[WARN] w\t1\tnil", "[ERROR] 5"}));
    // Warnings and errors are printed but show no alert; four calls of logAlert and one of
    // logCritical make the five.
    EXPECT_EQ(g.alerts(), (Alerts{{"ALERT", "x", "OK", "true"},
                                  {"ALERT", "nil", "OK", "true"},
                                  {"", "m", "OK", "true"},
                                  {"ALERT", "m", "OK", "true"},
                                  {"CRITICAL ERROR", "boom", "OK", "true"}}));
}

TEST(Globals, LogJoinsEveryArgumentWithTabs) {
    Globals g;
    orvo::log("a", 1, true);
    orvo::log();
    orvo::log("a", Value());
    orvo::log(1.5, Value(Table::make()));
    EXPECT_EQ(g.host.printed()[0], "a\t1\ttrue");
    // A call without arguments still writes an entry, the text "nil".
    EXPECT_EQ(g.host.printed()[1], "nil");
    EXPECT_EQ(g.host.printed()[2], "a\tnil");
    EXPECT_EQ(g.host.printed()[3].rfind("1.5\ttable: 0x", 0), 0u);
}

TEST(Globals, HostFreeFormsUntilGlobalsLoads) {
    // With globalsBase alone, debug lines appear even in a release build, an alert's title is
    // dropped and nothing reaches the alert journal.
    Globals g(false, "globalsBase");
    orvo::logDebug("d", 2);
    orvo::logAlert("x", "ignored title");
    orvo::logCritical("c");
    orvo::tableInsertUnique(Value(), 1);
    EXPECT_EQ(g.host.printed(),
              (Lines{"[DEBUG] d\t2", "[ALERT] x", "[CRITICAL] c", "[DEBUG] tableInsertUnique: table is nil"}));
    EXPECT_TRUE(g.alerts().empty());

    g.state.require("globals");
    g.host.clearPrinted();
    // globalsBase's own functions now log through the final, develop-gated forms.
    orvo::tableInsertUnique(Value(), 1);
    orvo::logAlert("x");
    // The alert is the only entry: the debug line about the nil table, printed before globals was
    // loaded, is now held back.
    EXPECT_EQ(g.host.printed(), (Lines{"ALERT\tx"}));
}

TEST(Globals, DevelopFlagIsReadOnceAndLoadingAgainChangesNothing) {
    Globals g(true);
    orvo::logDebug("shown", "x");
    g.state.require("globals");
    g.state.require("globalsBase");
    orvo::logDebug("again");
    EXPECT_EQ(g.host.printed(), (Lines{"[DEBUG] shown\tx", "[DEBUG] again"}));
    // The fixture cleared the journal after the first load, so an empty list means that neither
    // logging nor loading again asked the host for the flag.
    EXPECT_TRUE(g.host.journal().callsOf("PlatformAppData", "isDevelopVersion").empty());
}

TEST(Globals, PrintTableWritesOneEntry) {
    Globals g;
    struct Case {
        Value t;
        std::string indent;
        std::string out;
    };
    auto nested = Table::record({{"x", Table::make()}});
    auto mixed = Table::array({1, "s"});
    mixed->set("k", true);
    // The bracket holds the value's type for a plain value but the key's type for a nested table:
    // "s" at key 2 prints [string], while the table at key 1 prints [number]. Nested entries go
    // one tab deeper, and the line for a nil table ignores the indent.
    const Case cases[] = {
        {Value(), "", "Table is nil\n"},
        {Value(), ">", "Table is nil\n"},
        {Table::make(), "", "Empty Table\n"},
        {nested, "", "[string]\tx\t = \n\tEmpty Table\n"},
        {mixed, "  ", "  [number]\t1\t = 1\n  [string]\t2\t = s\n  [boolean]\tk\t = true\n"},
        {Table::record({{1, Table::array({"v"})}}), "", "[number]\t1\t = \n\t[string]\t1\t = v\n"},
    };
    for (const auto& c : cases) {
        g.host.clearPrinted();
        // An empty indent in the list stands for a nil argument. The true at the end marks a
        // permitted call; without it an alert would be shown as well.
        orvo::printTable(c.t, c.indent.empty() ? Value() : Value(c.indent), true);
        EXPECT_EQ(g.host.printed(), Lines{c.out}) << c.out;
    }
    EXPECT_TRUE(g.alerts().empty());
}

TEST(Globals, PrintTableWithoutDebugAlertsWithCallerNameInEveryBuild) {
    Globals g;
    orvo::printTable(Table::make());
    auto alerts = g.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0][1], "use dPrintTable only!");
    // The title carries the calling function's name, and a gtest body belongs to a class named
    // after its test, so the test's name must occur in it.
    EXPECT_NE(alerts[0][0].find("PrintTableWithoutDebugAlertsWithCallerNameInEveryBuild"), std::string::npos);
    // The alert does not stop the dump, which is still printed.
    EXPECT_EQ(g.host.printed().back(), "Empty Table\n");

    // Called through the global by the host directly: an empty title.
    g.host.journal().clear();
    (*g.state.global("printTable").asFunction())({Value(Table::make())});
    EXPECT_EQ(g.alerts()[0][0], "");
}

TEST(Globals, DumpsStopAtATableThatContainsItself) {
    // Needs a develop build: in a release one these dumps print nothing and table_to_string gives
    // an empty text, so the cycle would never be walked.
    Globals g(true);
    auto t = Table::record({{"a", 1}});
    t->set("self", t);
    orvo::dPrintTable(t);
    ASSERT_EQ(g.host.printed().size(), 1u);
    EXPECT_NE(g.host.printed()[0].find("\t<cycle> table: 0x"), std::string::npos);
    g.host.clearPrinted();
    orvo::dPrintTableWithFormatting(t);
    EXPECT_EQ(g.host.printed().size(), 4u);
    EXPECT_EQ(orvo::table_to_string(t), "{a=1,self=<cycle>}");
    // Comparing must come to an end too, although the table leads back to itself.
    EXPECT_TRUE(orvo::deepcompare(t, t));
    t->set("self", Value());  // reference counting: the test breaks its own cycle
}

TEST(Globals, PrintTableWithFormattingPendsArrayValues) {
    Globals g;
    auto t = Table::array({1, "a"});
    t->set("k", "v");
    t->set("sub", Table::record({{"x", 2}}));
    t->set("list", Table::array({Table::make()}));
    // Plain array values are held back and written on one line after the keyed entries, which is
    // why 1 and 'a' come last although they are visited first. A table inside an array gets a
    // block of its own instead.
    orvo::printTableWithFormatting(t, ">");
    EXPECT_EQ(g.host.printed(), (Lines{"> k = 'v',", ">\tsub={", ">\t x = 2,", ">\t},", ">\tlist={", ">\t\t{",
                                       ">\t\t\tEmpty Table", ">\t\t},", ">\t},", "> 1,'a',"}));
}

TEST(Globals, TableToStringInDevelopBuildOnly) {
    Globals dev(true);
    auto mixedKeys = Table::array({5});
    mixedKeys->set("a-b", 1);
    mixedKeys->set("c", "d");
    mixedKeys->set(true, Table::record({{"n", false}}));
    struct Case {
        Value v;
        std::string text;
    };
    // Array values go without a key, a key that reads as an identifier stands bare, and other keys
    // are quoted in brackets, with true turned into text. A plain text comes back without quotes.
    const Case cases[] = {
        {Value(), "{}"},
        {Table::make(), "{}"},
        {"as is", "as is"},
        {mixedKeys, "{5,[\"a-b\"]=1,c=\"d\",[\"true\"]={n=false}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(orvo::table_to_string(c.v), c.text);

    // Made while dev still exists: the newer state becomes the current one, so the calls below run
    // as a release build.
    Globals release;
    EXPECT_EQ(orvo::table_to_string(mixedKeys), "");
    orvo::dPrintTable(mixedKeys);
    orvo::dPrintTableWithFormatting(mixedKeys);
    EXPECT_TRUE(release.host.printed().empty());
}

TEST(Globals, SplitStringTakesTheInsideOfAClass) {
    Globals g(true);
    struct Case {
        const char* text;
        Value separators;
        Lines pieces;
    };
    // The separators are the inside of a character class, so %d means the digits and 0-9 is a
    // range. Pieces are the runs between separators and never empty: "a,,b" gives two. Nil
    // separators split at whitespace.
    const Case cases[] = {
        {"a,,b", ",", {"a", "b"}},
        {" a \t b\nc ", Value(), {"a", "b", "c"}},
        {"a b_c", "%s", {"a", "b_c"}},
        {"a_b-c", "_", {"a", "b-c"}},
        {"a1b22c", "%d", {"a", "b", "c"}},
        {"a.b%c", "%.%%", {"a", "b", "c"}},
        {"a1b9c", "0-9", {"a", "b", "c"}},
        {"ab]cd", "^%]", {"]"}},  // a complement keeps its meaning
        {",,,", ",", {}},
    };
    for (const auto& c : cases) {
        auto t = orvo::splitString(c.text, c.separators);
        Lines pieces;
        t->forEach([&](const Value&, const Value& v) { pieces.push_back(v.asString()); });
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    // A function as third argument is applied to each piece, so "y" is stored as "y!".
    auto upper = runtime::Function::closure([](runtime::Args a) { return Value(a[0].asString() + "!"); });
    auto t = orvo::splitString("x y", Value(), Value(upper));
    EXPECT_EQ(t->get(2), Value("y!"));

    g.host.clearPrinted();
    // Empty input gives an empty table, not null, along with a debug line that shows only because
    // this is a develop build.
    EXPECT_TRUE(orvo::splitString("")->empty());
    EXPECT_EQ(g.host.printed(), (Lines{"[DEBUG] splitString: input string is empty"}));
}

TEST(Globals, DeepCompare) {
    Globals g;
    // Built separately from its twin, so the two can be equal by content only.
    auto nestedA = Table::array({1, Table::array({2})});
    auto nestedB = Table::array({1, Table::array({2})});
    // This equality says yes to anything: {1} and {9} count as equal while metatables are honoured
    // and differ once they are ignored.
    auto eqMeta = Table::record({{"__eq", runtime::Function::closure([](runtime::Args) { return Value(true); })}});
    auto withEq = Table::array({1});
    withEq->setMetatable(eqMeta);
    struct Case {
        Value a, b;
        bool ignoreMt;
        bool equal;
    };
    const Case cases[] = {
        {Value(), Value(), false, true},
        {Table::make(), Table::make(), false, true},
        {1, "1", false, false},
        {nestedA, nestedB, false, true},
        {nestedA, Table::array({1, Table::array({3})}), false, false},
        {Table::array({1}), Table::array({1, 2}), false, false},
        {withEq, Table::array({9}), false, true},
        {withEq, Table::array({9}), true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(orvo::deepcompare(c.a, c.b, c.ignoreMt), c.equal);
    // The ignore flag is not passed down: nested tables honour their custom equality.
    EXPECT_TRUE(orvo::deepcompare(Table::array({withEq}), Table::array({Table::array({7})}), true));
}

TEST(Globals, ValidateRangeTestsTheUpperBoundFirst) {
    Globals g;
    struct Case {
        double n, lo, hi, result;
        const char* alert;
    };
    // For 5 with bounds 4 and 2, the upper test comes first and returns 2; the lower bound is not
    // applied afterwards, although 2 is below 4. A null alert means that none may be shown.
    const Case cases[] = {
        {5, 1, 3, 3, "num is larger than maxValue"},
        {0, 1, 3, 1, "num is smaller than minValue"},
        {2, 1, 3, 2, nullptr},
        {5, 4, 2, 2, "num is larger than maxValue"},  // reversed bounds
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that the alerts compared are its own.
        g.host.journal().clear();
        EXPECT_EQ(orvo::validateRange(c.n, c.lo, c.hi), c.result);
        auto alerts = g.alerts();
        if (c.alert) {
            EXPECT_EQ(alerts, (Alerts{{"validateRange error", c.alert, "OK", "true"}}));
        } else {
            EXPECT_TRUE(alerts.empty());
        }
    }
}

TEST(Globals, SmallTableFunctions) {
    Globals g;
    auto t = Table::array({1, 2});
    t->set("k", 3);
    // Counts keyed entries too, 2 + 1 = 3, unlike the table's own length, which stops at the array
    // part.
    EXPECT_EQ(orvo::tableLength(t), 3u);
    EXPECT_EQ(orvo::tableLength(Value()), 0u);
    EXPECT_EQ(orvo::tableLength("text"), 0u);

    // Nil is the good answer here; otherwise the result is a text giving the reason. False is
    // reported like a missing table, while 4 is reported as the wrong type.
    EXPECT_TRUE(orvo::isTableAPureKeyValue(Table::make()).isNil());
    EXPECT_TRUE(orvo::isTableAPureKeyValue(Table::record({{"a", 1}})).isNil());
    EXPECT_EQ(orvo::isTableAPureKeyValue(Table::array({"x"})), Value("key 1 is not a string"));
    EXPECT_EQ(orvo::isTableAPureKeyValue(Value()), Value("table is nil"));
    EXPECT_EQ(orvo::isTableAPureKeyValue(false), Value("table is nil"));
    EXPECT_EQ(orvo::isTableAPureKeyValue(4), Value("table is not a table"));

    auto list = Table::array({1, 2});
    orvo::tableInsertUnique(list, 2);
    orvo::tableInsertUnique(list, 3);
    EXPECT_TRUE(orvo::deepcompare(list, Table::array({1, 2, 3})));
    auto reversed = orvo::reverseTable(list);
    EXPECT_TRUE(orvo::deepcompare(reversed, Table::array({3, 2, 1})));
    // The reversed table is a new one, and the list passed in keeps its order.
    EXPECT_TRUE(orvo::deepcompare(list, Table::array({1, 2, 3})));
    EXPECT_EQ(orvo::reverseTable(Value()), nullptr);

    EXPECT_EQ(orvo::maxArrayValue(Table::array({3, 9, 4})), Value(9));
    EXPECT_EQ(orvo::maxArrayValue(Table::array({"b", "c", "a"})), Value("c"));
    EXPECT_TRUE(orvo::maxArrayValue(Table::make()).isNil());
    // Drops what the calls above may have printed, so the warning belongs to the nil array alone.
    g.host.clearPrinted();
    EXPECT_TRUE(orvo::maxArrayValue(Value()).isNil());
    EXPECT_EQ(g.host.printed(), (Lines{"[WARN] the currentArray is nil"}));
}

TEST(Globals, ScandirListsEverythingSortedWithoutAShell) {
    Globals g;
    // The space and the semicolon would break the name apart in a shell command; read directly, it
    // is one folder.
    auto dir = std::filesystem::temp_directory_path() / "orvo scandir; echo x";
    // A folder left behind by an interrupted run would add names to the list.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    // The temporary stream closes at the end of the statement, so the file exists before the
    // listing.
    std::ofstream(dir / ".hidden") << "x";
    std::ofstream(dir / "b.txt") << "x";
    auto names = orvo::scandir(dir.string());
    Lines got;
    names->forEach([&](const Value&, const Value& v) { got.push_back(v.asString()); });
    EXPECT_EQ(got, (Lines{".", "..", ".hidden", "b.txt", "sub"}));
    std::filesystem::remove_all(dir);
    // A folder that does not exist gives an empty list; not even the two dot entries remain.
    EXPECT_TRUE(orvo::scandir(dir.string())->empty());
}

TEST(Globals, AListingThatFailsPartWayGivesTheEmptyList) {
    auto reader = [](int failAt) {
        return [failAt, i = 0](std::error_code& ec) mutable -> std::optional<std::string> {
            if (i == 3) return std::nullopt;
            if (i == failAt) ec = std::make_error_code(std::errc::io_error);
            return "name" + std::to_string(i++);
        };
    };
    EXPECT_TRUE(orvo::scandirOf(reader(0))->empty());
    // Two names had been read before the error, and they must be dropped as well.
    EXPECT_TRUE(orvo::scandirOf(reader(2))->empty());
    // Three names plus the entries "." and ".." make five.
    EXPECT_EQ(orvo::scandirOf(reader(-1))->length(), 5u);
}
