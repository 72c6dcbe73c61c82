#include "popups/registerPopups.h"

#include "popupUtils.h"
#include "popups/GenericPopup.h"
#include "popups/PopupBase.h"

namespace orvo {

void registerPopups(runtime::ModuleCatalog& catalog) {
    catalog.add("popupUtils", popupUtils::loadPopupUtils);
    catalog.add("popups/GenericPopup", popups::loadPopupScript<popups::GenericPopup>);
}

}  // namespace orvo
