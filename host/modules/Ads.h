/*
 * Declares two host modules whose public methods are thin wrappers: each hands journalled its own
 * name, a pointer to the matching protected do-method and the arguments. A host supplies the
 * behaviour by overriding the do-methods, while callers use the public side.
 */
#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// Rewarded video ads, by placement.
class Ads : public HostModule {
public:
    static constexpr std::string_view kName = "Ads";
    explicit Ads(Journal& journal) : HostModule(kName, journal) {}

    bool isValidPlacement(const std::string& placement) {
        // The pointer names the base declaration, but a call through a pointer to a virtual method
        // still reaches the host's override.
        return journalled("isValidPlacement", &Ads::doIsValidPlacement, placement);
    }
    // {`rewardAmount`, `rewardName`}
    runtime::TableRef getRewardDescriptor(const std::string& placement) {
        return journalled("getRewardDescriptor", &Ads::doGetRewardDescriptor, placement);
    }
    bool isVideoAvailable(const std::string& placement) {
        return journalled("isVideoAvailable", &Ads::doIsVideoAvailable, placement);
    }
    void showRewardedVideo(const std::string& placement) {
        journalled("showRewardedVideo", &Ads::doShowRewardedVideo, placement);
    }

protected:
    // Pure virtual, so a host class must implement all four before it can be created.
    virtual bool doIsValidPlacement(const std::string& placement) = 0;
    virtual runtime::TableRef doGetRewardDescriptor(const std::string& placement) = 0;
    virtual bool doIsVideoAvailable(const std::string& placement) = 0;
    virtual void doShowRewardedVideo(const std::string& placement) = 0;
};

// Developer access to the ads.
class AdsDebug : public HostModule {
public:
    static constexpr std::string_view kName = "AdsDebug";
    explicit AdsDebug(Journal& journal) : HostModule(kName, journal) {}

    void forceUnlockAds() { journalled("forceUnlockAds", &AdsDebug::doForceUnlockAds); }

protected:
    virtual void doForceUnlockAds() = 0;
};

}  // namespace host
