#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The guide package: its entry (module "Stage"), its context and the avatar view.
void registerGuide(runtime::ModuleCatalog& catalog);

}  // namespace orvo
