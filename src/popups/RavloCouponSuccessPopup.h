#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// A redeemed partner coupon: the reward, collected as a cheque with the coin fly-out.
class RavloCouponSuccessPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"GrantCollector"};
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "RavloCouponSuccessPopup"; }
    void init(const TableRef& params) override;

private:
    Value onCollect(runtime::Args);
};

}  // namespace orvo::popups
