#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers the games menu package's entry class under its path in the layout.
void registerGamesMenu(runtime::ModuleCatalog& catalog);

}  // namespace orvo
