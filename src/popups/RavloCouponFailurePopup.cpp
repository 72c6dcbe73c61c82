/*
 * Wires the one button to the base's close path and does nothing else.
 */
#include "popups/RavloCouponFailurePopup.h"

namespace orvo::popups {

void RavloCouponFailurePopup::init(const TableRef& params) {
    PopupBase::init(params);
    wire("okBtn", closer());
}

}  // namespace orvo::popups
