/*
 * Provides the text, time and number-text functions that loadMystring publishes as one script
 * table. The functions keep no state of their own; the one shared piece is the host's StringUtils,
 * which loadMystring binds and getShortNumberString later reaches through hostNumberString. The
 * time functions depend on the system clock or the local zone, so their results can differ between
 * machines and runs. Functions that take a Value check its type themselves and answer bad input
 * with nothing, or with an alert where a caller is expected to notice.
 */
#include "util/mystring.h"

#include <cmath>
#include <ctime>
#include <optional>
#include <utility>

#include "host/modules/StringUtils.h"
#include "runtime/Bind.h"
#include "runtime/NumberText.h"
#include "runtime/Pattern.h"
#include "runtime/Text.h"
#include "util/globalsBase.h"

namespace orvo::mystring {

using runtime::numberText;
using runtime::TableRef;
using runtime::Value;

namespace {

constexpr const char* kErrorTitle = "mystring error";

// Two-digit field: a value below 10 gets a leading "0"; a fraction stays visible.
std::string twoDigits(double v) { return (v < 10 ? "0" : "") + numberText(v); }

// A capture as a calendar field; nothing when it is not a number that fits.
std::optional<int> calendarField(const runtime::pattern::Capture& c) {
    // A position capture is already a number; a text capture has to parse as one, so a capture
    // such as "Mar" makes the whole date fail.
    double v;
    if (c.isPosition) {
        v = static_cast<double>(c.position);
    } else {
        auto n = runtime::parseNumber(c.text);
        if (!n) return std::nullopt;
        v = *n;
    }
    // The bound keeps the cast below inside the range of int, where an out-of-range cast would be
    // undefined, and leaves room for the later subtraction of 1900 from the year.
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return std::nullopt;
    return static_cast<int>(std::trunc(v));
}

// Looks up the StringUtils that loadMystring bound. Without a current state or that module, the
// plain number text is used, so short numbers still come out.
std::string hostNumberString(double whole) {
    if (auto* state = runtime::ScriptState::current()) {
        if (auto utils = state->bound<host::StringUtils>()) return utils->getNumberString(whole);
    }
    return numberText(whole);
}

}  // namespace

std::string trim(const std::string& text) { return std::string(runtime::trimSpace(text)); }

// The greedy ".*" runs to the last separator: "a/b/c.txt" gives "a/b/". The separator is pasted in
// as a pattern, so its special characters keep their meaning; the outer parentheses open first,
// which makes front() the whole prefix even if the separator has captures.
Value getPath(const std::string& text, const std::optional<std::string>& separator) {
    auto captures = runtime::pattern::match(text, "(.*" + separator.value_or("[/\\]") + ")");
    if (!captures || captures->empty()) return {};
    return Value(captures->front().text);
}

std::string formatTime(double duration, bool showHours, bool newFormat, bool upperCase) {
    using runtime::floorDiv;
    using runtime::floorMod;
    // Floor division keeps both fields within 0 to 59 for negative durations too: -30 gives
    // seconds 30, minutes 59 and hours -1, shown as "59:30". A duration of 3725 gives 1, 2 and 5,
    // shown as "1:02:05", or "01:02:05" with newFormat.
    double seconds = floorMod(duration, 60);
    double minutes = floorMod(floorDiv(duration, 60), 60);
    double hours = floorDiv(duration, 3600);
    std::string minSec = twoDigits(minutes) + ":" + twoDigits(seconds);

    // Anything below one hour, negative durations included, takes the minutes-and-seconds form.
    if (!(hours >= 1)) return (showHours ? "00:" : "") + minSec;
    if (!newFormat) return numberText(hours) + ":" + minSec;
    if (hours < 10) return "0" + numberText(hours) + ":" + minSec;

    const char* hourLabel = upperCase ? "H" : " hrs";
    if (hours < 24) return numberText(hours) + hourLabel;

    // From 24 hours on, minutes and seconds are dropped: 230400 is 64 hours, so 2 days and 16
    // hours remain. When no hours remain, the space after the day label stays in the result.
    double days = floorDiv(duration, 86400);
    double rest = floorMod(hours, 24);
    std::string out = numberText(days) + (upperCase ? "D" : " day");
    if (days > 1 && !upperCase) out += "s";
    out += " ";
    if (rest != 0) out += numberText(rest) + hourLabel;
    return out;
}

double get_timezone() {
    time_t now = time(nullptr);
    tm fields{};
    gmtime_r(&now, &fields);
    // The UTC fields read back as local standard time: the difference is the standard offset.
    fields.tm_isdst = 0;
    // In a zone two hours east, 12:00 UTC read back as 12:00 local is the instant 10:00 UTC, so
    // the difference is 7200.
    time_t asLocal = mktime(&fields);
    return difftime(now, asLocal);
}

Value getEpochByDate(const Value& dateText, const Value& pattern) {
    if (dateText.isNil() || pattern.isNil()) return {};
    if (!(dateText.isString() || dateText.isNumber()) || !(pattern.isString() || pattern.isNumber())) return {};
    auto captures = runtime::pattern::match(runtime::toText(dateText), runtime::toText(pattern));
    // Captures beyond the sixth are ignored; fewer than six cannot fill the date.
    if (!captures || captures->size() < 6) return {};
    int f[6];
    for (size_t i = 0; i < 6; ++i) {
        auto v = calendarField((*captures)[i]);
        if (!v) return {};
        f[i] = *v;
    }
    // tm counts years from 1900 and months from 0, so 2024 and 3 become 124 and 2. mktime carries
    // fields that overflow: January 32 becomes February 1.
    tm local{};
    local.tm_year = f[0] - 1900;
    local.tm_mon = f[1] - 1;
    local.tm_mday = f[2];
    local.tm_hour = f[3];
    local.tm_min = f[4];
    local.tm_sec = f[5];
    local.tm_isdst = -1;  // the system decides whether DST applies on that date
    time_t t = mktime(&local);
    if (t == static_cast<time_t>(-1)) return {};
    return Value(static_cast<double>(t));
}

// The result is a shifted number, not the same instant: read as UTC, it shows the local standard
// time.
double convertEpochToLocal(double epoch) { return epoch + get_timezone(); }

std::string getTimeDiffFromNowInDaysByEpochUTC(double epoch) {
    double days = (epoch - static_cast<double>(time(nullptr))) / 86400;
    return numberText(std::trunc(days));
}

std::string addUrlParam(const std::string& url, const Value& key, const Value& value) {
    std::string out = url;
    out += url.find('?') == std::string::npos ? '?' : '&';
    // Encoded so that outside input cannot smuggle in further parameters.
    out += runtime::percentEncode(runtime::toText(key)) + "=" + runtime::percentEncode(runtime::toText(value));
    return out;
}

// Works on the first byte. An empty text comes back unchanged, while a number is refused rather
// than converted.
Value firstLetterToUpper(const Value& text) {
    if (!text.isString()) {
        logAlert("mystring.firstLetterToUpper bad params. str = " + runtime::toText(text));
        return {};
    }
    std::string out = text.asString();
    if (!out.empty()) out[0] = runtime::toUpper(out[0]);
    return Value(out);
}

Value trimString(const Value& text, const Value& count, bool fromEnd) {
    if (text.isNil()) {
        logAlert("trimString str is nil", kErrorTitle);
        return {};
    }
    // Without a usable count the text comes back uncut, after the alert.
    auto n = runtime::toNumber(count);
    if (!n) {
        logAlert("trimString charsCount is nil", kErrorTitle);
        return text;
    }
    std::string s = runtime::toText(text);
    if (s.empty()) return text;
    // Negative, NaN and oversized counts are clamped to the text.
    double c = std::isnan(*n) ? 0 : std::trunc(*n);
    // The comparison is made in double before the cast, since casting a value too large for size_t
    // is undefined. For "hello" and 2 the result is "llo", or "hel" with fromEnd.
    size_t cut = c <= 0 ? 0 : c >= static_cast<double>(s.size()) ? s.size() : static_cast<size_t>(c);
    return Value(fromEnd ? s.substr(0, s.size() - cut) : s.substr(cut));
}

TableRef split(const std::string& text, const std::optional<std::string>& separatorSet) {
    auto out = runtime::Table::make();
    std::string separators = separatorSet.value_or(" ");
    // A malformed set fails whatever the text, as the pattern would.
    runtime::pattern::setMatches(separators, 0);
    auto isSep = [&](char c) { return runtime::pattern::setMatches(separators, static_cast<unsigned char>(c)); };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSep(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isSep(text[i])) ++i;
        // Separators at the end of the text leave start at its end, so no empty piece is added: "
        // a  b " gives "a" and "b".
        if (i > start) out->append(text.substr(start, i - start));
    }
    return out;
}

Value getShortNumberString(const Value& number, const Value& decimals) {
    auto parsed = runtime::toNumber(number);
    if (!parsed || std::isnan(*parsed)) return {};
    double n = *parsed;
    // Every negative number takes this branch too, so -50000 is not shortened.
    if (n < 10000) return Value(hostNumberString(std::trunc(n) + 0.0));  // + 0.0 turns -0 into 0

    double divisor = 1e3;
    const char* suffix = "K";
    if (n >= 1e12) {
        divisor = 1e12;
        suffix = "T";
    } else if (n >= 1e9) {
        divisor = 1e9;
        suffix = "B";
    } else if (n >= 1e6) {
        divisor = 1e6;
        suffix = "M";
    }
    double places = runtime::toNumber(decimals).value_or(1);
    double scale = std::pow(10, places);
    // Digits are cut, not rounded: with one place, 999999 becomes 999.999, then 9999 tenths, then
    // "999.9K". Rounding would show "1000K".
    double cut = std::trunc(n / divisor * scale) / scale;
    return Value(numberText(cut) + suffix);
}

// The binding is made here because hostNumberString looks for an existing one and does not create
// it.
Value loadMystring(runtime::ScriptState& state, const std::string&) {
    state.bind<host::StringUtils>();
    auto module = runtime::Table::make();
    using runtime::define;
    define(module, "trim", &trim);
    define(module, "getPath", &getPath);
    define(module, "formatTime", &formatTime);
    define(module, "get_timezone", &get_timezone);
    define(module, "getEpochByDate", &getEpochByDate);
    define(module, "convertEpochToLocal", &convertEpochToLocal);
    define(module, "getTimeDiffFromNowInDaysByEpochUTC", &getTimeDiffFromNowInDaysByEpochUTC);
    define(module, "addUrlParam", &addUrlParam);
    define(module, "firstLetterToUpper", &firstLetterToUpper);
    define(module, "trimString", &trimString);
    define(module, "split", &split);
    define(module, "getShortNumberString", &getShortNumberString);
    return Value(module);
}

}  // namespace orvo::mystring
