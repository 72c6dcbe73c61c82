#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Shows an invite error text; its one button closes it.
class InviteErrorPopup : public PopupBase {
public:
    std::string_view className() const override { return "InviteErrorPopup"; }
    void init(const TableRef& params) override;
};

}  // namespace orvo::popups
