#pragma once

#include <string>
#include <string_view>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

namespace orvo::devmenu::utils {

// The display form of a name: the first character upper-cased, underscores as spaces, the character after a
// space upper-cased, and a space before a character that upper-casing leaves alone when it follows a lower-case
// letter ("deleteUser now" reads "Delete User Now", "level3" "Level 3"). Bytes, as the runtime reads texts.
std::string formatName(std::string_view name);
// A display text longer than 30 bytes as its first 30 and "...".
std::string clip(std::string_view text);
// The cheat id as analytics names it: every run of white space as one "_".
std::string analyticsContext(std::string_view id);
// One line per field of the record, for the log.
void printTable(const runtime::Value& t);

// The module body of "Utils/utils".
runtime::Value loadUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::utils
