/*
 * Makes one choice from isCollect and uses it for the holder's state, the button that closes and
 * the coin label, so the three stay in step.
 */
#include "popups/LikeUs.h"

namespace orvo::popups {

void LikeUs::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    // A nil value also gives the collect form.
    Value isCollect = initParamsTable_->get("isCollect");
    // The number 0 only: the text "0" is the collect form.
    bool invitation = isCollect.isNumber() && isCollect.asNumber() == 0;
    if (!scene_) return;
    if (auto holder = scene_->get("likeUsPopup")) holder->setState(invitation ? "likeUs" : "collect");
    wire(invitation ? "closeBtn" : "collectBtn", closer(Unwire::Entity));
    if (auto coins = scene_->get(invitation ? "coins" : "coinsCollect"))
        coins->setNumberWithParams(initParamsTable_->get("amount"));
}

}  // namespace orvo::popups
