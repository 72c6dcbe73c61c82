#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Announces a machine that is not out yet; it reports the player's choice and closes, opening nothing itself.
class SlotComingSoonPopup : public PopupBase {
public:
    std::string_view className() const override { return "SlotComingSoonPopup"; }
    void init(const TableRef& params) override;

private:
    Value onDismiss(runtime::Args args);
    Value onShowMe(runtime::Args args);
    TableRef brand() const;
};

}  // namespace orvo::popups
