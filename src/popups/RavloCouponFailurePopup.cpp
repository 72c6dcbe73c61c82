#include "popups/RavloCouponFailurePopup.h"

namespace orvo::popups {

void RavloCouponFailurePopup::init(const TableRef& params) {
    PopupBase::init(params);
    wire("okBtn", runtime::Function::method<&RavloCouponFailurePopup::onClose, RavloCouponFailurePopup>(
                      "RavloCouponFailurePopup.onClose"));
}

Value RavloCouponFailurePopup::onClose(runtime::Args) {
    closePath();
    return {};
}

}  // namespace orvo::popups
