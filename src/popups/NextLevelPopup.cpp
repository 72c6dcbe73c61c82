/*
 * Puts three values from the opener on their labels and lets either button close the popup. The
 * bonus and the experience are centred as well, each after its number is set, so that the centring
 * works on the final text.
 */
#include "popups/NextLevelPopup.h"

#include "popups/popupFields.h"

namespace orvo::popups {

void NextLevelPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    // The values go to the host as the opener gave them.
    showNumber(scene_, "amount", initParamsTable_->get("nextLevelBonus"), false);
    popupUtils::centerTextOnPopUp(scene_, "amount");
    showNumber(scene_, "xpToNextLevel", initParamsTable_->get("xpToNextLevel"), false);
    popupUtils::centerTextOnPopUp(scene_, "xpToNextLevel");
    showNumber(scene_, "nextLevel", initParamsTable_->get("nextLevel"), false);
    // One handler serves both buttons, so neither press is told apart from the other.
    auto close = runtime::Function::method<&NextLevelPopup::onClose, NextLevelPopup>("NextLevelPopup.onClose");
    wire("ok", close);
    wire("xBtn", close);
}

Value NextLevelPopup::onClose(runtime::Args) {
    closePath();
    return {};
}

}  // namespace orvo::popups
