/*
 * Checks number formatting and parsing in both directions, along with floor-based integer
 * division. numberText is compared as exact text, while parseNumber returns an optional that is
 * empty for text that is not a number. Text that is a number but out of range still gives a value,
 * zero or infinity.
 */
#include "runtime/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using runtime::numberText;
using runtime::parseNumber;

TEST(NumberText, ShortestFormWithoutPointForWholeValues) {
    struct Case {
        double n;
        const char* text;
    };
    // The notation changes with size: 0.000001 is written out but 1e-7 is not, and 1e21 takes an
    // exponent while 1e15 does not. Negative zero loses its sign.
    const Case cases[] = {
        {10, "10"},
        {1.5, "1.5"},
        {999.9, "999.9"},
        {1500, "1500"},
        {-1, "-1"},
        {-0.0, "0"},
        {1e15, "1000000000000000"},
        {1e6, "1000000"},
        {0.1, "0.1"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1e21, "1e+21"},
        {123456789012.5, "123456789012.5"},
        {1.0 / 3, "0.3333333333333333"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.n), c.text) << c.n;
    EXPECT_EQ(numberText(std::nan("")), "nan");
}

TEST(NumberText, TextToNumberFollowsRuntimeRules) {
    struct Case {
        const char* text;
        // Empty means the text must be refused, as "inf" and "nan" are even though numberText can
        // produce them.
        std::optional<double> n;
    };
    const Case cases[] = {
        {"10", 10},
        {" 1.5 ", 1.5},
        {"\t-3\n", -3},
        {"+2", 2},
        {"1e3", 1000},
        {"2E-1", 0.2},
        {".5", 0.5},
        {"5.", 5},
        {"0x1F", 31},
        {"0X10", 16},
        {"-0x10", -16},
        {"0x.8", 0.5},
        {"0x1p4", 16},
        {"", {}},
        {"   ", {}},
        {"1a", {}},
        {"abc", {}},
        {"inf", {}},
        {"nan", {}},
        {"1 2", {}},
        {"--1", {}},
        {"0x", {}},
        {"1e", {}},
        {"+-1", {}},
        {"1e400", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text), c.n) << '"' << c.text << '"';
}

TEST(NumberText, OutOfRangeTextReadsAsZeroOrInfinityWithItsSign) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        double n;
    };
    // Digits and exponent have to be weighed together: in the last case the 1 stands at 10^-401,
    // and e+400 lifts it to 0.1.
    const Case cases[] = {
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1", -0.0},
        {zeros + "1e-400", 0.0},
        {"1" + zeros + "e-800", 0.0},
        {"0.0001e-330", 0.0},
        {"1" + zeros, inf},
        {"-1" + zeros, -inf},
        {"0." + zeros + "1e+800", inf},
        {"1e-99999999999999999999", 0.0},
        {"1e+99999999999999999999", inf},
        {"-0x1p-99999", -0.0},
        {"1e-310", 1e-310},  // below the normal range, yet representable
        {"0." + zeros + "1e+400", 0.1},
    };
    for (const auto& c : cases) {
        auto n = parseNumber(c.text);
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(*n, c.n) << c.text;
        // Needed because -0.0 == 0.0, so the comparison above cannot see a lost sign.
        EXPECT_EQ(std::signbit(*n), std::signbit(c.n)) << c.text;
    }
}

TEST(NumberText, FloorDivisionAndModuloTakeTheDivisorsSign) {
    // -1 / 60 rounds down to -1, which leaves -1 + 60 = 59.
    EXPECT_EQ(runtime::floorMod(-1, 60), 59);
    EXPECT_EQ(runtime::floorMod(61, 60), 1);
    EXPECT_EQ(runtime::floorMod(5, -3), -1);
    EXPECT_EQ(runtime::floorDiv(-1, 60), -1);
    EXPECT_EQ(runtime::floorDiv(119, 60), 1);
}
