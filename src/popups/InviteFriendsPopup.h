#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// Invites friends through the native share sheet with an invite link fetched once from the server and kept in
// the app configuration as "inviteDeepLink".
class InviteFriendsPopup : public PopupBase {
public:
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "InviteFriendsPopup"; }
    void init(const TableRef& params) override;

private:
    Value onInvite(runtime::Args args);
    Value onLinkAnswer(runtime::Args args);
    Value onShareClosed(runtime::Args args);
    Value onInfo(runtime::Args args);
    void openShare();

    Value rewardAmount_;
    Value id_;
    Value sourceName_;
    // From an invite press until the share sheet has been asked for: further presses are ignored.
    bool openingNativeShareInProgress_ = false;
    std::string shareLink_;
};

}  // namespace orvo::popups
