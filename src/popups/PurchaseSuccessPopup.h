#pragma once

#include <memory>

#include "popups/PopupBase.h"

namespace orvo::popups {

// After a completed coin purchase or a claimed free gift: the coins received, the loyalty widgets of the tier the
// player had before it, and on closing the purchase's finance report and the new balance for the host.
class PurchaseSuccessPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Events", "AppConfig", "Analytics", "Velmar"};
    static constexpr bool kUsesPopupUtils = true;

    std::string_view className() const override { return "PurchaseSuccessPopup"; }
    void init(const TableRef& params) override;
    void release() override;
    // The back key closes like the buttons; the key is not reported as taken.
    Value onBackPressed();

private:
    // The finance report's parameters, with the player's figures of now.
    TableRef financeParams() const;
    void showLoyaltyWidgets();
    void close();
    Value onClose(runtime::Args args);

    std::shared_ptr<host::Scene> widgetScene_;
    // Closing reports revenue and announces the balance: a second back press must not do it again.
    bool closing_ = false;
};

}  // namespace orvo::popups
