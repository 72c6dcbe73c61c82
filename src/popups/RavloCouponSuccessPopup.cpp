/*
 * Shows the reward amount and, on a click, collects the cheque before closing.
 */
#include "popups/RavloCouponSuccessPopup.h"

#include "popups/popupFields.h"

namespace orvo::popups {

void RavloCouponSuccessPopup::init(const TableRef& params) {
    PopupBase::init(params);
    // Without a scene or an amount entity the number is left out, and the popup still goes on.
    if (auto amount = scene_ ? scene_->get("itemAmount") : nullptr)
        amount->setNumberWithParams(initParamsTable_->get("rewardAmount"), true);
    wire("collectBtn", runtime::Function::method<&RavloCouponSuccessPopup::onCollect, RavloCouponSuccessPopup>(
                           "RavloCouponSuccessPopup.onCollect"));
}

Value RavloCouponSuccessPopup::onCollect(runtime::Args) {
    // Comes before `closePath` because `flyOut` takes its marker from the scene.
    collectCheque("RavloCouponSuccessPopup", initParamsTable_->get("rewardChequeId"), flyOut(), {}, "rewardChequeId");
    closePath();
    return {};
}

}  // namespace orvo::popups
