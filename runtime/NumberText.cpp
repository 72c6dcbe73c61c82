/*
 * Converts doubles to the runtime's text form and back, and supplies its floor division and
 * modulo. Writing takes the shortest round-trip digits and a decimal exponent from the standard
 * library, then lays them out itself. Reading strips space and sign first, then sends the rest to
 * a hand-written hexadecimal parser or to from_chars, with a separate check that tells overflow
 * from underflow.
 */
#include "runtime/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace runtime {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the text after "0x". Fraction digits join the same mantissa and each lowers the binary
// exponent by 4, so "1.8p1" gives mantissa 24 and exponent -4 + 1 = -3, which is 3.
std::optional<double> parseHex(std::string_view s) {
    double mantissa = 0;
    int exponent = 0;
    bool anyDigit = false;
    size_t i = 0;
    for (; i < s.size() && hexDigit(s[i]) >= 0; ++i) {
        mantissa = mantissa * 16 + hexDigit(s[i]);
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && hexDigit(s[i]) >= 0; ++i) {
            mantissa = mantissa * 16 + hexDigit(s[i]);
            exponent -= 4;
            anyDigit = true;
        }
    }
    // Rejects a bare "0x", and also "0x." or "0xp1", where no digit came before the exponent.
    if (!anyDigit) return std::nullopt;
    if (i < s.size() && (s[i] == 'p' || s[i] == 'P')) {
        ++i;
        int sign = 1;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
        if (i >= s.size()) return std::nullopt;
        long e = 0;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            // Further digits are read but no longer added, so a long exponent cannot overflow; e
            // stays below 1000000.
            if (e < 100000) e = e * 10 + (s[i] - '0');
        }
        exponent += static_cast<int>(sign * e);
    }
    if (i != s.size()) return std::nullopt;
    return std::ldexp(mantissa, exponent);
}

// For a decimal numeral out of the double range: true when it is too large, false when too small. The
// decimal exponent of its first significant digit tells, as the range is far from 10^0 on both sides.
bool overflows(std::string_view s) {
    size_t i = 0;
    long long lead = 0;  // the decimal exponent of the first significant digit
    bool significant = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (significant) {
            // Integer digits after the first significant one raise the exponent: "123" ends with
            // lead 2.
            ++lead;
        } else if (s[i] != '0') {
            significant = true;
        }
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            // Later fraction digits cannot move the leading one. Up to it, each place lowers the
            // exponent, so "0.001" ends with lead -3.
            if (significant) break;
            --lead;
            if (s[i] != '0') significant = true;
        }
    }
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // Clamped well beyond the double range, so no digit count overflows it.
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        if (negative) exponent = -exponent;
    }
    // For example, "250e307" gives 2 + 307 and is too large, while "0.001e-400" gives -3 - 400 and
    // is too small.
    return lead + exponent > 0;
}

}  // namespace

std::string numberText(double n) {
    if (std::isnan(n)) return "nan";
    if (std::isinf(n)) return n > 0 ? "inf" : "-inf";
    if (n == 0) return "0";  // also -0
    char buf[64];
    // Shortest round-trip digits, in scientific form, decide the layout below.
    auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    size_t start = negative ? 1 : 0;
    size_t ePos = sci.find('e');
    std::string digits;
    for (size_t i = start; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    // atoi takes the sign and drops the padding zero, so "e-07" becomes -7.
    int exp10 = std::atoi(sci.c_str() + ePos + 1);
    std::string out = negative ? "-" : "";
    // The bounds keep 1e20 and 0.000001 written out in full, while 1e21 and 1e-7 get an exponent.
    if (exp10 >= 21 || exp10 < -6) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exp10 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exp10));
    } else if (exp10 < 0) {
        // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the digit.
        out += "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
    } else if (static_cast<size_t>(exp10) + 1 >= digits.size()) {
        // The digits end at or before the units place, so zeros fill the gap and no point is
        // written: "1" with exponent 6 gives 1000000.
        out += digits + std::string(static_cast<size_t>(exp10) + 1 - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(exp10) + 1) + "." + digits.substr(static_cast<size_t>(exp10) + 1);
    }
    return out;
}

std::optional<double> parseNumber(std::string_view text) {
    std::string_view s = trimSpace(text);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        // The sign is removed before the prefix test so that "-0x10" reads as -16; it is applied
        // to the result at the end.
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::optional<double> result;
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        result = parseHex(s.substr(2));
    } else {
        // from_chars accepts "inf"/"nan" and a second sign would slip through; the runtime takes neither.
        if (!((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return std::nullopt;
        double v = 0;
        auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range) {
            // Overflow reads as infinity, underflow as zero, like strtod.
            v = overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (res.ec != std::errc()) {
            return std::nullopt;
        }
        // from_chars stops at the first character it cannot use, so this is what rejects "12abc"
        // and "1e".
        if (res.ptr != s.data() + s.size()) return std::nullopt;
        result = v;
    }
    if (!result) return std::nullopt;
    return negative ? -*result : *result;
}

double floorDiv(double a, double b) { return std::floor(a / b); }

// fmod takes the sign of the dividend, so a nonzero remainder whose sign differs from the
// divisor's is moved by one divisor: -7 % 3 goes from -1 to 2, and 7 % -3 from 1 to -2.
double floorMod(double a, double b) {
    double m = std::fmod(a, b);
    if (m != 0 && ((m < 0) != (b < 0))) m += b;
    return m;
}

}  // namespace runtime
