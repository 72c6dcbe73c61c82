/*
 * Finds, iterates over and replaces text with Lua-style patterns, using a backtracking matcher. A
 * pattern is first walked by analyse, which throws on malformed ones; the matcher then indexes the
 * pattern without repeating those checks, so that order must be kept. The search, iteration and
 * substitution loops try one start position after another and read the captures from the matcher
 * right after a success, because the next attempt overwrites them. Indices are 0-based inside and
 * become 1-based in the results.
 */
#include "runtime/Pattern.h"

#include <array>
#include <utility>

#include "runtime/ScriptError.h"

namespace runtime::pattern {

namespace {

constexpr std::size_t kNoMatch = std::string_view::npos;
// Sizes the matcher's slot array; analyse refuses patterns with more captures, so the matcher does
// not check the bound itself.
constexpr int kMaxCaptures = 32;
// Each nested matching step is a C++ frame; a hostile pattern must not be able to exhaust the stack.
constexpr int kMaxDepth = 200;
constexpr char kEscape = '%';

// "C" locale classification on purpose: scripts must behave the same whatever the device locale is.
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isAlpha(unsigned char c) { return isLower(c) || isUpper(c); }
bool isAlnum(unsigned char c) { return isAlpha(c) || isDigit(c); }
bool isControl(unsigned char c) { return c < 32 || c == 127; }
bool isGraph(unsigned char c) { return c > 32 && c < 127; }
bool isPunct(unsigned char c) { return isGraph(c) && !isAlnum(c); }
// The range from tab to carriage return also covers newline, vertical tab and form feed.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned char toLower(unsigned char c) { return isUpper(c) ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// Plain char may be signed; without this, bytes from 128 up could compare as negative numbers in
// the range tests.
unsigned char uc(char c) { return static_cast<unsigned char>(c); }

[[noreturn]] void fail(const std::string& message) { throw ScriptError(message); }

[[noreturn]] void failCaptureIndex(char digit) { fail(std::string("invalid capture index %") + digit); }

// `cl` is the letter after '%'; an upper-case class letter is the complement.
bool matchClass(unsigned char c, char cl) {
    // Comparing a test with this flag inverts it for capitals: for "%D" and the character '7',
    // true != true gives no match.
    const bool complement = isUpper(uc(cl));
    switch (toLower(uc(cl))) {
        case 'a':
            return isAlpha(c) != complement;
        case 'c':
            return isControl(c) != complement;
        case 'd':
            return isDigit(c) != complement;
        case 'g':
            return isGraph(c) != complement;
        case 'l':
            return isLower(c) != complement;
        case 'p':
            return isPunct(c) != complement;
        case 's':
            return isSpace(c) != complement;
        case 'u':
            return isUpper(c) != complement;
        case 'w':
            return isAlnum(c) != complement;
        case 'x':
            return isHex(c) != complement;
        default:
            // Anything that is not a class letter stands for itself, which is how "%." matches a
            // dot. The letter is compared as written, not lowered.
            return uc(cl) == c;
    }
}

// `inside` is what lies between '[' and ']' and is already known to be well formed.
bool matchSet(unsigned char c, std::string_view inside) {
    bool negate = false;
    std::size_t i = 0;
    if (!inside.empty() && inside[0] == '^') {
        negate = true;
        i = 1;
    }
    // Members are tried in order and the first hit decides. Escapes come before ranges, so in
    // "%a-z" the class is taken first and '-' and 'z' are then plain members.
    while (i < inside.size()) {
        if (inside[i] == kEscape && i + 1 < inside.size()) {
            if (matchClass(c, inside[i + 1])) return !negate;
            i += 2;
        } else if (i + 2 < inside.size() && inside[i + 1] == '-') {
            // A range needs a character on both sides of '-', so a '-' at the end of the set is
            // literal. Bounds are inclusive, and a reversed range matches nothing.
            if (uc(inside[i]) <= c && c <= uc(inside[i + 2])) return !negate;
            i += 3;
        } else {
            if (uc(inside[i]) == c) return !negate;
            ++i;
        }
    }
    // No member matched, which is a success only for a negated set.
    return negate;
}

// Index just past the single-character class starting at p.
std::size_t classEnd(std::string_view pat, std::size_t p) {
    const char c = pat[p++];
    if (c == kEscape) {
        // The escape has no character after it. Callers rely on this throw to know that pattern_[p
        // + 1] exists.
        if (p >= pat.size()) fail("malformed pattern (ends with '%')");
        return p + 1;
    }
    if (c == '[') {
        if (p < pat.size() && pat[p] == '^') ++p;
        // The first member is taken before looking for ']', which makes "[]...]" and "[^]...]" literal.
        while (true) {
            if (p >= pat.size()) fail("malformed pattern (missing ']')");
            const char m = pat[p++];
            if (m == kEscape) {
                if (p >= pat.size()) fail("malformed pattern (missing ']')");
                // An escaped character is skipped whole, so the ']' in "[%]]" does not close the
                // set.
                ++p;
            }
            if (p >= pat.size()) fail("malformed pattern (missing ']')");
            if (pat[p] == ']') return p + 1;
        }
    }
    return p;
}

bool isQuantifier(char c) { return c == '*' || c == '+' || c == '-' || c == '?'; }

// What analyse learns about a pattern that the callers need before and during matching.
struct Shape {
    bool anchored = false;
    std::size_t body = 0;  // where matching starts, past a leading '^'
    int captures = 0;
};

// Walks the pattern once up front so that a malformed pattern fails the same way on every subject;
// the matcher can then trust the structure. Without `anchors` a leading '^' is an ordinary character.
Shape analyse(std::string_view pat, bool anchors = true) {
    Shape shape;
    std::size_t p = 0;
    if (anchors && !pat.empty() && pat[0] == '^') {
        shape.anchored = true;
        p = 1;
    }
    shape.body = p;
    // Tells which captures are complete at this point of the walk, since a back reference may name
    // only those.
    std::array<bool, kMaxCaptures> closed{};
    // Indices of captures still open, innermost last. A ')' closes the last one, the same choice
    // endCapture makes while matching.
    std::vector<int> open;
    int total = 0;
    while (p < pat.size()) {
        const char c = pat[p];
        if (c == '(') {
            if (total >= kMaxCaptures) fail("too many captures");
            if (p + 1 < pat.size() && pat[p + 1] == ')') {
                // "()" is a position capture: it is complete at once and takes a number like the
                // others.
                closed[total++] = true;
                p += 2;
            } else {
                open.push_back(total++);
                ++p;
            }
            continue;
        }
        if (c == ')') {
            if (open.empty()) fail("invalid pattern capture");
            closed[open.back()] = true;
            open.pop_back();
            ++p;
            continue;
        }
        // '$' is an anchor only as the last character; elsewhere it falls through and is an
        // ordinary one.
        if (c == '$' && p + 1 == pat.size()) {
            ++p;
            continue;
        }
        if (c == kEscape && p + 1 < pat.size()) {
            const char d = pat[p + 1];
            if (d == 'b') {
                // "%b" needs two delimiter characters after it; matchBalance reads both without a
                // check.
                if (p + 3 >= pat.size()) fail("malformed pattern (missing arguments to '%b')");
                p += 4;
                // No quantifier is looked for after "%b", "%f" or a back reference, so a '*' there
                // is an ordinary character. doMatch reads the pattern the same way, and the two
                // must stay in step.
                continue;
            }
            if (d == 'f') {
                p += 2;
                if (p >= pat.size() || pat[p] != '[') fail("missing '[' after '%f' in pattern");
                p = classEnd(pat, p);
                continue;
            }
            if (isDigit(uc(d))) {
                const int index = d - '1';
                // "%1" is index 0, so "%0" gives -1 and fails. A reference inside its own capture,
                // as in "(a%1)", also fails because that capture is not closed yet.
                if (index < 0 || index >= total || !closed[index]) failCaptureIndex(d);
                p += 2;
                continue;
            }
        }
        p = classEnd(pat, p);
        if (p < pat.size() && isQuantifier(pat[p])) ++p;
    }
    if (!open.empty()) fail("unfinished capture");
    shape.captures = total;
    return shape;
}

// Matches one pattern against one subject by recursive backtracking. It holds views, so both texts
// must outlive it. The captures of the last successful matchAt stay readable until the next call.
class Matcher {
public:
    Matcher(std::string_view subject, std::string_view pattern) : subject_(subject), pattern_(pattern) {}

    // End of a match of the pattern from `body` starting at subject index s, or kNoMatch.
    std::size_t matchAt(std::size_t s, std::size_t body) {
        // Old slots are not cleared; lowering the level is enough, as startCapture rewrites a slot
        // before it is used.
        level_ = 0;
        depth_ = kMaxDepth;
        return doMatch(s, body);
    }

    // After a successful match this equals the number of captures in the pattern, because a match
    // passes through every '(' once.
    int level() const { return level_; }

    // Call this only after a successful match and with i below level(). By then no slot is
    // unfinished, since analyse rejects a pattern with an open capture.
    Capture capture(int i) const {
        const Slot& slot = slots_[i];
        Capture c;
        if (slot.length == kPosition) {
            c.isPosition = true;
            c.position = static_cast<long>(slot.start) + 1;
        } else {
            c.text = std::string(subject_.substr(slot.start, static_cast<std::size_t>(slot.length)));
        }
        return c;
    }

    // The shape match() and gmatch give: the captures, or the whole match when there are none.
    Captures captures(std::size_t s, std::size_t e) const {
        Captures result;
        if (level_ == 0) {
            result.push_back(Capture{false, std::string(subject_.substr(s, e - s)), 0});
            return result;
        }
        result.reserve(static_cast<std::size_t>(level_));
        for (int i = 0; i < level_; ++i) result.push_back(capture(i));
        return result;
    }

private:
    // Negative lengths mark states that are not texts: a capture whose ')' has not been reached,
    // and a position capture.
    static constexpr long kUnfinished = -1;
    static constexpr long kPosition = -2;

    struct Slot {
        std::size_t start = 0;
        long length = kUnfinished;
    };

    // Counts one doMatch frame for as long as it lives. The count falls on entry and is restored
    // on every return, so it measures nesting and not the total number of steps.
    struct DepthGuard {
        explicit DepthGuard(int& depth) : depth_(depth) {
            if (depth_-- == 0) fail("pattern too complex");
        }
        ~DepthGuard() { ++depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        int& depth_;
    };

    // Tests one subject character against the item in [p, ep). At the end of the subject it fails,
    // which also ends the expansion loops.
    bool singleMatch(std::size_t s, std::size_t p, std::size_t ep) const {
        if (s >= subject_.size()) return false;
        const unsigned char c = uc(subject_[s]);
        switch (pattern_[p]) {
            case '.':
                return true;
            case kEscape:
                return matchClass(c, pattern_[p + 1]);
            case '[':
                // Cuts off both brackets: for "[a-z]" at p = 0, ep is 5 and the three characters
                // "a-z" remain.
                return matchSet(c, pattern_.substr(p + 1, ep - p - 2));
            default:
                return uc(pattern_[p]) == c;
        }
    }

    // Matches the pattern from p against the subject from s and returns the end of the whole
    // match, or kNoMatch. Items that need a second choice hand the remaining pattern to a nested
    // call, so a success there is already the final answer and is returned unchanged.
    std::size_t doMatch(std::size_t s, std::size_t p) {
        DepthGuard guard(depth_);
        const std::size_t pn = pattern_.size();
        // Plain continuations loop here instead of recursing, so only branching items cost depth.
        while (true) {
            if (p == pn) return s;
            const char c = pattern_[p];
            if (c == '(') {
                // The start of a position capture is all it records, so matching goes on behind
                // both parentheses.
                if (p + 1 < pn && pattern_[p + 1] == ')') return startCapture(s, p + 2, kPosition);
                return startCapture(s, p + 1, kUnfinished);
            }
            if (c == ')') return endCapture(s, p + 1);
            if (c == '$' && p + 1 == pn) return s == subject_.size() ? s : kNoMatch;
            if (c == kEscape && p + 1 < pn) {
                const char d = pattern_[p + 1];
                if (d == 'b') {
                    s = matchBalance(s, p + 2);
                    if (s == kNoMatch) return kNoMatch;
                    p += 4;
                    continue;
                }
                if (d == 'f') {
                    p += 2;
                    const std::size_t ep = classEnd(pattern_, p);
                    const std::string_view set = pattern_.substr(p + 1, ep - p - 2);
                    // The frontier test treats both ends of the subject as '\0', so "%f[%a]" can
                    // succeed at the very start of "the". It consumes nothing: s stays as it is.
                    const unsigned char before = s == 0 ? '\0' : uc(subject_[s - 1]);
                    const unsigned char here = s < subject_.size() ? uc(subject_[s]) : '\0';
                    if (matchSet(before, set) || !matchSet(here, set)) return kNoMatch;
                    p = ep;
                    continue;
                }
                if (isDigit(uc(d))) {
                    s = matchBackReference(s, d - '1');
                    if (s == kNoMatch) return kNoMatch;
                    p += 2;
                    continue;
                }
            }
            const std::size_t ep = classEnd(pattern_, p);
            const char q = ep < pn ? pattern_[ep] : '\0';
            if (!singleMatch(s, p, ep)) {
                // These three quantifiers accept zero repetitions, so the item is skipped and
                // matching goes on behind the quantifier. '+' and a bare item fail instead.
                if (q == '*' || q == '?' || q == '-') {
                    p = ep + 1;
                    continue;
                }
                return kNoMatch;
            }
            switch (q) {
                case '?': {
                    // Tries with the character taken first; if the rest then fails, the loop goes
                    // on from the same s without it.
                    const std::size_t r = doMatch(s + 1, ep + 1);
                    if (r != kNoMatch) return r;
                    p = ep + 1;
                    continue;
                }
                case '+':
                    // The first repetition has just been matched, so what remains of '+' is a '*'
                    // starting one character later.
                    return maxExpand(s + 1, p, ep);
                case '*':
                    return maxExpand(s, p, ep);
                case '-':
                    return minExpand(s, p, ep);
                default:
                    ++s;
                    p = ep;
                    continue;
            }
        }
    }

    // Takes the longest run, then tries the rest of the pattern behind it. For "a*ab" on "aaab"
    // the run is 3; "ab" fails at index 3, then one 'a' is given back and it matches from 2 to 4.
    std::size_t maxExpand(std::size_t s, std::size_t p, std::size_t ep) {
        std::size_t count = 0;
        while (singleMatch(s + count, p, ep)) ++count;
        // Greedy: give back one character at a time until the rest matches.
        while (true) {
            const std::size_t r = doMatch(s + count, ep + 1);
            if (r != kNoMatch) return r;
            if (count == 0) return kNoMatch;
            --count;
        }
    }

    // Tries the rest of the pattern first and takes one more character only when that fails. For
    // "<.->" on "<a><b>" the rest fails at 'a', then matches the first '>' and ends at 3.
    std::size_t minExpand(std::size_t s, std::size_t p, std::size_t ep) {
        while (true) {
            const std::size_t r = doMatch(s, ep + 1);
            if (r != kNoMatch) return r;
            if (!singleMatch(s, p, ep)) return kNoMatch;
            ++s;
        }
    }

    // Opens the next slot and matches everything after the parenthesis in a nested call, so that a
    // failure comes back here to be undone.
    std::size_t startCapture(std::size_t s, std::size_t p, long what) {
        slots_[level_] = Slot{s, what};
        ++level_;
        const std::size_t r = doMatch(s, p);
        // Gives the slot back on failure; otherwise a retry by an earlier item would put its
        // captures one number too high.
        if (r == kNoMatch) --level_;
        return r;
    }

    std::size_t endCapture(std::size_t s, std::size_t p) {
        // Searches back for the innermost capture still open. Closed and position captures are
        // passed over, and analyse has made sure that an open one exists.
        int open = level_ - 1;
        while (slots_[open].length != kUnfinished) --open;
        slots_[open].length = static_cast<long>(s - slots_[open].start);
        const std::size_t r = doMatch(s, p);
        // Opens the capture again, so that an earlier item that gives back or takes another
        // character can close it at a different place.
        if (r == kNoMatch) slots_[open].length = kUnfinished;
        return r;
    }

    // Returns the index behind the closing delimiter that balances the first: "%b()" on "(a(b)c)d"
    // gives 7. If the subject ends before the count reaches zero, there is no match.
    std::size_t matchBalance(std::size_t s, std::size_t p) const {
        if (s >= subject_.size() || subject_[s] != pattern_[p]) return kNoMatch;
        const char open = pattern_[p];
        const char close = pattern_[p + 1];
        int depth = 1;
        while (++s < subject_.size()) {
            // Close is checked first so that equal delimiters pair up with the next occurrence.
            if (subject_[s] == close) {
                if (--depth == 0) return s + 1;
            } else if (subject_[s] == open) {
                ++depth;
            }
        }
        return kNoMatch;
    }

    // A position capture has no text, so a reference to it never matches.
    std::size_t matchBackReference(std::size_t s, int index) const {
        const Slot& slot = slots_[index];
        if (slot.length < 0) return kNoMatch;
        const auto length = static_cast<std::size_t>(slot.length);
        // s is at most the subject size, so the subtraction cannot wrap, and a capture longer than
        // the remaining text fails here.
        if (subject_.size() - s < length) return kNoMatch;
        if (subject_.compare(s, length, subject_.substr(slot.start, length)) != 0) return kNoMatch;
        return s + length;
    }

    std::string_view subject_;
    std::string_view pattern_;
    std::array<Slot, kMaxCaptures> slots_{};
    int level_ = 0;
    int depth_ = kMaxDepth;
};

// Turns a 1-based start, negative when counted from the end, into a 0-based index. With size 5, -2
// gives 3, while 0 and -9 both give 0. Size + 1 is accepted, so an empty match at the end can be
// found; beyond it there is no result.
std::optional<std::size_t> startIndex(long init, std::size_t size) {
    const auto length = static_cast<long>(size);
    if (init < 0) init = init < -length ? 1 : length + init + 1;
    if (init == 0) init = 1;
    if (init > length + 1) return std::nullopt;
    return static_cast<std::size_t>(init - 1);
}

// ')' counts so that a stray one is reported rather than searched for.
bool hasSpecials(std::string_view pat) { return pat.find_first_of("^$*+?.()[%-") != std::string_view::npos; }

struct Found {
    std::size_t start;
    std::size_t end;
};

// Tries each start from `from` on; the matcher keeps the captures of the match found.
std::optional<Found> search(Matcher& matcher, const Shape& shape, std::size_t from, std::size_t size) {
    // The end of the subject is included as a start, since a pattern such as "a*" can match the
    // empty text there.
    for (std::size_t s = from; s <= size; ++s) {
        const std::size_t e = matcher.matchAt(s, shape.body);
        if (e != kNoMatch) return Found{s, e};
        // The anchor ties the match to `from`, not to the start of the subject, so "^b" matches
        // "ab" when the search starts at the second character.
        if (shape.anchored) break;
    }
    return std::nullopt;
}

// Needs a replacement that passed checkReplacement: the character after '%' is then known to
// exist, and to be '%' or a digit with a capture behind it.
void appendReplacement(std::string& out, std::string_view replacement, const Matcher& matcher, std::string_view whole) {
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != kEscape) {
            out += c;
            continue;
        }
        const char d = replacement[++i];
        if (d == kEscape) {
            out += kEscape;
            continue;
        }
        const int index = d - '1';
        // "%0" is the whole match, and so is "%1" when the pattern has no captures.
        if (index < 0 || matcher.level() == 0) {
            out.append(whole);
            continue;
        }
        const Capture capture = matcher.capture(index);
        if (capture.isPosition) {
            out += std::to_string(capture.position);
        } else {
            out += capture.text;
        }
    }
}

// Checked before any matching so that a bad replacement fails even when nothing matches.
void checkReplacement(std::string_view replacement, int captures) {
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] != kEscape) continue;
        if (i + 1 >= replacement.size()) fail("invalid use of '%' in replacement string");
        const char d = replacement[++i];
        if (d == kEscape) continue;
        if (!isDigit(uc(d))) fail("invalid use of '%' in replacement string");
        const int index = d - '0';
        // A pattern without captures still offers "%1", which stands for the whole match.
        const int available = captures == 0 ? 1 : captures;
        if (index > available) failCaptureIndex(d);
    }
}

// The loop shared by both gsub forms. `append` adds the replacement for one match and may read the
// matcher's captures during that call. Text outside the matches is copied as it is.
template <class Append>
GsubResult substitute(std::string_view s, std::string_view pattern, long maxN, const Shape& shape, Append append) {
    Matcher matcher(s, pattern);
    GsubResult result;
    std::size_t src = 0;
    std::size_t lastMatch = kNoMatch;
    // A negative maxN means no limit, and 0 replaces nothing.
    while (maxN < 0 || result.count < maxN) {
        const std::size_t e = matcher.matchAt(src, shape.body);
        // An empty match where the last match ended is refused, or the loop would stay there. For
        // "x*" on "abc" with "-", the refusal copies one letter and moves on, giving "-a-b-c-" and
        // a count of 4.
        if (e != kNoMatch && e != lastMatch) {
            ++result.count;
            append(result.text, matcher, src, e);
            src = lastMatch = e;
        } else if (src < s.size()) {
            result.text += s[src++];
        } else {
            break;
        }
        if (shape.anchored) break;
    }
    // Adds whatever the loop did not reach because of the limit or the anchor; at the end of the
    // subject this is empty.
    result.text.append(s.substr(src));
    return result;
}

}  // namespace

std::optional<Match> find(std::string_view subject, std::string_view pattern, long init, bool plain) {
    const std::optional<std::size_t> from = startIndex(init, subject.size());
    if (!from) return std::nullopt;
    // A plain search reads the pattern as literal text, so it is not analysed and yields no
    // captures.
    if (plain || !hasSpecials(pattern)) {
        const std::size_t at = subject.find(pattern, *from);
        if (at == std::string_view::npos) return std::nullopt;
        // The exclusive 0-based end equals the inclusive 1-based end: "ll" in "hello" is found at
        // 2 and gives 3 and 4. An empty match ends one before its start.
        return Match{static_cast<long>(at) + 1, static_cast<long>(at + pattern.size()), {}};
    }
    const Shape shape = analyse(pattern);
    Matcher matcher(subject, pattern);
    const std::optional<Found> found = search(matcher, shape, *from, subject.size());
    if (!found) return std::nullopt;
    Match m{static_cast<long>(found->start) + 1, static_cast<long>(found->end), {}};
    // Unlike match(), a pattern without captures leaves this list empty; the positions already
    // tell the whole match.
    for (int i = 0; i < matcher.level(); ++i) m.captures.push_back(matcher.capture(i));
    return m;
}

std::optional<Captures> match(std::string_view subject, std::string_view pattern, long init) {
    const std::optional<std::size_t> from = startIndex(init, subject.size());
    if (!from) return std::nullopt;
    const Shape shape = analyse(pattern);
    Matcher matcher(subject, pattern);
    const std::optional<Found> found = search(matcher, shape, *from, subject.size());
    if (!found) return std::nullopt;
    return matcher.captures(found->start, found->end);
}

// Keeps its own copies of both texts, as the iteration continues over later calls. A malformed
// pattern throws here and not at the first step.
GMatch::GMatch(std::string subject, std::string pattern)
    : subject_(std::move(subject)), pattern_(std::move(pattern)), lastMatch_(kNoMatch) {
    // An anchor would end the iteration at once, so the runtime takes a leading '^' as the character itself.
    analyse(pattern_, false);
}

std::optional<Captures> GMatch::next() {
    if (done_) return std::nullopt;
    Matcher matcher(subject_, pattern_);
    while (position_ <= subject_.size()) {
        // Starts at pattern index 0, in agreement with the constructor's analysis, which did not
        // treat '^' as an anchor.
        const std::size_t e = matcher.matchAt(position_, 0);
        if (e != kNoMatch && e != lastMatch_) {
            Captures result = matcher.captures(position_, e);
            // Remembering the end stops an empty match from being returned there next: "%a*" on
            // "ab c" gives "ab" and "c", with no empty text between them.
            position_ = lastMatch_ = e;
            return result;
        }
        ++position_;
    }
    done_ = true;
    return std::nullopt;
}

GsubResult gsub(std::string_view s, std::string_view pattern, std::string_view replacement, long maxN) {
    const Shape shape = analyse(pattern);
    checkReplacement(replacement, shape.captures);
    return substitute(s, pattern, maxN, shape,
                      [&](std::string& out, const Matcher& matcher, std::size_t start, std::size_t end) {
                          appendReplacement(out, replacement, matcher, s.substr(start, end - start));
                      });
}

GsubResult gsub(std::string_view s, std::string_view pattern,
                const std::function<std::optional<std::string>(const Captures&)>& fn, long maxN) {
    const Shape shape = analyse(pattern);
    return substitute(s, pattern, maxN, shape,
                      [&](std::string& out, const Matcher& matcher, std::size_t start, std::size_t end) {
                          // The function receives the whole match when the pattern has no
                          // captures. An empty result keeps the original text, yet the match still
                          // counts towards the total and maxN.
                          const std::optional<std::string> value = fn(matcher.captures(start, end));
                          if (value) {
                              out += *value;
                          } else {
                              out.append(s.substr(start, end - start));
                          }
                      });
}

// Tests one character against a set given without its brackets, for callers that have no full
// pattern. As analyse has not seen this text, it is checked here before matchSet reads it.
bool setMatches(std::string_view setInside, unsigned char c) {
    std::size_t i = !setInside.empty() && setInside[0] == '^' ? 1 : 0;
    // An empty set, or just '^', is malformed: inside a pattern, the closing bracket would be
    // taken as its first member.
    if (i >= setInside.size()) fail("malformed pattern (missing ']')");
    for (; i < setInside.size(); ++i) {
        // Skips the escaped character. A '%' at the end has nothing to escape but the closing
        // bracket, so the set would stay open.
        if (setInside[i] == kEscape && ++i >= setInside.size()) fail("malformed pattern (missing ']')");
    }
    return matchSet(c, setInside);
}

}  // namespace runtime::pattern
