#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// A coupon offered by the sales content: collecting it tells the sales content it was used. It reports its view
// once on screen and a click on every close.
class CDSRewardCoupon : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Analytics", "GrantCollector", "CDSHandler", "ServerTimeManager"};
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "CDSRewardCoupon"; }
    void init(const TableRef& params) override;

    // The report record: the sales-content fields without `ruleId`, and the coupon's own.
    static TableRef couponParams(const TableRef& init);

private:
    Value onPopupLoaded(runtime::Args args);
    Value onCollect(runtime::Args);
    Value onClose(runtime::Args);
    void close();

    std::string listenerId_;
    bool listening_ = false;
};

}  // namespace orvo::popups
