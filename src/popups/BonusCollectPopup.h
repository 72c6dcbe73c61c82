#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The general cheque popup: the amount, a look named after the cheque's type, any further texts from its fields
// and its asset data, link buttons and the player's picture. Every button collects the cheque and closes.
class BonusCollectPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Analytics", "AppConfig", "GrantCollector", "ScriptUtils"};
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "BonusCollectPopup"; }
    void init(const TableRef& params) override;

    // Whether the coins fly: an amount above 0, or a compensation cheque with a compensation amount above 0.
    static bool showsDobbers(const Value& amount, const Value& chequeType, const Value& compensationAmount);

protected:
    void onLinkClicked(const Value& buttonId) override;

private:
    void showAmount();
    // Each field given (not false) that the scene shows as FIELD_num or FIELD_str goes into the view report.
    void fillFields(const TableRef& viewParams);
    void showPicture();
    Value onCollect(runtime::Args);
    void collect();

    Value chequeId_;
    Value chequeType_;
    bool shouldShowDobbers_ = false;
};

}  // namespace orvo::popups
