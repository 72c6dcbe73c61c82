#pragma once

#include <string>
#include <vector>

#include "popups/PopupBase.h"

namespace orvo::popups {

// The reward for friends who joined from the player's invites: how many, the reward, and up to as many of their
// pictures as the scene has room for, placed in the order their downloads completed.
class FBInviteCollectPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"DownloadManager", "GrantCollector"};
    static constexpr bool kUsesPopupUtils = true;
    static constexpr const char* kTopic = "FBInviteCollectPopup";
    std::string_view className() const override { return "FBInviteCollectPopup"; }
    void init(const TableRef& params) override;

private:
    struct Picture {
        std::string fullPath;
        Value name;
    };
    Value onCollect(runtime::Args);
    Value onDownloaded(runtime::Args args);
    // The groups of picture markers the scene offers: "m_player" + n + "_1" for n = 1, 2, ... up to the first gap.
    size_t pictureGroups() const;
    void requestPictures();
    Value nameFor(const Value& url) const;
    void showPictures();

    Value chequeId_;  // text, or nothing when not given
    TableRef friends_;
    size_t toShow_ = 0;
    size_t downloaded_ = 0;
    std::vector<Picture> pictures_;
    bool picturesShown_ = false;
};

// "FOR n PLAYER(S) JOINING FROM YOUR INVITES!"; a count that is no number counts as 0.
std::string invitesText(const Value& numOfInvites);

}  // namespace orvo::popups
