#pragma once

#include "runtime/ModuleCatalog.h"

namespace orvo {

// Registers every compiled module of the app under its path in the layout: the framework and utilities, the
// on-device searcher, the packages' classes and the shared client utilities. The host mounts this catalog in the
// package states.
void registerApp(runtime::ModuleCatalog& catalog);

}  // namespace orvo
