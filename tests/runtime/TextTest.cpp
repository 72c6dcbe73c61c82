/*
 * Tests the text helpers for trimming, percent-encoding, grouping digits and changing case. They
 * work on single bytes: a letter beyond ASCII is encoded byte by byte, and trimming and case
 * changes leave it as it is.
 */
#include "runtime/Text.h"

#include <gtest/gtest.h>

#include "runtime/NumberText.h"

TEST(Text, TrimSpaceTakesTheRuntimesWhitespaceOffBothEnds) {
    EXPECT_EQ(runtime::trimSpace(" \t\n\r\v\fa b\f\v\r\n\t "), "a b");
    EXPECT_EQ(runtime::trimSpace(" \t "), "");
    EXPECT_EQ(runtime::trimSpace(""), "");
    EXPECT_EQ(runtime::trimSpace("\xC2\xA0x"), "\xC2\xA0x");  // a no-break space is no whitespace here
}

TEST(Text, PercentEncodeKeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(runtime::percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(runtime::percentEncode("a b&c=d?e/f+%"), "a%20b%26c%3Dd%3Fe%2Ff%2B%25");
    // The length is given because the text starts with a zero byte; five bytes go in and five
    // escapes come out.
    EXPECT_EQ(runtime::percentEncode(std::string("\0\n\xFF\xC3\xA9", 5)), "%00%0A%FF%C3%A9");
    EXPECT_EQ(runtime::percentEncode(""), "");
}

TEST(Text, GroupDigitsCommasTheWholePartOnly) {
    struct Row {
        const char* text;
        const char* grouped;
    };
    for (const Row& row :
         {Row{"0", "0"}, Row{"999", "999"}, Row{"1000", "1,000"}, Row{"-1234567", "-1,234,567"},
          Row{"1234.5678", "1,234.5678"}, Row{"123456", "123,456"},
          // Large whole numbers have the exponent form: only the digits before it are grouped.
          Row{"1e+21", "1e+21"}, Row{"-1.5e+300", "-1.5e+300"}, Row{"inf", "inf"}, Row{"nan", "nan"}, Row{"", ""}}) {
        EXPECT_EQ(runtime::groupDigits(row.text), row.grouped) << row.text;
    }
    EXPECT_EQ(runtime::groupDigits(runtime::numberText(-1e21)), "-1e+21");
}

TEST(Text, CaseHelpersChangeAsciiLettersAlone) {
    EXPECT_EQ(runtime::toUpper("get Post-1 \xC3\xA9z"), "GET POST-1 \xC3\xA9Z");
    EXPECT_EQ(runtime::toLower("LocalHost.EXAMPLE \xC3\x89Z"), "localhost.example \xC3\x89z");
    EXPECT_EQ(runtime::toUpper('q'), 'Q');
    EXPECT_EQ(runtime::toUpper('['), '[');
    // This is the character just before 'A', so a lower bound off by one would change it.
    EXPECT_EQ(runtime::toLower('@'), '@');
    // Where char is signed this byte is negative, and it must still come back unchanged.
    EXPECT_EQ(runtime::toLower('\xC3'), '\xC3');
}
