/*
 * Adds the floaters' single entry, a path with its loader, to the catalogue.
 */
#include "features/Floaters/registerFloaters.h"

#include "features/Floaters/FloatersManager.h"

namespace orvo {

void registerFloaters(runtime::ModuleCatalog& catalog) {
    catalog.add("features/Floaters/FloatersManager", loadFloatersManager);
}

}  // namespace orvo
