#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo {

// The script the automation harness loads: `moduleInit` loads the library, the base class and the scenario by
// their module names and runs the scenario, giving "success" or raising its failure; `moduleRelease` only prints.
runtime::Value moduleInit(const runtime::TableRef& params);
void moduleRelease();

// The module body: puts moduleInit and moduleRelease in the state's globals.
runtime::Value loadIntegrationTestLauncher(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
