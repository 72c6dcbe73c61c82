#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The popup scripts, each under "popups/" and its script name, and "popupUtils" beside them.
void registerPopups(runtime::ModuleCatalog& catalog);

}  // namespace orvo
