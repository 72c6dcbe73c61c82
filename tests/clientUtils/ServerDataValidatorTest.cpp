/*
 * Checks the validator that holds server data against a table of expected types, casts values
 * where it can, fills in defaults and reports what it cannot settle. Rules are grouped by sub
 * table: baseTable means the data itself, other names are paths into it. Repairs go into the
 * passed table, while a vital finding sets the vitalErrors flag and shows an alert, which the
 * fixture's vitals() turns into a line to compare. The last tests drive the same checks through
 * the script module and read the log of a develop build.
 */
#include "clientUtils/ServerDataValidator.h"

#include <gtest/gtest.h>

#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;
namespace sdv = orvo::ServerDataValidator;

namespace {

struct Validator : ::testing::Test, testutil::UtilState {
    // The vital lines alerted, in order.
    std::vector<std::string> vitals() const {
        std::vector<std::string> out;
        for (const auto& a : alerts()) {
            // An alert under another title fails the calling test here, since the returned lines
            // hold the message without its title.
            EXPECT_EQ(a[0], "ALERT");
            out.push_back(a[1]);
        }
        return out;
    }
};

// With opt left alone the parameter counts as mandatory, so its absence is a vital finding.
sdv::ValidationObject wanted(const char* type) {
    sdv::ValidationObject o;
    o.type = type;
    return o;
}

// The absence of an optional parameter is no finding. Without def it stays missing; with def the
// default is written into the data.
sdv::ValidationObject optional(const char* type, std::optional<Value> def = std::nullopt) {
    auto o = wanted(type);
    o.opt = true;
    o.def = std::move(def);
    return o;
}

// Conditions are kept by name, so setting the same name again would replace the first. A condition
// that fails or is unknown raises an alert when mandatory is true and none when it is false.
sdv::ValidationObject withCondition(const char* type, const char* name, Value operand, bool mandatory) {
    auto o = wanted(type);
    o.conditions[name] = {std::move(operand), mandatory};
    return o;
}

}  // namespace

TEST_F(Validator, OneParameterOfTheBaseTable) {
    struct Case {
        const char* what;
        Value given;  // nil: the parameter is missing
        sdv::ValidationObject object;
        // What count holds after the run: the cast value, the default, or the given value where
        // nothing could be done.
        Value after;
        const char* vital;  // the vital message of the line, upper-cased, or null
    };
    // A failed cast leaves the value as it was: " 5 " becomes the number 5, while "abc" and "inf"
    // stay texts. A default is written without a cast, so "seven" is accepted where a number is
    // wanted. An operand is not cast either: 9 against the text "10" counts as not less, although
    // 9 is below 10.
    const Case cases[] = {
        {"digits wanted as a number", " 5 ", wanted("number"), 5, nullptr},
        {"letters wanted as a number", "abc", wanted("number"), "abc",
         "VALIDATOR CAN'T CONVERT PARAM: 'COUNT' OF TYPE: 'STRING' TO TYPE: 'NUMBER'"},
        {"a number that needs no cast", 5, wanted("number"), 5, nullptr},
        {"inf is no number", "inf", wanted("number"), "inf",
         "VALIDATOR CAN'T CONVERT PARAM: 'COUNT' OF TYPE: 'STRING' TO TYPE: 'NUMBER'"},
        {"a number wanted as a string", 2.5, wanted("string"), "2.5", nullptr},
        {"a boolean wanted as a string", true, wanted("string"), "true", nullptr},
        {"a table wanted as a string", Table::make(), wanted("string"), Value(),  // checked apart below
         "VALIDATOR CAN'T CONVERT PARAM: 'COUNT' OF TYPE: 'TABLE' TO TYPE: 'STRING'"},
        {"a text wanted as a table", "x", wanted("table"), "x",
         "VALIDATOR CAN'T CONVERT PARAM: 'COUNT' OF TYPE: 'STRING' TO TYPE 'TABLE'"},
        {"an unknown type", "x", wanted("list"), "x",
         "VALIDATOR CAN'T CONVERT PARAM: 'COUNT' OF TYPE: 'STRING' TO TYPE: 'LIST'"},
        {"no type", "x", sdv::ValidationObject{}, "x",
         "VALIDATOR.VALIDATESPECIFICPARAM COULDN'T GET TYPE FOR PARAM: COUNT"},
        {"a missing mandatory parameter", Value(), wanted("number"), Value(), "GOT MADATORY PARAM:'COUNT' A NIL VALUE"},
        {"a missing optional parameter", Value(), optional("number"), Value(), nullptr},
        {"a default of another type", Value(), optional("number", Value("seven")), "seven", nullptr},
        {"a present optional parameter is cast", "7", optional("number", Value(1)), 7, nullptr},
        {"greater than", 5, withCondition("number", "greaterThan", 4, true), 5, nullptr},
        {"not greater than", 4, withCondition("number", "greaterThan", 4, true), 4, "PARAM IS NOT GREATER THAN: '4'"},
        {"not less than, not mandatory", 9, withCondition("number", "lessThan", 4, false), 9, nullptr},
        {"a number and a text cannot be compared", 9, withCondition("number", "lessThan", "10", true), 9,
         "PARAM IS NOT LESS THAN: '10'"},
        {"the condition after a failed cast", "abc", withCondition("number", "lessThan", 1, true), "abc",
         "VALIDATOR CAN'T CONVERT PARAM: 'COUNT' OF TYPE: 'STRING' TO TYPE: 'NUMBER'"},
        {"an unknown mandatory condition", 1, withCondition("number", "isOdd", {}, true), 1,
         "COUDN'T FIND FUNCTION FOR CONDITON: 'ISODD'"},
        {"an unknown optional condition", 1, withCondition("number", "isOdd", {}, false), 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Alerts are read from the journal, so clearing it leaves this case's lines alone in
        // vitals().
        host.journal().clear();
        // The extra entry keeps the table from being empty when count is missing. An empty table
        // gets the flag but no alert, so the missing parameter would go unreported.
        auto params = Table::record({{"other", 1}, {"count", c.given}});
        auto r = sdv::validate(Value(params), sdv::ValidationTable{{"baseTable", {{"count", c.object}}}});
        EXPECT_EQ(r.params, Value(params));
        EXPECT_EQ(r.vitalErrors, c.vital != nullptr);
        // The table case has no value in after to compare with, so it is passed over here.
        if (!c.given.isTable()) {
            EXPECT_EQ(params->get("count"), c.after);
        }
        // The prefix keeps the names as written and the message is upper-cased. For 4 with
        // greaterThan 4 the line reads: sub table name: 'baseTable', param name 'count': * VITAL
        // PARAM IS NOT GREATER THAN: '4' *. One line per case is the limit, so "abc" with a failed
        // cast must not add a second line for its lessThan condition.
        EXPECT_EQ(vitals(), c.vital ? std::vector<std::string>{std::string("sub table name: 'baseTable', param name "
                                                                           "'count': * VITAL ") +
                                                               c.vital + " *"}
                                    : std::vector<std::string>{});
    }
}

TEST_F(Validator, ListsArraysAndConversionFunctions) {
    // isArray compares with nothing, so an empty value stands in the operand's place.
    auto isArray = withCondition("table", "isArray", {}, true);
    auto byFunction = wanted("number");
    // An empty result means the function cannot convert the value: "many" becomes 100, while "few"
    // stays as it is and is reported like a failed cast.
    byFunction.conversionFunction = [](const Value& v) -> std::optional<Value> {
        if (v == Value("many")) return Value(100);
        return std::nullopt;
    };
    auto params = Table::record(
        {{"list", Table::array({1})}, {"record", Table::record({{"a", 1}})}, {"n", "many"}, {"m", "few"}});
    // A name with nullopt for its object is switched off: skipped is absent from the data, yet it
    // is neither reported nor filled in.
    auto r = sdv::validate(Value(params), sdv::ValidationTable{{"baseTable",
                                                                {{"list", isArray},
                                                                 {"record", isArray},
                                                                 {"n", byFunction},
                                                                 {"m", byFunction},
                                                                 {"skipped", std::nullopt}}}});
    EXPECT_TRUE(r.vitalErrors);
    EXPECT_EQ(params->get("n"), Value(100));
    EXPECT_EQ(params->get("m"), Value("few"));
    EXPECT_FALSE(params->has("skipped"));
    // The lines do not follow the order in which the rules are written: m comes before record.
    EXPECT_EQ(vitals(),
              (std::vector<std::string>{
                  "sub table name: 'baseTable', param name 'm': * VITAL VALIDATOR CAN'T CONVERT PARAM: 'M' OF "
                  "TYPE: 'STRING' TO TYPE: 'NUMBER' *",
                  "sub table name: 'baseTable', param name 'record': * VITAL PARAM IS NOT AN ARRAY *"}));
}

TEST_F(Validator, SubTablesAreFoundByTheirPathAndRepairedInPlace) {
    auto second = Table::record({{"price", "9.99"}});
    auto offer = Table::record({{"items", Table::array({Table::record({{"price", 1}}), second})}});
    auto params = Table::record({{"offer", offer}, {"2", Table::record({{"price", "3"}})}});
    // A name is split at its underscores and followed from the root: offer_items_2 leads to offer,
    // then items, then its second entry, so the price "9.99" there becomes 9.99. One step further,
    // offer_items_2_price ends at a plain value, which is reported like a path that does not
    // exist.
    auto r = sdv::validate(Value(params), sdv::ValidationTable{
                                              {"offer_items_2", {{"price", wanted("number")}}},
                                              {"offer_missing", {{"price", wanted("number")}}},
                                              {"offer_items_2_price", {{"x", wanted("number")}}},  // no table there
                                          });
    EXPECT_TRUE(r.vitalErrors);
    // Read through the variable built above: the repair reached the nested table itself, not a
    // copy.
    EXPECT_EQ(second->get("price"), Value(9.99));
    // The parameter name is empty because the finding is about the table, not about price or x.
    EXPECT_EQ(vitals(), (std::vector<std::string>{
                            "sub table name: 'offer_items_2_price', param name '': * VITAL COULDN'T FIND TABLE *",
                            "sub table name: 'offer_missing', param name '': * VITAL COULDN'T FIND TABLE *"}));
}

TEST_F(Validator, EachRunReportsOnlyItsOwnFindings) {
    sdv::ValidationTable v{{"baseTable", {{"count", wanted("number")}}}};
    // The missing count makes one finding and one alert.
    EXPECT_TRUE(sdv::validate(Value(Table::record({{"other", 1}})), v).vitalErrors);
    EXPECT_FALSE(sdv::validate(Value(Table::record({{"count", 1}})), v).vitalErrors);
    // The total is still one: the second run neither repeats nor inherits the first run's finding.
    EXPECT_EQ(alerts().size(), 1u);

    // A conversion function may itself validate: its run does not mix with the outer one.
    auto nested = wanted("number");
    // Runs a validation that fails inside one that succeeds. v is captured by reference, so it has
    // to outlive the calls of this function.
    nested.conversionFunction = [&](const Value&) -> std::optional<Value> {
        EXPECT_TRUE(sdv::validate(Value(Table::record({{"other", 1}})), v).vitalErrors);
        return Value(1);
    };
    host.journal().clear();
    EXPECT_FALSE(
        sdv::validate(Value(Table::record({{"count", "x"}})), {{"baseTable", {{"count", nested}}}}).vitalErrors);
    // The one alert is the inner run's; the outer run turned "x" into 1 and reports no vital
    // error.
    EXPECT_EQ(alerts().size(), 1u);
}

TEST_F(Validator, UnusableArgumentsGiveTheFlagWithoutAnAlert) {
    sdv::ValidationTable v{{"baseTable", {{"count", optional("number", Value(3))}}}};
    auto empty = Table::make();
    EXPECT_TRUE(sdv::validate(Value(empty), v).vitalErrors);
    // The default 3 for count was not filled in: an empty table is turned down before its
    // parameters are handled.
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(sdv::validate(Value("text"), v).vitalErrors);
    EXPECT_TRUE(sdv::validate(Value(Table::record({{"a", 1}})), sdv::ValidationTable{}).vitalErrors);
    // The same lack of rules, this time handed over as a script table.
    EXPECT_TRUE(sdv::validate(Value(Table::record({{"a", 1}})), Value(Table::make())).vitalErrors);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Validator, TheModuleTakesTheValidationTableAsData) {
    state.preload("ServerDataValidator", sdv::loadServerDataValidator);
    Value module = state.require("ServerDataValidator");
    auto validate = module.asTable()->get("validate").asFunction();
    ASSERT_TRUE(validate);
    auto toNumber = runtime::Function::closure([](runtime::Args) -> Value { return 42; }, "toNumber");
    // A conversion function that raises counts as one that cannot convert: m keeps "y" and gets a
    // vital line, while the other parameters are still handled.
    auto raises =
        runtime::Function::closure([](runtime::Args) -> Value { throw runtime::ScriptError("cannot"); }, "raises");
    auto params = Table::record({{"n", "x"}, {"m", "y"}, {"level", 3}});
    // The script form of the rules: false in place of an object switches a parameter off, and
    // default plays the part of def. The value of level is 3 and has to be greater than 5, so its
    // mandatory condition fails.
    auto validation = Table::record(
        {{"baseTable",
          Table::record(
              {{"n", Table::record({{"type", "number"}, {"conversionFunction", toNumber}})},
               {"m", Table::record({{"type", "number"}, {"conversionFunction", raises}})},
               {"level", Table::record(
                             {{"type", "number"},
                              {"conditions",
                               Table::record({{"greaterThan", Table::record({{"value", 5}, {"mandatory", true}})}})}})},
               {"off", false},
               {"opt", Table::record({{"type", "string"}, {"opt", true}, {"default", "d"}})}})}});
    // The result comes back as a table with params and vitalErrors as fields, in place of the
    // struct that C++ callers get.
    Value r = (*validate)({Value(params), Value(validation)});
    EXPECT_EQ(runtime::field(r, "params"), Value(params));
    EXPECT_EQ(runtime::field(r, "vitalErrors"), Value(true));
    EXPECT_EQ(params->get("n"), Value(42));
    EXPECT_EQ(params->get("m"), Value("y"));
    EXPECT_EQ(params->get("opt"), Value("d"));
    EXPECT_EQ(vitals().size(), 2u);  // m and level
}

// Builds its own state instead of using the Validator fixture, because the log is checked under
// the develop build's settings.
TEST(ValidatorLog, TheDevelopBuildWritesTheRun) {
    testutil::UtilState s(testutil::developBuild());
    // The object is named so that it lives to the end of the test and s.state is still the current
    // state when validate runs.
    runtime::CurrentState in(s.state);
    sdv::validate(Value(Table::record({{"count", "5"}})), {{"baseTable", {{"count", wanted("number")}}}});
    const auto& printed = s.host.printed();
    // Finds the piece inside any printed line, so neither the order of the lines nor the text
    // around it is checked.
    auto has = [&](const std::string& piece) {
        for (const auto& line : printed)
            if (line.find(piece) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("[Validator]: for function:"));
    // The log names the source file that called validate, so this text has to follow when the test
    // file is renamed.
    EXPECT_TRUE(has("ServerDataValidatorTest.cpp :"));
    // These pieces are matched letter for letter against the validator's wording, so the two have
    // to be changed together.
    for (const char* line : {"Validation srtart!", "validation conclusion", "*THERE WERE NO VITAL ERROR!!!!*",
                             "* ALL PARAMS STATUS *", "casted param to right type", "returnedParamsTable:"})
        EXPECT_TRUE(has(line)) << line;
}
