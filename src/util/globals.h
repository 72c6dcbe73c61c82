#pragma once

#include <string>

#include "util/globalsBase.h"

namespace orvo {

// Develop-build forms (silent, or the empty text, in other builds).
void dPrintTable(const Value& t, const Value& indent = {});
void dPrintTableWithFormatting(const Value& t);
std::string table_to_string(const Value& v);

// The module body of "globals": binds Alerts and PlatformAppData, loads "globalsBase", fixes the develop
// flag and puts the host-dependent log forms in force.
Value loadGlobals(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
