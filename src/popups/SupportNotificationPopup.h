#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// A support notification: its main button opens the host's support screen.
class SupportNotificationPopup : public PopupBase {
public:
    std::string_view className() const override { return "SupportNotificationPopup"; }
    void init(const TableRef& params) override;

private:
    Value onSupport(runtime::Args args);
};

}  // namespace orvo::popups
