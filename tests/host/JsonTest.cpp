/*
 * Checks how JSON text turns into runtime values and how bad text is refused. A successful parse
 * yields a value, and a failed one yields nothing and fills the optional error text, which stays
 * short however long the input is.
 */
#include "host/core/Json.h"

#include <gtest/gtest.h>

#include "runtime/Table.h"

using runtime::Value;

TEST(Json, ObjectsArraysAndScalarsBecomeRuntimeValues) {
    auto v = host::parseJson(R"({"a": [1, null, "x", [true]], "b": {"c": -2.5, "1": "key text"}, "n": null})");
    ASSERT_TRUE(v);
    auto t = v->asTable();
    // A null object member leaves no key behind, whereas a null in an array keeps its place: "x"
    // below is still at index 3.
    EXPECT_FALSE(t->has("n"));
    auto a = t->get("a").asTable();
    EXPECT_EQ(a->get(1), Value(1));
    EXPECT_TRUE(a->get(2).isNil());
    EXPECT_EQ(a->get(3), Value("x"));
    EXPECT_EQ(a->get(4).asTable()->get(1), Value(true));
    auto b = t->get("b").asTable();
    EXPECT_EQ(b->get("c"), Value(-2.5));
    EXPECT_EQ(b->get("1"), Value("key text"));  // object keys stay texts
    // The number 1 and the text "1" are different keys, so the lookup by number finds nothing.
    EXPECT_TRUE(b->get(1).isNil());

    EXPECT_EQ(*host::parseJson(" 42 "), Value(42));
    EXPECT_EQ(*host::parseJson(R"("t")"), Value("t"));
    EXPECT_TRUE(host::parseJson("null")->isNil());
    EXPECT_TRUE(host::parseJson("[]")->asTable()->empty());
}

TEST(Json, TextsThatAreNoJsonGiveNothingAndAReason) {
    // Among these are a text with a second value after the first and a string holding a byte that
    // is not valid UTF-8.
    for (std::string text : {"", "{", "[1,]", "{} {}", "nul", "{'a': 1}", "\"\xff\"", "<html>"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(host::parseJson(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Json, NestingIsBounded) {
    auto nested = [](int depth) {
        // Depth 2, for example, gives [[]].
        return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
    };
    EXPECT_TRUE(host::parseJson(nested(host::kMaxJsonDepth)));
    std::string error;
    EXPECT_FALSE(host::parseJson(nested(host::kMaxJsonDepth + 1), &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos);
    // A million open brackets must be refused without the parser running out of stack.
    EXPECT_FALSE(host::parseJson(std::string(1000000, '[')));
}

// The parser quotes the token it stopped at: a whole 50 MB string or numeral would become the log line.
TEST(Json, ReasonsQuoteAShortPrefixOfTheToken) {
    // The long tokens are an unterminated string, a numeral of 100001 digits and a string broken
    // by a raw newline.
    for (std::string text : {"\"" + std::string(100000, 'x'), "[1" + std::string(100000, '0') + "]",
                             "{\"k\": \"" + std::string(100000, 'x') + "\n\"}"}) {
        std::string error;
        EXPECT_FALSE(host::parseJson(text, &error));
        // The limit leaves room for the parser's own wording around the shortened quote.
        EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
        EXPECT_TRUE(error.ends_with("...")) << error.substr(0, 300);
    }
}
