/*
 * Puts the overlay's loader function in the catalog, separately from registerGuide's entries.
 */
#include "features/Guide/registerGuideView.h"

#include "features/Guide/GuideView.h"

namespace orvo {

void registerGuideView(runtime::ModuleCatalog& catalog) { catalog.add("features/Guide/GuideView", loadGuideView); }

}  // namespace orvo
