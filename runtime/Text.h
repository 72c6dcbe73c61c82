#pragma once

#include <string>
#include <string_view>

namespace runtime {

// The text without the runtime's whitespace (space, tab, line feed, carriage return, vertical tab, form feed)
// at either end.
std::string_view trimSpace(std::string_view text);

// Every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~) as "%XX", upper-case hexadecimal: safe in any
// part of a URL, so outside input cannot add parameters or change the path.
std::string percentEncode(std::string_view text);

// A number's text with a comma between each group of three digits of its whole part ("-1234567.5" reads
// "-1,234,567.5"); the sign, the fraction and an exponent pass unchanged, as does a text without digits.
std::string groupDigits(std::string_view numberText);

// ASCII letters only, whatever the locale: the bytes of other characters (UTF-8 included) pass unchanged.
char toUpper(char c);
char toLower(char c);
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);

}  // namespace runtime
