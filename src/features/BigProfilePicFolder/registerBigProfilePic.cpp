/*
 * Adds the BigProfilePic class to the module catalog under the path by which it is loaded.
 */
#include "features/BigProfilePicFolder/registerBigProfilePic.h"

#include "features/BigProfilePicFolder/BigProfilePic.h"

namespace orvo {

void registerBigProfilePic(runtime::ModuleCatalog& catalog) {
    catalog.addClass<BigProfilePic>("features/BigProfilePicFolder/BigProfilePic");
}

}  // namespace orvo
