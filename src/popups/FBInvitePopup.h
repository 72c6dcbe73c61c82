#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Invites social-network friends through a game request, signing the player in first when needed.
class FBInvitePopup : public PopupBase {
public:
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "FBInvitePopup"; }
    void init(const TableRef& params) override;

private:
    Value onInvite(runtime::Args args);

    Value sourceName_;
    Value encryptedAmount_;
    std::string friendsFilter_;
};

}  // namespace orvo::popups
