#pragma once

#include <optional>
#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

// Text, time and number-text helpers, called on the module without an instance.
namespace orvo::mystring {

// The text without leading and trailing space, tab, line feed, carriage return, vertical tab and form feed.
std::string trim(const std::string& text);

// The longest beginning of the text that ends with a match of the separator pattern (included; "[/\\]" when none
// is given), or nothing.
runtime::Value getPath(const std::string& text, const std::optional<std::string>& separator = std::nullopt);

// mm:ss, h:mm:ss, or with newFormat the hour and day forms ("10 hrs", "2 days 16 hrs", "1D ").
std::string formatTime(double duration, bool showHours = false, bool newFormat = false, bool upperCase = false);

// The local zone's standard offset from UTC in seconds (daylight-saving time not included), east positive.
double get_timezone();

// The epoch time of the local date and time captured by the pattern's six captures
// (year, month, day, hour, minute, second), or nothing.
runtime::Value getEpochByDate(const runtime::Value& dateText, const runtime::Value& pattern);

double convertEpochToLocal(double epoch);

// Whole days from now to the epoch time, cut toward zero, as decimal text.
std::string getTimeDiffFromNowInDaysByEpochUTC(double epoch);

// The URL with key=value appended after "?" or "&"; key and value are percent-encoded.
std::string addUrlParam(const std::string& url, const runtime::Value& key, const runtime::Value& value);

// The text with a first letter a-z made upper case; anything but a text alerts and gives nothing.
runtime::Value firstLetterToUpper(const runtime::Value& text);

// The text less count bytes at its start, or at its end with fromEnd.
runtime::Value trimString(const runtime::Value& text, const runtime::Value& count, bool fromEnd = false);

// The non-empty runs of the text between characters of the separator set (the inside of a pattern class; a space
// when none is given).
runtime::TableRef split(const std::string& text, const std::optional<std::string>& separators = std::nullopt);

// Below 10,000 the host's text of the whole part; above, the number scaled and suffixed (15.5K, 1.2M, 2B, 3T).
runtime::Value getShortNumberString(const runtime::Value& number, const runtime::Value& decimals = {});

// The module body of "mystring": binds StringUtils and gives the table of members.
runtime::Value loadMystring(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::mystring
