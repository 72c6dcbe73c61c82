#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The big-picture prefetcher's package: its entry module BigProfilePic.
void registerBigProfilePic(runtime::ModuleCatalog& catalog);

}  // namespace orvo
