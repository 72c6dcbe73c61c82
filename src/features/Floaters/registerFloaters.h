#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers the floaters package's entry class under its path in the layout.
void registerFloaters(runtime::ModuleCatalog& catalog);

}  // namespace orvo
