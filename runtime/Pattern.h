#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The script runtime's text patterns: `%` escapes, sets, captures, %b and %f. Not regex.
// Malformed patterns throw runtime::ScriptError as soon as they are used, whatever the subject.
namespace runtime::pattern {

struct Capture {
    bool isPosition = false;
    std::string text;
    long position = 0;  // 1-based, only for position captures `()`
};
using Captures = std::vector<Capture>;

// start/end are 1-based and inclusive; an empty match has end == start - 1.
struct Match {
    long start = 0;
    long end = 0;
    Captures captures;
};

// init counts from 1; negative values count from the end (-1 is the last byte) and anything below 1 becomes 1.
// An init beyond length + 1 never matches. plain searches for the pattern text as is.
std::optional<Match> find(std::string_view subject, std::string_view pattern, long init = 1, bool plain = false);

// The captures, or the whole match as one capture when the pattern has none.
std::optional<Captures> match(std::string_view subject, std::string_view pattern, long init = 1);

// Iterates over the matches in a subject. An empty match is not accepted where the previous match ended, so
// the iteration always moves on. A leading '^' is no anchor here: it matches the character '^'.
class GMatch {
public:
    GMatch(std::string subject, std::string pattern);

    // Same shape as match(); nothing once the subject is used up.
    std::optional<Captures> next();

private:
    std::string subject_;
    std::string pattern_;
    std::size_t position_ = 0;
    std::size_t lastMatch_;
    bool done_ = false;
};

struct GsubResult {
    std::string text;
    long count = 0;
};

// Replacement text: %0 is the whole match, %1-%9 the captures (%1 is the whole match for a pattern without
// captures), %% a percent; position captures give their position in decimal. maxN < 0 means no limit.
GsubResult gsub(std::string_view s, std::string_view pattern, std::string_view replacement, long maxN = -1);

// fn gets what match() would give; nullopt keeps the matched text.
GsubResult gsub(std::string_view s, std::string_view pattern,
                const std::function<std::optional<std::string>(const Captures&)>& fn, long maxN = -1);

// True when byte c is in the set written as `[setInside]`, e.g. ",", "%s", "^a-z". The inside follows the
// rules of a set in a pattern, so an empty inside, a lone "^" or a trailing single '%' throws.
bool setMatches(std::string_view setInside, unsigned char c);

}  // namespace runtime::pattern
