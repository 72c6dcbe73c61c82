/*
 * Adds the Stage loader and the two guide classes to a module catalog, under names that start with
 * features/Guide/.
 */
#include "features/Guide/registerGuide.h"

#include "features/Guide/GuideCode.h"
#include "features/Guide/GuideContext.h"

namespace orvo {

void registerGuide(runtime::ModuleCatalog& catalog) {
    const std::string root = "features/Guide/";
    catalog.add(root + "Stage", loadGuideStage);
    catalog.addClass<GuideContext>(root + "GuideContext");
    catalog.addClass<GuideCode>(root + "GuideCode");
}

}  // namespace orvo
