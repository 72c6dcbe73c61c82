#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers the framework's and the utilities' compiled modules under their paths in the layout.
void registerFramework(runtime::ModuleCatalog& catalog);

}  // namespace orvo
