/*
 * Fills the module catalog with the popup scripts by pairing path strings with loader functions.
 * Apart from "popupUtils", which has a loader of its own, the entries use the loadPopupScript
 * template, instantiated for one popup class per line. Functions are handed over here, not
 * objects, so this code builds no popup itself. The template is instantiated with the popup
 * classes, which is why their headers are included above the function.
 */
#include "popups/registerPopups.h"

#include "popupUtils.h"
#include "popups/BonusCollectPopup.h"
#include "popups/BonusRaceSummary.h"
#include "popups/CDSPopup.h"
#include "popups/CDSRewardCoupon.h"
#include "popups/ChequeCollector.h"
#include "popups/FBInviteCollectPopup.h"
#include "popups/FBInvitePopup.h"
#include "popups/GenericPopup.h"
#include "popups/InnerGamePopup.h"
#include "popups/InternalAttPopup.h"
#include "popups/InviteCollectPopup.h"
#include "popups/InviteErrorPopup.h"
#include "popups/InviteFriendsPopup.h"
#include "popups/LPEntrancePopup.h"
#include "popups/LPReachedMaxPopup.h"
#include "popups/LikeUs.h"
#include "popups/LoyaltyPopup.h"
#include "popups/NewLevelUpPopup.h"
#include "popups/NextLevelPopup.h"
#include "popups/NotificationPermission.h"
#include "popups/PopupBase.h"
#include "popups/PurchaseSuccessPopup.h"
#include "popups/RateUs.h"
#include "popups/RavloCouponFailurePopup.h"
#include "popups/RavloCouponSuccessPopup.h"
#include "popups/ReceicedPlayInvitePopup.h"
#include "popups/SlotComingSoonPopup.h"
#include "popups/SupportNotificationPopup.h"
#include "popups/TosReAcceptPopup.h"

namespace orvo {

// The compiler checks the class in a line but not its path: a misspelled class fails to build,
// while a misspelled path compiles and registers the loader under the wrong name. A new popup
// needs its header among the includes and a line here.
void registerPopups(runtime::ModuleCatalog& catalog) {
    // Sits at the root, without the "popups/" prefix of the lines below, so it is registered under
    // the bare name.
    catalog.add("popupUtils", popupUtils::loadPopupUtils);
    catalog.add("popups/CDSPopup", popups::loadPopupScript<popups::CDSPopup>);
    catalog.add("popups/GenericPopup", popups::loadPopupScript<popups::GenericPopup>);
    catalog.add("popups/FBInviteCollectPopup", popups::loadPopupScript<popups::FBInviteCollectPopup>);
    catalog.add("popups/InviteCollectPopup", popups::loadPopupScript<popups::InviteCollectPopup>);
    catalog.add("popups/NewLevelUpPopup", popups::loadPopupScript<popups::NewLevelUpPopup>);
    catalog.add("popups/NextLevelPopup", popups::loadPopupScript<popups::NextLevelPopup>);
    catalog.add("popups/LoyaltyPopup", popups::loadPopupScript<popups::LoyaltyPopup>);
    catalog.add("popups/LPEntrancePopup", popups::loadPopupScript<popups::LPEntrancePopup>);
    catalog.add("popups/LPReachedMaxPopup", popups::loadPopupScript<popups::LPReachedMaxPopup>);
    catalog.add("popups/FBInvitePopup", popups::loadPopupScript<popups::FBInvitePopup>);
    catalog.add("popups/InternalAttPopup", popups::loadPopupScript<popups::InternalAttPopup>);
    catalog.add("popups/InviteErrorPopup", popups::loadPopupScript<popups::InviteErrorPopup>);
    catalog.add("popups/InviteFriendsPopup", popups::loadPopupScript<popups::InviteFriendsPopup>);
    catalog.add("popups/LikeUs", popups::loadPopupScript<popups::LikeUs>);
    catalog.add("popups/NotificationPermission", popups::loadPopupScript<popups::NotificationPermission>);
    catalog.add("popups/ReceicedPlayInvitePopup", popups::loadPopupScript<popups::ReceicedPlayInvitePopup>);
    catalog.add("popups/SupportNotificationPopup", popups::loadPopupScript<popups::SupportNotificationPopup>);
    catalog.add("popups/TosReAcceptPopup", popups::loadPopupScript<popups::TosReAcceptPopup>);
    catalog.add("popups/BonusCollectPopup", popups::loadPopupScript<popups::BonusCollectPopup>);
    catalog.add("popups/BonusRaceSummary", popups::loadPopupScript<popups::BonusRaceSummary>);
    catalog.add("popups/ChequeCollector", popups::loadPopupScript<popups::ChequeCollector>);
    catalog.add("popups/RavloCouponSuccessPopup", popups::loadPopupScript<popups::RavloCouponSuccessPopup>);
    catalog.add("popups/RavloCouponFailurePopup", popups::loadPopupScript<popups::RavloCouponFailurePopup>);
    catalog.add("popups/CDSRewardCoupon", popups::loadPopupScript<popups::CDSRewardCoupon>);
    catalog.add("popups/InnerGamePopup", popups::loadPopupScript<popups::InnerGamePopup>);
    catalog.add("popups/SlotComingSoonPopup", popups::loadPopupScript<popups::SlotComingSoonPopup>);
    catalog.add("popups/RateUs", popups::loadPopupScript<popups::RateUs>);
    // The one popup whose path differs from its class name: the script is "PurchaseSuccess", the
    // class PurchaseSuccessPopup. Code that derives a path from a class name would miss this
    // entry.
    catalog.add("popups/PurchaseSuccess", popups::loadPopupScript<popups::PurchaseSuccessPopup>);
}

}  // namespace orvo
