#include "popups/registerPopups.h"

#include "popupUtils.h"
#include "popups/PopupBase.h"

namespace orvo {

void registerPopups(runtime::ModuleCatalog& catalog) {
    catalog.add("popupUtils", popupUtils::loadPopupUtils);
}

}  // namespace orvo
