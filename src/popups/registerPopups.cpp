#include "popups/registerPopups.h"

#include "popupUtils.h"
#include "popups/FBInviteCollectPopup.h"
#include "popups/GenericPopup.h"
#include "popups/InviteCollectPopup.h"
#include "popups/LPEntrancePopup.h"
#include "popups/LPReachedMaxPopup.h"
#include "popups/LoyaltyPopup.h"
#include "popups/NewLevelUpPopup.h"
#include "popups/NextLevelPopup.h"
#include "popups/PopupBase.h"

namespace orvo {

void registerPopups(runtime::ModuleCatalog& catalog) {
    catalog.add("popupUtils", popupUtils::loadPopupUtils);
    catalog.add("popups/GenericPopup", popups::loadPopupScript<popups::GenericPopup>);
    catalog.add("popups/FBInviteCollectPopup", popups::loadPopupScript<popups::FBInviteCollectPopup>);
    catalog.add("popups/InviteCollectPopup", popups::loadPopupScript<popups::InviteCollectPopup>);
    catalog.add("popups/NewLevelUpPopup", popups::loadPopupScript<popups::NewLevelUpPopup>);
    catalog.add("popups/NextLevelPopup", popups::loadPopupScript<popups::NextLevelPopup>);
    catalog.add("popups/LoyaltyPopup", popups::loadPopupScript<popups::LoyaltyPopup>);
    catalog.add("popups/LPEntrancePopup", popups::loadPopupScript<popups::LPEntrancePopup>);
    catalog.add("popups/LPReachedMaxPopup", popups::loadPopupScript<popups::LPReachedMaxPopup>);
}

}  // namespace orvo
