#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Tells the player of a received invitation to play; both buttons only close it (the host starts the rest).
class ReceicedPlayInvitePopup : public PopupBase {
public:
    std::string_view className() const override { return "ReceicedPlayInvitePopup"; }
    void init(const TableRef& params) override;
};

}  // namespace orvo::popups
