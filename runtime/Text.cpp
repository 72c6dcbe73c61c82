/*
 * Stateless text helpers that work byte by byte on ASCII rules and leave their input untouched.
 */
#include "runtime/Text.h"

namespace runtime {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(static_cast<char>(c)) || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    // Text of whitespace alone gives an empty view. The result points into the caller's text and
    // must not outlive it.
    return text.substr(b, e - b);
}

std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Taken as unsigned, since a negative char would index outside hex. The two UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string groupDigits(std::string_view numberText) {
    size_t start = numberText.find_first_of("0123456789");
    if (start == std::string_view::npos) return std::string(numberText);
    size_t end = start;
    while (end < numberText.size() && isDigit(numberText[end])) ++end;
    std::string out(numberText.substr(0, start));
    for (size_t i = start; i < end; ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one with 6
        // left and one with 3 left. The test on start prevents a leading comma in "123".
        if (i > start && (end - i) % 3 == 0) out += ',';
        out += numberText[i];
    }
    // Only the first run of digits is grouped; the rest is copied as it is.
    out += numberText.substr(end);
    return out;
}

char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toUpper(c);
    return out;
}

std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toLower(c);
    return out;
}

}  // namespace runtime
