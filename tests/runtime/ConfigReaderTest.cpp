/*
 * Pins down how text made of entry{...} calls is turned into tables, from single values up to the
 * exact wording of errors. Table-driven tests pass text to readEntryCalls and compare either the
 * dumpAll rendering of the records or the message caught by errorOf, so changing how dump prints
 * changes what the expected strings mean. Tests that look inside a single record fetch it through
 * only(). The fixture tests at the end write real files into a temporary directory and read them
 * through readEntryFile, where raw bytes, a byte order mark, a leading hash line and open failures
 * come into play.
 */
#include "runtime/ConfigReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"

using runtime::readEntryCalls;
using runtime::ScriptError;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// Renders a string so that differences in invisible bytes show in a failure message: quotes and
// backslashes get a backslash, a newline becomes \n, and other bytes outside printable ASCII
// become a backslash and their decimal value. Byte 1 prints as \1 and byte 195 as \195.
std::string dumpText(const std::string& s) {
    std::string out = "\"";
    // Read as unsigned, so bytes from 0x80 up count as above 0x7f and print as 128 to 255 instead
    // of as negative numbers where char is signed.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\" + std::to_string(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Decides whether a string key may be printed without quotes. A key starting with a digit is
// refused so that the string "1" cannot be mistaken for the number 1 in a dump, and odd-key is
// refused for its hyphen. Reserved words are not treated specially.
bool isIdentifier(const std::string& s) {
    // The cast matters because std::isdigit is undefined for negative values other than EOF, which
    // a plain char above 0x7f may give.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// Traversal order, so the dump also shows the array part before the other keys in insertion order.
std::string dump(const Value& v) {
    switch (v.type()) {
        case runtime::Type::String:
            return dumpText(v.asString());
        case runtime::Type::Table: {
            std::string out = "{";
            bool first = true;
            // Nested tables come back through dump, so the value { 1, { 2 } } prints as
            // {1=1,2={1=2}}, with list indexes written out like other keys.
            v.asTable()->forEach([&](const Value& k, const Value& x) {
                if (!first) out += ",";
                first = false;
                // Keys that are not identifier-like strings go through dump themselves: strings
                // come out quoted, while numbers and booleans come out bare, as in 1.5="f" or
                // true=false.
                out += k.isString() && isIdentifier(k.asString()) ? k.asString() : dump(k);
                out += "=" + dump(x);
            });
            return out + "}";
        }
        default:
            return runtime::toText(v);
    }
}

std::string dumpAll(const std::vector<TableRef>& records) {
    std::string out;
    // An empty out marks the first record. This works because a dumped table is at least "{}", so
    // out is no longer empty once a record has been added.
    for (const auto& r : records) out += (out.empty() ? "" : " ") + dump(Value(r));
    return out;
}

// Gives the message of the ScriptError raised for this text. Text that parses yields "(no error)",
// which equals none of the expected messages, so input that is accepted by mistake shows as a
// plain mismatch. Exceptions of other types are not caught and fail the test.
std::string errorOf(std::string_view text) {
    try {
        readEntryCalls(text, "config.lua");
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "(no error)";
}

// Parses text that should hold exactly one record and returns it.
TableRef only(std::string_view text) {
    auto records = readEntryCalls(text, "config.lua");
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function returning a table. After a failure with no records the caller gets an empty table
    // and can carry on to its own checks.
    EXPECT_EQ(records.size(), 1u) << text;
    return records.empty() ? Table::make() : records[0];
}

}  // namespace

TEST(ConfigReader, ReadsTheRecordsOfAControlConfiguration) {
    // One realistic record mixes the forms: both quote styles, comma and semicolon as separators,
    // bare and bracketed keys, a hexadecimal number and a long string that runs over a line break.
    auto records = readEntryCalls(R"(-- control configuration
entry{
    { name = "startApiAndLaunchACS", class = "StartApiAndLaunchACSCmd", params = { api = "closet", retries = 3 } },
    { name = 'x', class = "XCmd" };
    includes = { "moreControl" },
    [10] = 0x1F, ["odd-key"] = [[long
text]], flag = true, nothing = nil, n = -1.5e3,
}
)",
                                  "control.lua");
    ASSERT_EQ(records.size(), 1u);
    const auto& t = records[0];
    // Length covers the list items 1 and 2. Key 10 is also a number, but it does not extend the
    // list because 3 to 9 are absent.
    EXPECT_EQ(t->length(), 2u);
    auto first = t->get(1).asTable();
    // Must stop the test here on failure, since the next lines dereference first.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get("name"), Value("startApiAndLaunchACS"));
    EXPECT_EQ(first->get("class"), Value("StartApiAndLaunchACSCmd"));
    EXPECT_EQ(first->get("params").asTable()->get("retries"), Value(3));
    EXPECT_EQ(t->get(2).asTable()->get("name"), Value("x"));
    EXPECT_EQ(t->get("includes").asTable()->get(1), Value("moreControl"));
    EXPECT_EQ(t->get(10), Value(31));
    EXPECT_EQ(t->get("odd-key"), Value("long\ntext"));
    EXPECT_EQ(t->get("flag"), Value(true));
    // A field set to nil leaves no key behind, which is also why "nothing" is missing from the
    // traversal below.
    EXPECT_FALSE(t->has("nothing"));
    EXPECT_EQ(t->get("n"), Value(-1500));
    std::vector<std::string> keys;
    t->forEach([&](const Value& k, const Value&) { keys.push_back(runtime::toText(k)); });
    // The list part comes first and the other keys follow in the order they were written, whatever
    // their type: the number 10 stays between "includes" and "odd-key".
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "includes", "10", "odd-key", "flag", "n"}));
}

TEST(ConfigReader, ValidInputs) {
    // The records text is in the form dumpAll gives, so an empty string there means that the input
    // parsed to no records.
    struct Case {
        const char* text;
        const char* records;
    };
    // A nil item uses up its index without storing anything, so { 1, nil, 3 } keeps keys 1 and 3.
    // Since list items are stored after keyed fields, { nil, [1] = 'a' } ends up empty: the late
    // nil removes key 1. Setting z again keeps its first place in the order but takes the new
    // value. A hexadecimal exponent is a power of two: 0xA.8p1 is 10.5 times 2, or 21. Repeated
    // minus signs cancel, so - - 2 is 2.
    const Case cases[] = {
        // statements
        {"", ""},
        {"  \n\t-- only a comment\n--[[ a long\ncomment ]] --[==[ another ]] still ]==]", ""},
        {"entry{}", "{}"},
        {"entry({})", "{}"},
        {"entry { } ;", "{}"},
        {"entry ( { a = 1 } ) ;; entry{ a = 2 }", "{a=1} {a=2}"},
        {"\tentry\r\n{\r\n}\f\v", "{}"},
        // list part, keyed part and their order
        {"entry{ 'a', 'b', x = 1, 'c' }", "{1=\"a\",2=\"b\",3=\"c\",x=1}"},
        {"entry{ 1, nil, 3 }", "{1=1,3=3}"},
        {"entry{ nil, nil }", "{}"},
        {"entry{ [1] = 'a', 'b' }", "{1=\"b\"}"},
        // list items are stored after the keyed fields, in batches of 50 as the runtime flushes them
        {"entry{ 'b', [1] = 'a' }", "{1=\"b\"}"},
        {"entry{ nil, [1] = 'a' }", "{}"},
        {"entry{ 'b', [1] = 'a', x = { 'c', [1] = 'd' } }", "{1=\"b\",x={1=\"c\"}}"},
        {"entry{ [3] = 'c', 'a', 'b' }", "{1=\"a\",2=\"b\",3=\"c\"}"},
        {"entry{ z = 1, a = 2, z = 3 }", "{z=3,a=2}"},
        {"entry{ x = 1, x = nil }", "{}"},
        {"entry{ x = nil }", "{}"},
        {"entry{ 1; 2, 3; }", "{1=1,2=2,3=3}"},
        {"entry{ 1, }", "{1=1}"},
        // keys
        {"entry{ [10] = 0x1F, ['odd-key'] = 1, [true] = false, [1.5] = 'f', [-2] = 1, [\"a\"] = 2 }",
         "{10=31,\"odd-key\"=1,true=false,1.5=\"f\",-2=1,a=2}"},
        {"entry{ _a1 = 1, entry = 2, True = 3, nil_ = 4 }", "{_a1=1,entry=2,True=3,nil_=4}"},
        {"entry{ true, false }", "{1=true,2=false}"},
        // numbers
        {"entry{ 1, 1.5, .5, 5., 1e3, 2E-1, 3e+2, 0x10, 0XaB, 0xA.8p1, 0x1P-1, 1e999 }",
         "{1=1,2=1.5,3=0.5,4=5,5=1000,6=0.2,7=300,8=16,9=171,10=21,11=0.5,12=inf}"},
        {"entry{ -1.5e3, - 5, -0x10, - - 2, -\n--c\n7 }", "{1=-1500,2=-5,3=-16,4=2,5=-7}"},
        // nesting
        {"entry{ params = { api = 'closet', list = { 1, { 2 }, {} } } }",
         "{params={api=\"closet\",list={1=1,2={1=2},3={}}}}"},
        // comments anywhere between tokens
        {"entry--[==[ x ]==]{--c\n a--[[x]]=--\n1, --[ not long\n b = 2 }", "{a=1,b=2}"},
        {"entry{ a = 1 } -- trailing", "{a=1}"},
        {"entry{ a = 1 } --[[ trailing long ]]", "{a=1}"},
        // long strings
        {"entry{ [[a\\nb]], [==[x]]y]=]z]==], [[\nskip first newline]], [[\r\nskip]], [[\n\nkeep second]] }",
         "{1=\"a\\\\nb\",2=\"x]]y]=]z\",3=\"skip first newline\",4=\"skip\",5=\"\\nkeep second\"}"},
        {"entry{ [[a\r\nb\n\rc\rd]] }", "{1=\"a\\nb\\nc\\nd\"}"},
        {"entry{ [ [[k]] ] = 1 }", "{k=1}"},
    };
    for (const auto& c : cases) {
        try {
            // Parsing happens inside the try so that a rejected input is reported with its own
            // text and message, and the remaining cases still run.
            EXPECT_EQ(dumpAll(readEntryCalls(c.text, "config.lua")), c.records) << c.text;
        } catch (const ScriptError& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST(ConfigReader, StringEscapes) {
    // The bytes are a std::string because one case expects a single zero byte, which a C string
    // would cut off.
    struct Case {
        const char* literal;
        std::string bytes;
    };
    const Case cases[] = {
        {R"("\a\b\f\n\r\t\v\\\"\'")", "\a\b\f\n\r\t\v\\\"'"},
        {R"('say "hi"')", "say \"hi\""},
        {R"("it's")", "it's"},
        {R"("\65\066\0677\9")", "ABC7\t"},
        {R"("\0")", std::string(1, '\0')},
        {R"("\255")", "\xFF"},
        {R"("\x41\x6a\xFF")", "Aj\xFF"},
        {"\"a\\z   \n\t  b\\z\"", "ab"},
        {R"("\u{48}\u{e9}\u{20AC}\u{10FFFF}\u{0000041}")",
         "H\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF"
         "A"},
        {R"("\u{7FFFFFFF}")", "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {"\"line\\\nnext\"", "line\nnext"},
        {"\"line\\\r\nnext\"", "line\nnext"},
        {"'\xC3\xA9 raw'", "\xC3\xA9 raw"},
    };
    for (const auto& c : cases) {
        // The literal becomes the sole list item of a record, so its decoded value sits at key 1.
        auto t = only(std::string("entry{ ") + c.literal + " }");
        EXPECT_EQ(t->get(1), Value(c.bytes)) << c.literal;
    }
}

TEST(ConfigReader, InvalidInputsNameChunkLineAndToken) {
    // Messages are compared whole, so the wording, the line number and the quoted token are all
    // part of what callers can rely on.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        // statements other than entry calls
        {"foo{}", "config.lua:1: 'entry' expected near 'foo'"},
        {"return {}", "config.lua:1: 'entry' expected near 'return'"},
        {"entry{}{}", "config.lua:1: 'entry' expected near '{'"},
        {"entry{} x = 1", "config.lua:1: 'entry' expected near 'x'"},
        {"entry", "config.lua:1: '{' expected near <eof>"},
        {"entry \"x\"", "config.lua:1: '{' expected near '\"x\"'"},
        {"entry = {}", "config.lua:1: '{' expected near '='"},
        {"entry()", "config.lua:1: '{' expected near ')'"},
        {"entry({}", "config.lua:1: ')' expected near <eof>"},
        {"entry({}, 1)", "config.lua:1: ')' expected near ','"},
        {"entry(\n{}\n2)", "config.lua:3: ')' expected (to close '(' at line 1) near '2'"},
        // table constructors
        {"entry{", "config.lua:1: unexpected symbol near <eof>"},
        {"entry{ 1", "config.lua:1: '}' expected near <eof>"},
        {"entry{ name = \"x\" foo }", "config.lua:1: '}' expected near 'foo'"},
        {"entry{\n x = 1\n foo }", "config.lua:3: '}' expected (to close '{' at line 1) near 'foo'"},
        {"entry{ x = }", "config.lua:1: unexpected symbol near '}'"},
        {"entry{ x = y }", "config.lua:1: unexpected symbol near 'y'"},
        {"entry{ f() }", "config.lua:1: unexpected symbol near 'f'"},
        {"entry{ end = 1 }", "config.lua:1: unexpected symbol near 'end'"},
        {"entry{ true = 1 }", "config.lua:1: '}' expected near '='"},
        {"entry{ 1 + 2 }", "config.lua:1: '}' expected near '+'"},
        {"entry{ 'a' .. 'b' }", "config.lua:1: '}' expected near '..'"},
        {"entry{ a == 1 }", "config.lua:1: unexpected symbol near 'a'"},
        {"entry{ x = 1,, }", "config.lua:1: unexpected symbol near ','"},
        {"entry{ , }", "config.lua:1: unexpected symbol near ','"},
        {"entry{ - 'x' }", "config.lua:1: number expected near ''x''"},
        {"entry{ -{} }", "config.lua:1: number expected near '{'"},
        {"entry{ [nil] = 1 }", "config.lua:1: table index is nil"},
        {"entry{\n[\nnil] = 1 }", "config.lua:3: table index is nil"},
        {"entry{ [{}] = 1 }", "config.lua:1: constant expected near '{'"},
        {"entry{ [1 = 2 }", "config.lua:1: ']' expected near '='"},
        {"entry{ [1] 2 }", "config.lua:1: '=' expected near '2'"},
        {"entry{ \x01 }", "config.lua:1: unexpected symbol near '<\\1>'"},
        {"entry{ \xC3\xA9 = 1 }", "config.lua:1: unexpected symbol near '<\\195>'"},
        {"entry{ @ }", "config.lua:1: unexpected symbol near '@'"},
        // strings
        {"entry{ x = \"abc", "config.lua:1: unfinished string near <eof>"},
        {"entry{ x = \"abc\\", "config.lua:1: unfinished string near <eof>"},
        {"entry{\n x = 'abc\n' }", "config.lua:2: unfinished string near ''abc'"},
        {"entry{ \"a\\q\" }", "config.lua:1: invalid escape sequence near '\"a\\q'"},
        {"entry{ \"\\300\" }", "config.lua:1: decimal escape too large near '\"\\300\"'"},
        {"entry{ \"\\xZZ\" }", "config.lua:1: hexadecimal digit expected near '\"\\xZ'"},
        {"entry{ \"\\x4\" }", "config.lua:1: hexadecimal digit expected near '\"\\x4\"'"},
        {"entry{ \"\\u41\" }", "config.lua:1: missing '{' in \\u{xxxx} near '\"\\u4'"},
        {"entry{ \"\\u{}\" }", "config.lua:1: hexadecimal digit expected near '\"\\u{}'"},
        {"entry{ \"\\u{41\" }", "config.lua:1: missing '}' in \\u{xxxx} near '\"\\u{41\"'"},
        {"entry{ \"\\u{80000000}\" }", "config.lua:1: UTF-8 value too large near '\"\\u{80000000'"},
        {"entry{ [[abc", "config.lua:1: unfinished long string (starting at line 1) near <eof>"},
        {"entry{\n[==[abc\n]=]\n]]", "config.lua:4: unfinished long string (starting at line 2) near <eof>"},
        {"entry{} --[[ x\n", "config.lua:2: unfinished long comment (starting at line 1) near <eof>"},
        {"entry{ [==x ] = 1 }", "config.lua:1: invalid long string delimiter near '[=='"},
        // numbers
        {"entry{ 3x }", "config.lua:1: malformed number near '3x'"},
        {"entry{ 0x }", "config.lua:1: malformed number near '0x'"},
        {"entry{ 1e+ }", "config.lua:1: malformed number near '1e+'"},
        {"entry{ 1..2 }", "config.lua:1: malformed number near '1..2'"},
        {"entry{ 1.2.3 }", "config.lua:1: malformed number near '1.2.3'"},
        {"entry{ 0x1p }", "config.lua:1: malformed number near '0x1p'"},
        // line counting: each of \n, \r, \r\n and \n\r is one line break, inside tokens too
        {"entry{\r\n\r\n@}", "config.lua:3: unexpected symbol near '@'"},
        {"entry{\n\r\r@}", "config.lua:3: unexpected symbol near '@'"},
        {"entry{ a = [[\n\n]], b = @ }", "config.lua:3: unexpected symbol near '@'"},
        {"entry{ a = 'x\\\ny', b = @ }", "config.lua:2: unexpected symbol near '@'"},
        {"entry{ a = 'x\\z\n\n  y', b = @ }", "config.lua:3: unexpected symbol near '@'"},
        {"--[[\n\n]] entry{ @ }", "config.lua:3: unexpected symbol near '@'"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

// Covers a visible side effect of batching: whether a list item or a keyed field with the same
// index wins depends on how many items came before the field.
TEST(ConfigReader, ListItemsAreStoredInBatchesOfFiftyAfterTheKeyedFieldsBefore) {
    struct Case {
        int items;
        // What key 1 holds at the end: "item" if the list item was stored last, "keyed" if the
        // keyed field was.
        const char* first;
    };
    // With 49 items nothing has been stored when [1] = 'keyed' is met, so the later flush
    // overwrites it. With 50 the batch is already stored and the keyed field wins. With 51 the
    // first batch is stored and item 51 is still waiting, so key 1 is "keyed" while key 51 ends as
    // "item".
    for (const Case& c : {Case{1, "item"}, Case{49, "item"}, Case{50, "keyed"}, Case{51, "keyed"}, Case{99, "keyed"},
                          Case{100, "keyed"}}) {
        std::string text = "entry{ ";
        for (int i = 0; i < c.items; ++i) text += "'item', ";
        auto t = only(text + "[1] = 'keyed', [" + std::to_string(c.items) + "] = 'last keyed' }");
        EXPECT_EQ(t->get(1), Value(c.first)) << c.items;
        // The last item is flushed after the keyed fields unless a batch closed right before them.
        EXPECT_EQ(t->get(c.items), Value(c.items % 50 == 0 ? "last keyed" : "item")) << c.items;
        // Both keyed fields reuse indexes the list already fills, so whichever value wins, the
        // length stays the number of items.
        EXPECT_EQ(t->length(), static_cast<size_t>(c.items));
    }
}

TEST(ConfigReader, ErrorsQuoteOnlyAShortPrefixOfAHugeToken) {
    // About a million bytes, enough to make a message that copied the whole token stand out.
    const std::string big(1 << 20, 'a');
    // The quoted part is forty bytes of the token followed by three dots, with the dots inside the
    // quotes.
    const std::string prefix = "'" + big.substr(0, 40) + "...'";
    struct Case {
        std::string text;
        std::string error;
    };
    // The limit counts the token as written, opening quote or first digit included, which is why
    // those cases show 39 letters instead of 40. In the last two cases a string of 38 letters plus
    // its quotes fills the limit exactly and comes just before the faulty token, yet only the
    // faulty token may be quoted.
    const Case cases[] = {
        {"entry{ " + big + " }", "config.lua:1: unexpected symbol near " + prefix},
        {big, "config.lua:1: 'entry' expected near " + prefix},
        {"entry{ '" + big, "config.lua:1: unfinished string near <eof>"},
        {"entry{ '" + big + "\n'}", "config.lua:1: unfinished string near ''" + big.substr(0, 39) + "...'"},
        {"entry{ 1" + big + " }", "config.lua:1: malformed number near '1" + big.substr(0, 39) + "...'"},
        {"entry{ 'a', \"\\q" + big + "\" }", "config.lua:1: invalid escape sequence near '\"\\q'"},
        {"entry{ x = '" + big.substr(0, 38) + "' y }", "config.lua:1: '}' expected near 'y'"},
        {"entry{ '" + big.substr(0, 38) + "' '' }", "config.lua:1: '}' expected near ''''"},
    };
    for (const auto& c : cases) {
        std::string error = errorOf(c.text);
        EXPECT_EQ(error, c.error);
        EXPECT_LT(error.size(), 200u);
    }
    // A token of exactly the limit is quoted whole.
    EXPECT_EQ(errorOf("entry{ " + big.substr(0, 40) + " }"),
              "config.lua:1: unexpected symbol near '" + big.substr(0, 40) + "'");
}

TEST(ConfigReader, ErrorsNameTheGivenChunk) {
    try {
        readEntryCalls("entry{ x = 1 }\nentry{ ? }", "features/lobby/controlConfig.lua");
        // FAIL returns from the test, so a missing exception ends it at this point.
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // Compares the characters. EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), "features/lobby/controlConfig.lua:2: unexpected symbol near '?'");
    }
}

TEST(ConfigReader, NestingDepthIsGuarded) {
    // Builds one record with the given number of nested tables: depth 2 gives entry{{}}.
    auto nested = [](int depth) { return "entry" + std::string(depth, '{') + std::string(depth, '}'); };
    auto t = only(nested(200));
    // Goes down from the outermost table, each level holding just the next one. After 199 steps t
    // is the 200th and innermost table, which has to be empty.
    for (int i = 1; i < 200; ++i) {
        // Has to be an ASSERT, because a wrong level would leave no table to step into.
        ASSERT_EQ(t->length(), 1u) << "level " << i;
        t = t->get(1).asTable();
    }
    EXPECT_TRUE(t->empty());

    // 201 is the first refused depth, one more than the 200 accepted above.
    EXPECT_EQ(errorOf(nested(201)), "config.lua:1: chunk has too many syntax levels");
    EXPECT_EQ(errorOf("entry{ a = \n" + std::string(100000, '{')), "config.lua:2: chunk has too many syntax levels");
}

TEST(ConfigReader, NeverCrashesOnTruncatedOrScrambledInput) {
    // Packs many token kinds into a short text, so that cutting it at different points ends inside
    // strings, escapes, numbers, long brackets and comments.
    const std::string sample = R"(-- sample
entry({ { name = "a\tb\u{48}\65", class = 'C', params = { [1.5] = -0x1p4, [[x]], [==[
y]==], t = true, f = false, n = nil; } }, --[[ c ]] 1e3 });
entry{}
)";
    // Accepts two outcomes: the text parses, or a ScriptError names the chunk. Any other exception
    // escapes and fails the test.
    auto checkOutcome = [](const std::string& text) {
        try {
            readEntryCalls(text, "config.lua");
        } catch (const ScriptError& e) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind("config.lua:", 0), 0u) << e.what();
        }
    };
    // Shows that the uncut sample is valid, so the failures provoked below come from the cutting.
    EXPECT_EQ(readEntryCalls(sample, "config.lua").size(), 2u);
    // Tries each shorter prefix, beginning with the empty text.
    for (size_t n = 0; n < sample.size(); ++n) checkOutcome(sample.substr(0, n));

    // Favours fragments that open something without closing it, such as a long bracket or half an
    // escape. The zero byte is built as a std::string because the literal "\0" would turn into an
    // empty one.
    const std::string pieces[] = {"entry", "{",    "}",   "(",  ")",  "[",    "]",
                                  "=",     ",",    ";",   "-",  "--", "--[[", "]]",
                                  "[[",    "[=[",  "]=]", "\"", "'",  "\\",   "\\u{",
                                  "\\x",   "\\z",  "1",   ".",  "0x", "e",    "p",
                                  "nil",   "true", "x",   " ",  "\n", "\r",   std::string(1, '\0'),
                                  "\xFF",  "..."};
    // The fixed seed makes the generator give the same sequence on each run, so a failing text can
    // be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds start inside a table. Without that, a text whose first token is not entry
        // would be refused at once and never reach the field and value rules.
        std::string text = round % 2 ? "entry{" : "";
        int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        checkOutcome(text);
    }
}

// Gives each test its own directory under the system's temporary path, created before the body and
// removed with its contents afterwards.
class ConfigReaderFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps the tests of this fixture from sharing files.
        dir_ = std::filesystem::temp_directory_path() /
               ("orvo-config-reader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Stores the bytes under the given name and returns the full path, which the error messages
    // are later compared against.
    std::string write(const std::string& name, const std::string& bytes) {
        auto path = (dir_ / name).string();
        // Binary mode stops platforms with text translation from changing \r\n or bare \n. The
        // temporary stream is destroyed at the end of this statement, so the file is flushed and
        // closed before anyone reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(ConfigReaderFile, ReadsTheBytesAsTheyAre) {
    std::string bytes = "entry{ \"a";
    // Appended as a single char, since a zero byte within a C string literal would end the text
    // there.
    bytes += '\0';
    bytes += "\xFF\" }\r\nentry{ [[x\r\ny]] }";
    auto records = runtime::readEntryFile(write("raw.lua", bytes));
    ASSERT_EQ(records.size(), 2u);
    // The explicit length 3 keeps the zero byte and the 0xFF after it in the expected value.
    EXPECT_EQ(records[0]->get(1), Value(std::string("a\0\xFF", 3)));
    // The file holds \r\n here. The single \n is the normal treatment of line breaks in long
    // strings, not a change to the file's other bytes.
    EXPECT_EQ(records[1]->get(1), Value("x\ny"));
}

TEST_F(ConfigReaderFile, SkipsByteOrderMarkAndHashLineButKeepsLineNumbers) {
    // The hash line is still recognised when a byte order mark stands in front of it.
    EXPECT_EQ(runtime::readEntryFile(write("bom.lua", "\xEF\xBB\xBF# tool line\nentry{ a = 1 }"))[0]->get("a"),
              Value(1));
    auto path = write("bad.lua", "#!/usr/bin/env tool\nentry{\n  a = ?\n}");
    try {
        runtime::readEntryFile(path);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.what(), path + ":3: unexpected symbol near '?'");
    }
}

TEST_F(ConfigReaderFile, UnreadableFileCannotBeOpened) {
    // On some platforms a directory can be opened as a stream and fails only when read, so it is
    // tried next to a missing file. Both have to give the same message, which carries the path but
    // no line number.
    for (const auto& path : {(dir_ / "missing.lua").string(), dir_.string()}) {
        try {
            runtime::readEntryFile(path);
            // Not fatal, so the second path is tried even if the first raises nothing.
            ADD_FAILURE() << "no error for " << path;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.what(), "cannot open " + path);
        }
    }
}
