#pragma once

#include <memory>

#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace orvo {

class LRUResourcesService;

// Prefetches big profile pictures into the download cache ahead of the profile bubble: the signed-in player's
// once the avatar is set, the active group's when a machine opens, a joining group member's, and any asked for
// by event. The cache is bounded by a saved least-recently-used list.
class BigProfilePic : public runtime::Object, public EntryDestroy {
public:
    static constexpr double kMaxSize = 200;
    static constexpr double kClearPercentage = 10;
    static constexpr const char* kLocalCacheKey = "BIG_PROFILE_LRU";
    static constexpr const char* kCacheTopic = "BIG_PROFILES";
    static constexpr const char* kCategory = "profilePic";

    std::string_view className() const override { return "BigProfilePic"; }
    void init(const runtime::TableRef& params) override;
    void destroy() override;

    void onAvatarSet(const runtime::Value& event);
    void onMachineOpened(const runtime::Value& event);
    void onUserProfileEvent(const runtime::Value& event);
    void onBigProfileDownloadPic(const runtime::Value& event);
    void downloadPic(const runtime::Value& userId);

    runtime::Value listenerId;
    runtime::Value myVindelId;  // nil until the first avatar-set event
    std::shared_ptr<LRUResourcesService> service;
};

}  // namespace orvo
