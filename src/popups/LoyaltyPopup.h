#pragma once

#include <optional>
#include <string>

#include "popups/PopupBase.h"

namespace orvo::popups {

// What the loyalty popup's look depends on.
struct LoyaltyLookInputs {
    Value shouldShowRewards;  // only the value false counts
    bool isDailyCapReached = false;
    bool lpEnabled = false;
    bool accumulatorEnabled = false;   // "enableLpAccumulator"
    bool sceneHasAccumulator = false;  // "bg" has "rewardsAccumulatorState"
    bool rewardsEnabled = false;       // as rewardsEnabledFor says
    bool rewardsClosedOnAndroid = false;
    bool android = false;  // the platform type is "GooglePlay"
};
// The state of "bg" the first rule that applies chooses, or nothing: "bg" keeps the scene's.
std::optional<std::string> chooseLoyaltyState(const LoyaltyLookInputs& in);
// Rewards are on for a player signed in through Firebase only when "rewardsEnabledApple" says so too.
bool rewardsEnabledFor(bool rewardsEnabled, bool rewardsEnabledApple, bool firebase);

// The loyalty points and rewards popup: one of six looks of "bg", and in the rewards looks a button to the
// rewards store.
class LoyaltyPopup : public PopupBase {
public:
    static constexpr const char* kModules[] = {"AppConfig",     "PlatformAppData", "Users",
                                               "PortalManager", "RewardsStore",    "Analytics"};
    std::string_view className() const override { return "LoyaltyPopup"; }
    void init(const TableRef& params) override;

private:
    Value onRewards(runtime::Args);
    Value onClose(runtime::Args);
    void reportView(const std::optional<std::string>& state) const;

    bool rewardsEnabled_ = false;
};

}  // namespace orvo::popups
