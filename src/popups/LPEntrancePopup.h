#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The greeting once the player's loyalty points balance has been synced: the first name, upper case.
class LPEntrancePopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"Analytics"};
    std::string_view className() const override { return "LPEntrancePopup"; }
    void init(const TableRef& params) override;

private:
    Value onClose(runtime::Args);
};

}  // namespace orvo::popups
