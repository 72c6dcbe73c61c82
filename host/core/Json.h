#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/Value.h"

namespace host {

// JSON text to a runtime value: objects become keyed tables, arrays lists (a null element leaves a hole), null
// nil, numbers numbers. Nothing for a text that is not one JSON value or nests deeper than kMaxJsonDepth; then
// `error`, when given, says why.
inline constexpr int kMaxJsonDepth = 256;
std::optional<runtime::Value> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace host
