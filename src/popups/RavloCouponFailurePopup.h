#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// A partner coupon that failed: it only closes.
class RavloCouponFailurePopup : public PopupBase {
public:
    std::string_view className() const override { return "RavloCouponFailurePopup"; }
    void init(const TableRef& params) override;
};

}  // namespace orvo::popups
