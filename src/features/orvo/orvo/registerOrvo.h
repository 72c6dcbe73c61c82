#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers the lobby package's compiled modules (its two entries, context, commands and services) and the
// game-server service under their paths in the layout.
void registerOrvo(runtime::ModuleCatalog& catalog);

}  // namespace orvo
