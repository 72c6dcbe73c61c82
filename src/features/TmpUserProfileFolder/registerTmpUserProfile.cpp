/*
 * Puts the profile bubble's class in the module catalog under its script module path.
 */
#include "features/TmpUserProfileFolder/registerTmpUserProfile.h"

#include "features/TmpUserProfileFolder/TmpUserProfile.h"

namespace orvo {

void registerTmpUserProfile(runtime::ModuleCatalog& catalog) {
    catalog.addClass<TmpUserProfile>("features/TmpUserProfileFolder/TmpUserProfileFile");
}

}  // namespace orvo
