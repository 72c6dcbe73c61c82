/*
 * Checks the base64 coder on its own, then the table text built on it in both directions: a table
 * is encoded, decoded and compared value by value, and texts that hold no whole table must come
 * back as nil. The encoder signals failure with an empty optional, the table decoder with a nil
 * value, so callers test the two differently.
 */
#include "host/core/LogicServiceUtils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;
namespace lsu = host::logicServiceUtils;

TEST(LogicServiceUtils, Base64MatchesTheStandardAlphabetAndRefusesDamagedText) {
    const std::pair<const char*, const char*> rows[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                                                        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
    for (const auto& [plain, encoded] : rows) {
        EXPECT_EQ(lsu::base64Encode(plain), encoded);
        EXPECT_EQ(lsu::base64Decode(encoded), std::string(plain));
    }
    // In turn: a length that is no multiple of four, a character outside the alphabet, three
    // padding signs, padding before the last group, and padding at the front.
    for (const char* bad : {"Zm9", "Zm9v!A==", "Z===", "Zg==Zg==", "=Zg="}) EXPECT_FALSE(lsu::base64Decode(bad)) << bad;
}

TEST(LogicServiceUtils, ATableRoundTripsWithItsKeyTypesAndNumbersExact) {
    auto nested = Table::record({{"deep", Table::array({1, "two", false})}});
    auto table = Table::array({"first", 0.1, -0.0});
    table->set("1", "text key one");  // beside the list's number key 1
    table->set("nested", nested);
    table->set(2.5, true);
    table->set("big", 1e300);
    table->set("", "");
    table->set("fn", Value(runtime::Function::closure([](runtime::Args) { return Value(); })));  // no form: left out
    table->set("self", table);                                                                   // likewise

    auto text = lsu::encodeTableToBase64(Value(table));
    table->set("self", Value());  // the test's cycle, broken so it is freed
    ASSERT_TRUE(text);
    Value back = lsu::decodeBase64ToTable(*text);
    ASSERT_TRUE(back.isTable());
    const auto& t = back.asTable();
    EXPECT_EQ(t->get(1), Value("first"));
    EXPECT_EQ(t->get("1"), Value("text key one"));
    EXPECT_EQ(t->get(2), Value(0.1));
    // Negative zero compares equal to zero, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(t->get(3).asNumber()));
    EXPECT_EQ(t->get(2.5), Value(true));
    EXPECT_EQ(t->get("big"), Value(1e300));
    EXPECT_EQ(t->get(""), Value(""));
    EXPECT_EQ(t->get("nested").asTable()->get("deep").asTable()->get(2), Value("two"));
    EXPECT_FALSE(t->has("fn"));
    EXPECT_FALSE(t->has("self"));
    // Three list items plus the keys "1", nested, 2.5, big and the empty string make eight; fn and
    // self are gone.
    EXPECT_EQ(t->count(), 8u);
}

TEST(LogicServiceUtils, AbsentDamagedOrNonTableTextsDecodeToNil) {
    auto good = *lsu::encodeTableToBase64(Value(Table::record({{"a", "b"}})));
    // Cutting four characters off the good text leaves valid base64 but loses the end of the
    // table, so that refusal has to come from the table reader.
    const Value rows[] = {Value(),
                          Value(""),
                          Value("not base64!"),
                          Value(good.substr(0, good.size() - 4)),
                          Value(lsu::base64Encode("s3:abc")),
                          Value(lsu::base64Encode("ts9999:x")),
                          Value(lsu::base64Encode("te trailing")),
                          Value(lsu::base64Encode(std::string(100000, 't'))),
                          Value(5)};
    for (const auto& row : rows) EXPECT_TRUE(lsu::decodeBase64ToTable(row).isNil()) << runtime::toText(row);
    EXPECT_FALSE(lsu::encodeTableToBase64(Value("text")));
}
