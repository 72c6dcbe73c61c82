#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers the guide's how-to-play overlay under its path in the layout.
void registerGuideView(runtime::ModuleCatalog& catalog);

}  // namespace orvo
