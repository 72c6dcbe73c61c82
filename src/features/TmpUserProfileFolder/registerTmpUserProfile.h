#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The profile bubble's package: its entry module TmpUserProfileFile.
void registerTmpUserProfile(runtime::ModuleCatalog& catalog);

}  // namespace orvo
