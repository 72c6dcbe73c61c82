#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// A preview of the next level: its bonus, the experience still needed and its number. It only closes.
class NextLevelPopup : public PopupBase {
public:
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "NextLevelPopup"; }
    void init(const TableRef& params) override;

private:
    Value onClose(runtime::Args);
};

}  // namespace orvo::popups
