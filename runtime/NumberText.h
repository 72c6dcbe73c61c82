#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/Text.h"

namespace runtime {

// The runtime's number form: the shortest decimal text that reads back as the same number, without a decimal
// point for a whole value and never "-0" (10, 1.5, 999.9, -1, 1000000). Very large or small magnitudes use an
// exponent (1e+21, 1e-7); the non-finite values read "inf", "-inf" and "nan".
std::string numberText(double n);

// The runtime's text-to-number rules: surrounding whitespace allowed, an optional sign, decimal with optional
// fraction and exponent, or hexadecimal ("0x1F", with optional fraction and binary exponent "p"). Anything
// else, trailing junk or an empty text included, gives nothing. "inf" and "nan" are not numbers.
std::optional<double> parseNumber(std::string_view text);

// Floor division and modulo of the runtime (the result of % takes the sign of the divisor).
double floorDiv(double a, double b);
double floorMod(double a, double b);

}  // namespace runtime
