#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu::clientCheats {

// The client's own cheats, 59 records in their fixed order, each calling one host facility. Built once per
// package: every rebuild of the catalogue adds the same records again.
runtime::TableRef table();

// The module body of "config/clientCheats": the list.
runtime::Value loadClientCheats(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::clientCheats
