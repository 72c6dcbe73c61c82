#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers the developer menu's modules under its folder, by the package-relative paths its modules load.
void registerDevMenu(runtime::ModuleCatalog& catalog);

}  // namespace orvo
