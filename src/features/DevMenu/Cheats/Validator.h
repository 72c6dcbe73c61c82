#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu::Validator {

// Normalises a cheat record in place (defaults, display texts, the server form, the tournaments reset) and gives
// it back. Raises a ScriptError for a record it cannot normalise: one without a text caption, one whose folder
// path, subtitle or description is no text, a server record without query parameters in either form.
runtime::TableRef validateCheat(const runtime::TableRef& cheat);

// The module body of "Cheats/Validator".
runtime::Value loadValidator(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::Validator
