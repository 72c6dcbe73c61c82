/*
 * Checks the string, time and number helpers, mostly by direct calls and at the end through the
 * module table that scripts receive. Case tables pair inputs with exact results, so rounding,
 * missing values and unusual separators are fixed as behaviour. Tests that need the host's number
 * formatting or alerts use a fixture with a loaded state, while the others run without one. The
 * time zone tests change the process environment and restore it afterwards.
 */
#include "util/mystring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "util/UtilFixture.h"

namespace ms = orvo::mystring;
using runtime::Value;

namespace {

using Strings = testutil::Lines;
using testutil::Alerts;

// Script arrays start at 1, so the loop runs from 1 up to and including the length.
Strings pieces(const runtime::TableRef& t) {
    Strings out;
    for (size_t i = 1; i <= t->length(); ++i) out.push_back(runtime::toText(t->get(i)));
    return out;
}

// A state with the utility modules loaded, on a test host (a release build, so alerts show).
struct Mystring : ::testing::Test, testutil::UtilState {
    Mystring() { module = state.require("mystring").asTable(); }
    // Goes through the function stored in the module table, so argument conversion is tested along
    // with the result.
    Value call(const char* name, std::initializer_list<Value> args) { return (*module->get(name).asFunction())(args); }

    runtime::TableRef module;
};

}  // namespace

TEST(MystringFormatTime, Table) {
    struct Row {
        double duration;
        const char* plain;
        const char* showHours;
        const char* newFormat;
        const char* newFormatUpper;
    };
    // In the new format, 3600 still gives a clock text, while 36000 switches to hours. From a day
    // upward, days come first: 230400 is 2 * 86400 + 16 * 3600, hence "2 days 16 hrs". A zero hour
    // part is dropped but the space after the day stays, as in "1 day ".
    const Row rows[] = {
        {0, "00:00", "00:00:00", "00:00", "00:00"},
        {61, "01:01", "00:01:01", "01:01", "01:01"},
        {3600, "1:00:00", "1:00:00", "01:00:00", "01:00:00"},
        {36000, "10:00:00", "10:00:00", "10 hrs", "10H"},
        {86400, "24:00:00", "24:00:00", "1 day ", "1D "},
        {90000, "25:00:00", "25:00:00", "1 day 1 hrs", "1D 1H"},
        {230400, "64:00:00", "64:00:00", "2 days 16 hrs", "2D 16H"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.duration);
        EXPECT_EQ(ms::formatTime(r.duration), r.plain);
        EXPECT_EQ(ms::formatTime(r.duration, true), r.showHours);
        EXPECT_EQ(ms::formatTime(r.duration, false, true), r.newFormat);
        EXPECT_EQ(ms::formatTime(r.duration, false, true, true), r.newFormatUpper);
    }

    struct Case {
        double duration;
        bool showHours, newFormat, upperCase;
        const char* expected;
    };
    // A negative duration wraps instead of showing a sign: -1 gives 59:59. The fraction of 61.5
    // stays on the seconds, and 86399 gives 23 hrs because the new format leaves out minutes and
    // seconds.
    const Case cases[] = {
        {59, false, false, false, "00:59"},
        {3599, false, false, false, "59:59"},
        {3599, true, true, true, "00:59:59"},
        {86399, false, true, false, "23 hrs"},
        {172800, false, true, false, "2 days "},
        {172800, false, true, true, "2D "},
        {-1, false, false, false, "59:59"},
        {-1, true, false, false, "00:59:59"},
        {61.5, false, false, false, "01:01.5"},
        {36000, false, false, true, "10:00:00"},  // upperCase alone changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(ms::formatTime(c.duration, c.showHours, c.newFormat, c.upperCase), c.expected);
    }
}

TEST_F(Mystring, ShortNumberStrings) {
    struct Case {
        Value number;
        Value decimals;
        Value expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Digits are cut, not rounded: 999999 stays at 999.9K instead of becoming 1000K, and 1234567
    // with two decimals gives 1.23M. Without a decimals argument one digit is kept, and a zero
    // digit disappears, as in 10K. T is the suffix even for 1500T. Text that is not a number, a
    // missing value and NaN all give nothing.
    const Case cases[] = {
        {10000, {}, "10K"},    {15550, {}, "15.5K"},  {15550, 0, "15K"}, {"15550", {}, "15.5K"}, {999999, {}, "999.9K"},
        {1234567, {}, "1.2M"}, {1234567, 2, "1.23M"}, {1e6, {}, "1M"},   {2e9, {}, "2B"},        {1.5e15, {}, "1500T"},
        {"abc", {}, {}},       {Value(), {}, {}},     {nan, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(runtime::toText(c.number) + " / " + runtime::toText(c.decimals));
        EXPECT_EQ(ms::getShortNumberString(c.number, c.decimals), c.expected);
    }
    // Shortened numbers and rejected input must not reach the host's formatter.
    EXPECT_TRUE(host.journal().callsOf("StringUtils", "getNumberString").empty());
}

TEST_F(Mystring, SmallNumbersGoToTheHostCutTowardZero) {
    EXPECT_EQ(ms::getShortNumberString(9999.9), Value("9,999"));
    // This value is not shortened although its magnitude is above 10000; it goes to the host like
    // a small number.
    EXPECT_EQ(ms::getShortNumberString(-12345.7), Value("-12,345"));
    EXPECT_EQ(ms::getShortNumberString(-0.5), Value("0"));
    auto calls = host.journal().callsOf("StringUtils", "getNumberString");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, runtime::Values{9999.0});
    EXPECT_EQ(calls[1].args, runtime::Values{-12345.0});
    EXPECT_EQ(calls[2].args, runtime::Values{0.0});
    // Cutting -0.5 toward zero can leave -0.0, which compares equal to 0.0. Only the sign bit
    // tells them apart.
    EXPECT_FALSE(std::signbit(calls[2].args[0].asNumber()));
    // A whole number in the exponent form keeps it: only digits before it are grouped.
    EXPECT_EQ(ms::getShortNumberString(-1e21), Value("-1e+21"));
}

// There is no fixture here, so no state is set up: the number is still cut toward zero, but its
// digits are not grouped.
TEST(MystringNoState, SmallNumbersFallBackToNumberText) {
    EXPECT_EQ(ms::getShortNumberString(1234.5), Value("1234"));
    EXPECT_EQ(ms::getShortNumberString(-7.9), Value("-7"));
}

TEST_F(Mystring, TrimStringCutsEitherEnd) {
    struct Case {
        const char* text;
        double count;
        bool fromEnd;
        const char* expected;
    };
    // A count past the length gives an empty text, and a zero or negative count removes nothing,
    // whichever end is chosen.
    const Case cases[] = {
        {"abc", 1, false, "bc"},  {"abc", 1, true, "ab"}, {"abc", 3, false, ""},   {"abc", 3, true, ""},
        {"abc", 5, false, ""},    {"abc", 5, true, ""},   {"abc", 0, true, "abc"}, {"abc", -2, false, "abc"},
        {"abc", -2, true, "abc"}, {"", 2, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.count) + (c.fromEnd ? " fromEnd" : ""));
        EXPECT_EQ(ms::trimString(c.text, c.count, c.fromEnd), Value(c.expected));
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Mystring, TrimStringAlertsOnMissingArguments) {
    // A missing count leaves the text as it was, while a missing text gives nothing. Each raises
    // its own alert.
    EXPECT_EQ(ms::trimString("abc", Value()), Value("abc"));
    EXPECT_EQ(ms::trimString(Value(), 1), Value());
    EXPECT_EQ(alerts(), (Alerts{{"mystring error", "trimString charsCount is nil", "OK", "true"},
                                {"mystring error", "trimString str is nil", "OK", "true"}}));
}

TEST(MystringAddUrlParam, AppendsEncodedParameters) {
    std::string url = ms::addUrlParam("http://h/p", "a", 1);
    EXPECT_EQ(url, "http://h/p?a=1");
    EXPECT_EQ(ms::addUrlParam(url, "b", 2.5), "http://h/p?a=1&b=2.5");
    // A question mark already in the address selects & as the joiner, even when it is the last
    // character, so the result contains "?&".
    EXPECT_EQ(ms::addUrlParam("http://h/p?", "a", "1"), "http://h/p?&a=1");
    EXPECT_EQ(ms::addUrlParam("u", "k", "x&y=z"), "u?k=x%26y%3Dz");
    // Letters, digits and - . _ ~ pass unchanged in names and values. A space becomes %20, not a
    // plus sign.
    EXPECT_EQ(ms::addUrlParam("u", "a b/?", "-._~AZaz09"), "u?a%20b%2F%3F=-._~AZaz09");
    // Encoding works byte by byte, so a two-byte UTF-8 character becomes two escapes. The percent
    // sign is escaped as well.
    EXPECT_EQ(ms::addUrlParam("u", "k", "\xC3\xA9%"), "u?k=%C3%A9%25");
}

TEST(MystringSplit, PiecesBetweenSeparators) {
    EXPECT_EQ(pieces(ms::split("a b  c")), (Strings{"a", "b", "c"}));
    EXPECT_EQ(pieces(ms::split("  a b ")), (Strings{"a", "b"}));
    EXPECT_EQ(pieces(ms::split("a\tb c")), (Strings{"a\tb", "c"}));  // the default is a space, not %s
    EXPECT_EQ(pieces(ms::split("a,,b", ",")), (Strings{"a", "b"}));
    EXPECT_EQ(pieces(ms::split("a\tb\nc", "%s")), (Strings{"a", "b", "c"}));
    // The separator is read as the inside of a character class, so this one splits at a hyphen or
    // a dot. In the next case the leading ^ inverts the class: everything except digits separates,
    // which leaves "1".
    EXPECT_EQ(pieces(ms::split("a-b.c", "%-.")), (Strings{"a", "b", "c"}));
    EXPECT_EQ(pieces(ms::split("ab1cd", "^%d")), (Strings{"1"}));
    EXPECT_TRUE(pieces(ms::split("")).empty());
    EXPECT_TRUE(pieces(ms::split(",,", ",")).empty());
    // An empty separator raises an error even when there is no text to split.
    EXPECT_THROW(ms::split("", ""), runtime::ScriptError);
}

TEST(MystringGetPath, LongestPrefixEndingInSeparator) {
    EXPECT_EQ(ms::getPath("a/b/c"), Value("a/b/"));
    // Both slash kinds count as separators by default, and the last one of either kind ends the
    // result.
    EXPECT_EQ(ms::getPath("a\\b/c\\d"), Value("a\\b/c\\"));
    EXPECT_EQ(ms::getPath("/"), Value("/"));
    // Without a separator the result is nothing rather than an empty text, so callers can tell the
    // cases apart.
    EXPECT_EQ(ms::getPath("abc"), Value());
    EXPECT_EQ(ms::getPath(""), Value());
    EXPECT_EQ(ms::getPath("x.y.z", "%."), Value("x.y."));
    EXPECT_EQ(ms::getPath("a/b", "%."), Value());
}

TEST(MystringTrim, StripsAsciiWhitespace) {
    EXPECT_EQ(ms::trim(" \t x  y \n"), "x  y");
    EXPECT_EQ(ms::trim(" \t\r\n\v\f"), "");
    EXPECT_EQ(ms::trim(""), "");
    EXPECT_EQ(ms::trim("x"), "x");
}

TEST_F(Mystring, FirstLetterToUpper) {
    EXPECT_EQ(ms::firstLetterToUpper("hello"), Value("Hello"));
    EXPECT_EQ(ms::firstLetterToUpper("Hello"), Value("Hello"));
    EXPECT_EQ(ms::firstLetterToUpper("1abc"), Value("1abc"));
    // The first character here takes two bytes in UTF-8, and neither is an ASCII letter, so the
    // text stays as it was.
    EXPECT_EQ(ms::firstLetterToUpper("\xC3\xA9t\xC3\xA9"), Value("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(ms::firstLetterToUpper(""), Value(""));
    EXPECT_TRUE(alerts().empty());

    // A number is not converted to text first: 5 is refused with an alert, just like a missing
    // value or false.
    EXPECT_EQ(ms::firstLetterToUpper(5), Value());
    EXPECT_EQ(ms::firstLetterToUpper(Value()), Value());
    EXPECT_EQ(ms::firstLetterToUpper(false), Value());
    EXPECT_EQ(alerts(), (Alerts{{"ALERT", "mystring.firstLetterToUpper bad params. str = 5", "OK", "true"},
                                {"ALERT", "mystring.firstLetterToUpper bad params. str = nil", "OK", "true"},
                                {"ALERT", "mystring.firstLetterToUpper bad params. str = false", "OK", "true"}}));
}

TEST(MystringDaysFromNow, CutTowardZero) {
    // The offsets sit half a day away from a day boundary, so a clock tick between this reading
    // and the calls cannot change the result. Minus 1.5 days must give -1, where rounding down
    // would give -2.
    double now = static_cast<double>(time(nullptr));
    EXPECT_EQ(ms::getTimeDiffFromNowInDaysByEpochUTC(now + 36 * 3600), "1");
    EXPECT_EQ(ms::getTimeDiffFromNowInDaysByEpochUTC(now - 12 * 3600), "0");
    EXPECT_EQ(ms::getTimeDiffFromNowInDaysByEpochUTC(now - 36 * 3600), "-1");
}

namespace {

// Pins the process time zone for a test and puts the previous one back after.
struct MystringZone : ::testing::Test {
    void pin(const char* zoneFile, const char* posix) {
        // A system may lack the zone database. The POSIX rule text then supplies the same offsets
        // for the dates tested.
        bool haveFile = std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zoneFile);
        setenv("TZ", haveFile ? zoneFile : posix, 1);
        // The C library has to be told to reread TZ after the variable changes.
        tzset();
    }
    void SetUp() override {
        // The value is copied into a string because a later setenv may invalidate the pointer that
        // getenv returned.
        if (const char* tz = getenv("TZ")) saved = tz;
    }
    void TearDown() override {
        // An unset TZ and an empty one mean different things, so the optional remembers whether
        // there was a value at all.
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::optional<std::string> saved;
};

// Six captures in the order year, month, day, hour, minute, second. The pattern has no anchors, so
// text around the date is allowed.
constexpr const char* kDatePattern = "(%d+)-(%d+)-(%d+) (%d+):(%d+):(%d+)";

}  // namespace

TEST_F(MystringZone, BerlinStandardOffsetAndLocalDates) {
    pin("Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(ms::get_timezone(), 3600);  // standard offset, whatever the season today
    // Noon in Berlin is 10:00 UTC in July and 11:00 UTC in January, so the summer rule must be
    // applied for the date itself.
    EXPECT_EQ(ms::getEpochByDate("2024-07-01 12:00:00", kDatePattern), Value(1719828000.0));  // CEST
    EXPECT_EQ(ms::getEpochByDate("2024-01-15 12:00:00", kDatePattern), Value(1705316400.0));  // CET
    // The amount added is the standard offset that get_timezone returns, although this instant
    // falls in summer time.
    EXPECT_EQ(ms::convertEpochToLocal(1719828000), 1719828000 + 3600);
}

TEST_F(MystringZone, WestOfUtcIsNegative) {
    pin("America/New_York", "EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(ms::get_timezone(), -18000);
    // Noon in New York is 16:00 UTC in July and 17:00 UTC in January. The words around this date
    // must be ignored.
    EXPECT_EQ(ms::getEpochByDate("on 2024-07-01 12:00:00 local", kDatePattern), Value(1719849600.0));
    EXPECT_EQ(ms::getEpochByDate("2024-01-15 12:00:00", kDatePattern), Value(1705338000.0));
}

TEST(MystringGetEpochByDate, NothingWithoutSixFields) {
    EXPECT_EQ(ms::getEpochByDate(Value(), kDatePattern), Value());
    EXPECT_EQ(ms::getEpochByDate("2024-01-15 12:00:00", Value()), Value());
    EXPECT_EQ(ms::getEpochByDate("2024-01-15", kDatePattern), Value());
    // The pattern matches this text, but five captures are not enough; the seconds must be
    // captured too.
    EXPECT_EQ(ms::getEpochByDate("2024-01-15 12:00", "(%d+)-(%d+)-(%d+) (%d+):(%d+)"), Value());
}

TEST_F(Mystring, ModuleTableCallsTheMembers) {
    const char* members[] = {"trim",
                             "getPath",
                             "formatTime",
                             "get_timezone",
                             "getEpochByDate",
                             "convertEpochToLocal",
                             "getTimeDiffFromNowInDaysByEpochUTC",
                             "addUrlParam",
                             "firstLetterToUpper",
                             "trimString",
                             "split",
                             "getShortNumberString"};
    for (const char* m : members) EXPECT_TRUE(module->get(m).isFunction()) << m;
    // Requiring the module again must give the same table, not a fresh one.
    EXPECT_EQ(state.require("mystring").asTable(), module);

    // Flags follow script truth: the missing second argument counts as false, and the number 1
    // turns the new format on.
    EXPECT_EQ(call("formatTime", {230400, Value(), 1, true}), Value("2D 16H"));
    EXPECT_EQ(call("formatTime", {61, "yes"}), Value("00:01:01"));
    EXPECT_EQ(call("trimString", {"abc", 1, true}), Value("ab"));
    EXPECT_EQ(call("getPath", {"a/b/c"}), Value("a/b/"));
    EXPECT_EQ(call("getPath", {"a.b", "%."}), Value("a."));
    EXPECT_EQ(pieces(call("split", {"a b,c"}).asTable()), (Strings{"a", "b,c"}));
    EXPECT_EQ(pieces(call("split", {"a b,c", ","}).asTable()), (Strings{"a b", "c"}));
    EXPECT_EQ(call("addUrlParam", {"u", "n", 3}), Value("u?n=3"));
    EXPECT_EQ(call("getShortNumberString", {15550, 0}), Value("15K"));
    EXPECT_EQ(call("trim", {" x "}), Value("x"));
    EXPECT_TRUE(call("get_timezone", {}).isNumber());
    // A missing duration raises a script error instead of being read as zero.
    EXPECT_THROW(call("formatTime", {Value()}), runtime::ScriptError);
}
