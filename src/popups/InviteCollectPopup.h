#pragma once

#include "popups/PopupBase.h"

namespace orvo::popups {

// The reward for a referral: the reward and the referring player's picture (downloaded, or the app's default by
// gender) with the first name. Both buttons collect.
class InviteCollectPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"SAS", "VindelFileUtils", "GrantCollector"};
    static constexpr bool kUsesPopupUtils = true;
    std::string_view className() const override { return "InviteCollectPopup"; }
    void init(const TableRef& params) override;

private:
    Value onCollect(runtime::Args);
    Value onDownloaded(runtime::Args args);
    void showDefaultPic();
    void showPicture(const std::string& file);

    Value chequeId_;
};

}  // namespace orvo::popups
