#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// The scenario runner's modules and the timer and tween self-checks, under features/IntegrationTests.
void registerIntegrationTests(runtime::ModuleCatalog& catalog);

}  // namespace orvo
