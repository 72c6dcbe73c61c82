#pragma once

#include "runtime/ScriptState.h"

namespace orvo {

// Makes the utility modules ("globalsBase", "globals", "mytable", "mystring") loadable in a state.
void registerUtil(runtime::ScriptState& state);

}  // namespace orvo
