/*
 * Wires the close button and then puts the errorMessage param on the label; with a nil message the
 * label is left untouched.
 */
#include "popups/InviteErrorPopup.h"

namespace orvo::popups {

void InviteErrorPopup::init(const TableRef& params) {
    PopupBase::init(params);
    wire("closeBtn", closer());
    Value message = initParamsTable_->get("errorMessage");
    if (message.isNil() || !scene_) return;
    if (auto label = scene_->get("m_errorMessageLabel")) label->setStringWithParams(message, true);
}

}  // namespace orvo::popups
