/*
 * Tests a pattern matcher through its entry points: find, match, setMatches, gsub and the GMatch
 * iterator. Results are flattened to short strings by the describe overloads, so a whole match
 * with its captures fits in one table cell. The big find table is also run through match, which
 * has to agree with find. Later groups cover character classes byte by byte, iteration,
 * replacement, and malformed or overly deep patterns, whose messages are caught by errorOf.
 */
#include "runtime/Pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ScriptError.h"

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace runtime::pattern {
namespace {

// Each capture adds a bar and its content, so an empty text capture still shows as a lone "|", and
// a position capture is marked with @ to set it apart from a text of digits.
std::string describe(const Captures& captures) {
    std::string out;
    for (const Capture& c : captures) {
        out += '|';
        out += c.isPosition ? "@" + std::to_string(c.position) : c.text;
    }
    return out;
}

// "nil", or "start-end" followed by "|text" per capture ("|@n" for a position capture).
std::string describe(const std::optional<Match>& m) {
    if (!m) return "nil";
    // Start and end are 1-based and inclusive, so an empty match has an end one below its start:
    // "1-0" at the front, "4-3" after the last character of "abc".
    return std::to_string(m->start) + "-" + std::to_string(m->end) + describe(m->captures);
}

// Takes the iterator by reference and runs it dry, which lets a caller check afterwards that it
// stays exhausted.
std::vector<std::string> collect(GMatch& it) {
    std::vector<std::string> out;
    while (std::optional<Captures> c = it.next()) out.push_back(describe(*c));
    return out;
}

// The message of the ScriptError `fn` throws, or "no error".
std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "no error";
}

std::string repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// The views point at string literals, which outlive the tests. Views also carry subjects and
// patterns that contain zero bytes.
struct FindCase {
    std::string_view subject;
    std::string_view pattern;
    // 1-based start position; a negative value counts back from the end.
    long init;
    std::string_view expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FindCase. It makes a failing case print as readable text.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << '"' << c.subject << "\" ~ \"" << c.pattern << "\" from " << c.init;
}

// The sv suffix is essential where a text holds \0, since a plain literal would be cut there. For
// init, -2 on the five letters of "hello" means position 4, so "l" is found at 4-4. Position 6,
// just past the end, still allows an empty match, 6-5, but 7 gives nil. Backtracking example: on
// "xx", x*(x) first takes both letters, gives one back, and ends as 1-2 with the capture "x".
const FindCase kFindCases[] = {
    // Literals and escapes.
    {"hello world", "o", 1, "5-5"},
    {"hello world", "o", 6, "8-8"},
    {"a.b", ".", 1, "1-1"},
    {"a.b", "%.", 1, "2-2"},
    {"100%", "%%", 1, "4-4"},
    {"a-b", "%-", 1, "2-2"},
    {"a(b", "%(", 1, "2-2"},
    {"aq", "%q", 1, "2-2"},  // a letter that names no class stands for itself
    {"a\0b"sv, "a%cb", 1, "1-3"},
    {"a\0b"sv, "[\0]"sv, 1, "2-2"},
    {"x\0y"sv, "\0y"sv, 1, "2-3"},

    // Sets.
    {"hello", "[aeiou]", 1, "2-2"},
    {"xyz123", "[0-9]+", 1, "4-6"},
    {"AbC", "[A-Z]", 2, "3-3"},
    {"abc-def", "[a-c-]+", 1, "1-4"},
    {"x-y", "[-x]+", 1, "1-2"},
    {"a]b", "[]]", 1, "2-2"},
    {"]]a", "[^]]", 1, "3-3"},
    {"a^b", "[b^]", 1, "2-2"},
    {"abc123", "[^%a]", 1, "4-4"},
    {"ab12", "[%d]+", 1, "3-4"},
    {"a]", "[%]]", 1, "2-2"},
    {"z-", "[a%-]", 1, "2-2"},
    {"%", "[%%]", 1, "1-1"},

    // Anchors.
    {"hello", "^h", 1, "1-1"},
    {"ohello", "^h", 1, "nil"},
    {"hello", "^l", 3, "3-3"},  // the anchor holds at init, not at the subject start
    {"hello", "^l", 4, "4-4"},
    {"hello", "o$", 1, "5-5"},
    {"hello$", "o$", 1, "nil"},
    {"a$b", "$b", 1, "2-3"},
    {"a^b", "a^b", 1, "1-3"},
    {"a$", "a%$", 1, "1-2"},
    {"", "^$", 1, "1-0"},
    {"x", "^$", 1, "nil"},
    {"abc", "$", 1, "4-3"},

    // Quantifiers: greedy takes the longest, lazy the shortest, both backtrack.
    {"<a><b>", "<.*>", 1, "1-6"},
    {"<a><b>", "<.->", 1, "1-3"},
    {"<a><b>", "<.+>", 1, "1-6"},
    {"aaa", "a-", 1, "1-0"},
    {"aaab", "a-b", 1, "1-4"},
    {"b", "a*", 1, "1-0"},
    {"b", "a+", 1, "nil"},
    {"baab", "a+b", 1, "2-4"},
    {"aaa", "a*a", 1, "1-3"},
    {"xaaay", "a+a", 1, "2-4"},
    {"color", "colou?r", 1, "1-5"},
    {"colour", "colou?r", 1, "1-6"},
    {"ab", "a?ab", 1, "1-2"},
    {"  x", "%s*x", 1, "1-3"},
    {"abcc", "[a-c]-c", 1, "1-3"},
    {"a*b", "*b", 1, "2-3"},  // a quantifier with nothing before it is a plain character

    // Captures: numbered by their open parenthesis; () records a position.
    {"hello world", "(o)(r)", 1, "8-9|o|r"},
    {"abc", "((a)(b))", 1, "1-2|ab|a|b"},
    {"hello", "()ll()", 1, "3-4|@3|@5"},
    {"hello", "()", 1, "1-0|@1"},
    {"hello", "()l", 4, "4-4|@4"},
    {"key = val", "(%w+)%s*=%s*(%w*)", 1, "1-9|key|val"},
    {"x", "(a*)x", 1, "1-1|"},
    {"xx", "x*(x)", 1, "1-2|x"},  // captures tried and dropped while backtracking leave nothing behind
    {"aab", "a-(b)", 1, "1-3|b"},

    // Back-references.
    {R"(say "hi" or 'yo')", R"((["'])(.-)%1)", 1, R"(5-8|"|hi)"},
    {R"("yo')", R"((["'])(.-)%1)", 1, "nil"},
    {"xabab", "(ab)%1", 1, "2-5|ab"},
    {"abac", "(ab)%1", 1, "nil"},
    {"x", "(a*)%1x", 1, "1-1|"},
    {"aa", "()%1", 1, "nil"},  // a position capture has no text to repeat

    // Balanced matches.
    {"f(a(b)c)d", "%b()", 1, "2-8"},
    {"((a)", "%b()", 1, "2-4"},
    {"(", "%b()", 1, "nil"},
    {R"(x"ab"c")", R"(%b"")", 1, "2-5"},
    {"[[x]]y", "%b[]y", 1, "1-6"},
    {"a)b(", "%b()", 1, "nil"},

    // Frontiers: the char before the subject and after its end count as '\0'.
    {"THE (quick) fox", "%f[%a]%a+", 1, "1-3"},
    {"THE (quick) fox", "%f[%a]%a+", 4, "6-10"},
    {"abc", "%f[%w]", 1, "1-0"},
    {"abc", "%f[%W]", 1, "4-3"},
    {"abc", "%f[\0]"sv, 1, "4-3"},
    {"abc", "%f[%w]", 2, "nil"},  // the real char before init counts, not '\0'
    {"aXb", "%f[%u]", 1, "2-1"},
    {"aXb", "%f[^%u]b", 1, "3-3"},

    // init.
    {"hello", "l", -2, "4-4"},
    {"hello", "l", -1, "nil"},
    {"hello", "l+", -3, "3-4"},
    {"hello", "h", -100, "1-1"},
    {"hello", "h", 0, "1-1"},
    {"hello", "", 6, "6-5"},
    {"hello", "", 7, "nil"},
    {"hello", "()", 6, "6-5|@6"},
    {"hello", "()", 7, "nil"},
    {"hello", "o", 10, "nil"},
    {"", "", 1, "1-0"},
    {"", "", -1, "1-0"},
};

// Runs each row as a test of its own, so one failing row does not hide the others.
class FindTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTable, FindAndMatchAgree) {
    const FindCase& c = GetParam();
    const std::optional<Match> found = find(c.subject, c.pattern, c.init);
    EXPECT_EQ(describe(found), c.expected);

    // match() gives the same captures, or the matched text when there are none.
    const std::optional<Captures> matched = match(c.subject, c.pattern, c.init);
    // Fatal on a mismatch, because the code below dereferences both results.
    ASSERT_EQ(matched.has_value(), found.has_value());
    if (!found) return;
    if (found->captures.empty()) {
        // Turns the 1-based inclusive bounds into offset and length: 3-4 becomes substr(2, 2). For
        // the empty match 6-5 on "hello" it is substr(5, 0), which is valid because an offset
        // equal to the size is allowed.
        const auto whole = std::string(c.subject.substr(found->start - 1, found->end - found->start + 1));
        EXPECT_EQ(describe(*matched), "|" + whole);
    } else {
        EXPECT_EQ(describe(*matched), describe(found->captures));
    }
}

INSTANTIATE_TEST_SUITE_P(Pattern, FindTable, ::testing::ValuesIn(kFindCases));

// Every class against every byte, so off-by-one ranges and locale leaks show; bytes >= 128 are in no class.
TEST(PatternClasses, EachClassAndComplementOverAllBytes) {
    // Both ends are included. The counter is an int, and the zero byte at the start of range(0,
    // 31) is kept because characters are appended one at a time to a std::string.
    auto range = [](int lo, int hi) {
        std::string s;
        for (int c = lo; c <= hi; ++c) s += static_cast<char>(c);
        return s;
    };
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string digits = "0123456789";
    // Lists the full membership of each lower-case class. The upper-case complements need no table
    // of their own, as they are derived below.
    const std::map<char, std::string> members = {
        {'a', lower + upper},
        {'c', range(0, 31) + "\x7f"},
        {'d', digits},
        {'g', range(33, 126)},
        {'l', lower},
        {'p', "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        {'s', " \t\n\v\f\r"},
        {'u', upper},
        {'w', lower + upper + digits},
        {'x', digits + "abcdefABCDEF"},
    };
    for (const auto& [letter, set] : members) {
        const std::string cls = "%"s + letter;
        // Shifts the letter to upper case, so 'a' gives "%A", which must accept exactly the bytes
        // that "%a" refuses.
        const std::string complement = "%"s + static_cast<char>(letter - 'a' + 'A');
        for (int b = 0; b < 256; ++b) {
            const std::string subject(1, static_cast<char>(b));
            // Searching a std::string for a char also finds the zero byte, which belongs to %c.
            const bool in = set.find(static_cast<char>(b)) != std::string::npos;
            SCOPED_TRACE(cls + " byte " + std::to_string(b));
            // The same answer is expected five ways: the bare class, its complement, a set holding
            // the class, a negated set, and setMatches, which takes the set without its brackets.
            EXPECT_EQ(find(subject, cls).has_value(), in);
            EXPECT_EQ(find(subject, complement).has_value(), !in);
            EXPECT_EQ(find(subject, "[" + cls + "]").has_value(), in);
            EXPECT_EQ(find(subject, "[^" + cls + "]").has_value(), !in);
            EXPECT_EQ(setMatches(cls, static_cast<unsigned char>(b)), in);
        }
    }
}

TEST(PatternFind, PlainIgnoresSpecials) {
    // The final true turns pattern characters into ordinary ones. The text ".b*" starts at
    // position 2, so a search from 3 misses it. Start positions follow the usual rules: -2 on
    // "abab" is 3, and an empty pattern matches at 4 but not at 5 in "abc".
    EXPECT_EQ(describe(find("a.b*c", ".b*", 1, true)), "2-4");
    EXPECT_EQ(describe(find("a.b*c", ".b*", 3, true)), "nil");
    EXPECT_EQ(describe(find("50%", "%", 1, true)), "3-3");  // a lone '%' is no error when plain
    EXPECT_EQ(describe(find("(x", "(", 1, true)), "1-1");
    EXPECT_EQ(describe(find("abab", "ab", -2, true)), "3-4");
    EXPECT_EQ(describe(find("abc", "", 4, true)), "4-3");
    EXPECT_EQ(describe(find("abc", "", 5, true)), "nil");
}

TEST(PatternMatch, ReturnsCapturesOrWholeMatch) {
    EXPECT_EQ(describe(*match("key = value", "(%w+)%s*=%s*(%w+)")), "|key|value");
    EXPECT_EQ(describe(*match("hello", "l+")), "|ll");
    EXPECT_EQ(describe(*match("hello", "()ll")), "|@3");
    // The greedy form runs to the last closing bracket and captures "a][b", while the lazy one
    // below stops at the first.
    EXPECT_EQ(describe(*match("[a][b]", "%[(.*)%]")), "|a][b");
    EXPECT_EQ(describe(*match("[a][b]", "%[(.-)%]")), "|a");
    EXPECT_EQ(describe(*match("hello", "")), "|");
    EXPECT_FALSE(match("hello", "x"));
    // "hello" has five characters, so 6 is the last usable start and 7 gives nothing.
    EXPECT_FALSE(match("hello", "h", 7));
}

TEST(PatternSetMatches, FollowsSetRules) {
    // The first argument is what stands between the brackets. A caret negates when it comes first,
    // a closing bracket in first place is a member, and a hyphen with nothing after it is literal,
    // so "a-" holds just those two characters.
    EXPECT_TRUE(setMatches(",", ','));
    EXPECT_FALSE(setMatches(",", ';'));
    EXPECT_TRUE(setMatches("%s", '\t'));
    EXPECT_TRUE(setMatches("^a-z", 'A'));
    EXPECT_FALSE(setMatches("^a-z", 'q'));
    EXPECT_TRUE(setMatches("]", ']'));
    EXPECT_TRUE(setMatches("a-", '-'));
    EXPECT_FALSE(setMatches("a-", 'b'));
    EXPECT_TRUE(setMatches("%]", ']'));
    EXPECT_TRUE(setMatches("%%", '%'));
}

TEST(PatternSetMatches, MalformedInsideThrows) {
    // These stand for [], [^] and [a%]: in each, the bracket that looks like the end is read as a
    // member or as escaped, so nothing closes the set.
    for (std::string_view inside : {""sv, "^"sv, "a%"sv}) {
        SCOPED_TRACE(std::string(inside));
        EXPECT_EQ(errorOf([&] { setMatches(inside, 'a'); }), "malformed pattern (missing ']')");
    }
}

TEST(PatternGMatch, IteratesMatchesAndCaptures) {
    GMatch words("one two  three", "%a+");
    EXPECT_EQ(collect(words), (std::vector<std::string>{"|one", "|two", "|three"}));
    EXPECT_FALSE(words.next());  // stays exhausted

    GMatch pairs("a=1, b=2", "(%w+)=(%w+)");
    EXPECT_EQ(collect(pairs), (std::vector<std::string>{"|a|1", "|b|2"}));

    GMatch positions("aXbX", "()X");
    EXPECT_EQ(collect(positions), (std::vector<std::string>{"|@2", "|@4"}));
}

TEST(PatternGMatch, EmptyMatchesMoveOn) {
    // Four empty matches for three characters: one before each of them and one at the end.
    GMatch empty("abc", "");
    EXPECT_EQ(collect(empty), (std::vector<std::string>{"|", "|", "|", "|"}));

    GMatch none("ab", "x*");
    EXPECT_EQ(collect(none), (std::vector<std::string>{"|", "|", "|"}));

    // No empty match right where a non-empty one ended.
    GMatch words("ab cd", "%a*");
    // After "ab" an empty match would be possible at position 3, right where the word ended, so it
    // is passed over and the search continues at "cd". The same happens at the end of the text.
    EXPECT_EQ(collect(words), (std::vector<std::string>{"|ab", "|cd"}));

    GMatch where("ab", "()");
    EXPECT_EQ(collect(where), (std::vector<std::string>{"|@1", "|@2", "|@3"}));
}

TEST(PatternGMatch, ALeadingCaretIsNoAnchor) {
    // In this iterator a caret in front is an ordinary character, unlike in find and gsub, where
    // it ties the match to the start. On "aaa" the pattern "^a" therefore finds nothing.
    GMatch literal("^a^ab", "^a");
    EXPECT_EQ(collect(literal), (std::vector<std::string>{"|^a", "|^a"}));

    GMatch notAtStart("aaa", "^a");
    EXPECT_EQ(collect(notAtStart), std::vector<std::string>{});

    GMatch caretOnly("a^b^", "^");
    EXPECT_EQ(collect(caretOnly), (std::vector<std::string>{"|^", "|^"}));

    // As an ordinary character the caret can also be repeated, so ^* takes both of them.
    GMatch quantified("^^x", "^*x");
    EXPECT_EQ(collect(quantified), (std::vector<std::string>{"|^^x"}));
}

TEST(PatternGsub, StringReplacement) {
    struct Case {
        std::string_view s, pattern, replacement;
        // Upper bound on replacements; a negative value means no limit and zero leaves the text as
        // it was.
        long maxN;
        std::string_view text;
        long count;
    };
    // With a limit of 2, x* on "abc" matches empty before a and before b, giving "-a-bc".
    // Replacing %w* in "hello world" counts 2 and not more, because no empty match is taken where
    // a word has just ended. An anchored pattern is tried once at the start, so "aaa" changes only
    // its first letter.
    const Case cases[] = {
        {"hello world", "o", "0", -1, "hell0 w0rld", 2},
        {"hello world", "(%w+) (%w+)", "%2 %1", -1, "world hello", 1},
        {"abc", "%w", "<%0%%>", -1, "<a%><b%><c%>", 3},
        {"abc", "b", "[%1]", -1, "a[b]c", 1},  // %1 is the whole match without captures
        {"abc", "()b", "%1", -1, "a2c", 1},
        {"abc", "z", "y", -1, "abc", 0},
        {"aaaa", "a", "b", 2, "bbaa", 2},
        {"aaaa", "a", "b", 0, "aaaa", 0},
        {"aaaa", "a", "b", -5, "bbbb", 4},
        {"aaa", "^a", "b", -1, "baa", 1},
        {"xaa", "^a", "b", -1, "xaa", 0},
        {"abc", "$", "!", -1, "abc!", 1},
        {"abc", "", "-", -1, "-a-b-c-", 4},
        {"abc", "x*", "-", 2, "-a-bc", 2},
        {"hello world", "%w*", "x", -1, "x x", 2},
        {"a,b,,c", ",", ";", -1, "a;b;;c", 3},
        {"a\0b"sv, "[\0]"sv, "0", -1, "a0b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " ~ " + std::string(c.pattern) + " -> " + std::string(c.replacement));
        const GsubResult r = gsub(c.s, c.pattern, c.replacement, c.maxN);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.count, c.count);
    }
}

TEST(PatternGsub, FunctionReplacement) {
    const std::map<std::string, std::string> vars = {{"name", "Ann"}};
    std::vector<std::string> seen;
    // Returning nullopt tells gsub to leave the matched text in place. The names asked for are
    // recorded to show that the function runs once per match, from left to right.
    auto lookup = [&](const Captures& c) -> std::optional<std::string> {
        seen.push_back(c.at(0).text);
        auto it = vars.find(c.at(0).text);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    const GsubResult r = gsub("$name is $age", "%$(%w+)", lookup);
    EXPECT_EQ(r.text, "Ann is $age");  // nullopt keeps the match
    EXPECT_EQ(r.count, 2);             // kept matches still count
    EXPECT_EQ(seen, (std::vector<std::string>{"name", "age"}));

    auto upper = [](const Captures& c) -> std::optional<std::string> {
        std::string s = c.at(0).text;
        // The arithmetic holds for a to z only, which is all that %l lets through. With no capture
        // in the pattern, at(0) is the whole match.
        for (char& ch : s) ch = static_cast<char>(ch - 'a' + 'A');
        return s;
    };
    EXPECT_EQ(gsub("abc", "%l", upper).text, "ABC");
    EXPECT_EQ(gsub("abc", "%l", upper, 1).text, "Abc");

    auto position = [](const Captures& c) -> std::optional<std::string> {
        EXPECT_TRUE(c.at(0).isPosition);
        return std::to_string(c.at(0).position);
    };
    // The empty pattern matches at 1, 2 and 3, so a number is put before each letter and one after
    // the last.
    EXPECT_EQ(gsub("ab", "()", position).text, "1a2b3");
}

TEST(PatternGsub, BadReplacementThrowsEvenWithoutMatch) {
    struct Case {
        std::string_view pattern, replacement, message;
    };
    // %2 is refused with one capture and also with none, although %1 is allowed without captures,
    // where it stands for the whole match.
    const Case cases[] = {
        {"a", "%z", "invalid use of '%' in replacement string"},
        {"a", "x%", "invalid use of '%' in replacement string"},
        {"(a)", "%2", "invalid capture index %2"},
        {"a", "%2", "invalid capture index %2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.replacement));
        EXPECT_EQ(errorOf([&] { gsub("a", c.pattern, c.replacement); }), c.message);
        // "zzz" contains no match, so the replacement has to be checked even when it is never
        // used.
        EXPECT_EQ(errorOf([&] { gsub("zzz", c.pattern, c.replacement); }), c.message);
    }
}

// Malformed patterns fail the same way on every subject and through every entry point.
TEST(PatternErrors, MalformedPatternsThrow) {
    struct Case {
        std::string pattern;
        std::string_view message;
    };
    const Case cases[] = {
        {"abc%", "malformed pattern (ends with '%')"},
        {"[a", "malformed pattern (missing ']')"},
        {"[]", "malformed pattern (missing ']')"},
        {"[^]", "malformed pattern (missing ']')"},
        {"[a%]", "malformed pattern (missing ']')"},
        {"%b", "malformed pattern (missing arguments to '%b')"},
        {"%bx", "malformed pattern (missing arguments to '%b')"},
        {"%f", "missing '[' after '%f' in pattern"},
        {"%fa", "missing '[' after '%f' in pattern"},
        {"%f[a", "malformed pattern (missing ']')"},
        {"%1", "invalid capture index %1"},
        {"(a)%2", "invalid capture index %2"},
        {"(a)%0", "invalid capture index %0"},
        {"(a%1)", "invalid capture index %1"},  // capture 1 is still open there
        {"a)", "invalid pattern capture"},
        {"(a))", "invalid pattern capture"},
        {"(a", "unfinished capture"},
        {"((a)", "unfinished capture"},
        {repeat("()", 33), "too many captures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // On the empty subject and on "zzz", a pattern like "abc%" already fails at its first
        // letter. Its fault must be reported all the same, so the error cannot depend on how far
        // matching gets.
        for (std::string_view subject : {"a"sv, ""sv, "zzz"sv}) {
            EXPECT_EQ(errorOf([&] { find(subject, c.pattern); }), c.message);
            EXPECT_EQ(errorOf([&] { match(subject, c.pattern); }), c.message);
            // Construction and the first next() share one lambda, so the test accepts the error
            // from either of them.
            EXPECT_EQ(errorOf([&] { GMatch(std::string(subject), c.pattern).next(); }), c.message);
            EXPECT_EQ(errorOf([&] { gsub(subject, c.pattern, "x"); }), c.message);
        }
    }
}

TEST(PatternErrors, CaptureLimitIsThirtyTwo) {
    // 32 captures are the most allowed; the table above shows 33 being refused.
    const std::optional<Match> m = find("x", repeat("()", 32));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->captures.size(), 32u);
}

TEST(PatternErrors, DeepNestingIsTooComplex) {
    const std::string subject(300, 'a');
    // Each a? finds a letter to take, so 300 optional items build up 300 pending choices, which is
    // over the limit. The 150 further down stay under it and consume one letter each, ending at
    // 1-150.
    EXPECT_EQ(errorOf([&] { find(subject, repeat("a?", 300)); }), "pattern too complex");
    EXPECT_EQ(errorOf([&] { gsub(subject, repeat("a?", 300), "x"); }), "pattern too complex");

    // Below the limit it still works.
    EXPECT_EQ(describe(find(subject, repeat("a?", 150))), "1-150");
}

// Neither long patterns of plain items nor long subjects should cost nesting depth.
TEST(PatternErrors, LongInputsDoNotNest) {
    // Far longer than the nesting limit would permit if each character cost a level.
    const std::string subject(100000, 'x');
    EXPECT_EQ(describe(find(subject, std::string(1000, '.'))), "1-1000");
    EXPECT_EQ(describe(find(subject, ".*$")), "1-100000");
    EXPECT_EQ(describe(find(subject, ".-$")), "1-100000");
    // The lazy x- has to grow one letter at a time through all 100000 before it meets the y.
    EXPECT_EQ(describe(find(subject + "y", "x-y")), "1-100001");
    // The many matches are spread over separate steps of gsub, so a high count must not use up
    // depth either.
    EXPECT_EQ(gsub(subject, "x", "").count, 100000);
}

}  // namespace
}  // namespace runtime::pattern
