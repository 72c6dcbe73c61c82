#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo::demo {

// The demo package's compiled modules, at the top of the demo folder.
void registerDemo(runtime::ModuleCatalog& catalog);

}  // namespace orvo::demo
