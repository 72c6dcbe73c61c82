/*
 * Decides how the loyalty popup looks and what its rewards button does. init gathers settings,
 * params and scene facts into LoyaltyLookInputs, and chooseLoyaltyState turns them into a state
 * name without asking the host for anything. That one result then drives "bg", the rewards button,
 * the milestone amount and the view report. rewardsEnabled_ must be set before the inputs are
 * filled, and it is kept because onRewards uses it at press time to choose between the store and
 * the idle look.
 */
#include "popups/LoyaltyPopup.h"

#include "util/hostModule.h"

#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/PortalManager.h"
#include "host/modules/RewardsStore.h"
#include "host/modules/Users.h"

namespace orvo::popups {

using runtime::Table;

// The order of the rules matters. shouldShowRewards being false gives "animateIdleState" even with
// lpEnabled off, and a usable accumulator wins over "noRealRewards" on Android.
std::optional<std::string> chooseLoyaltyState(const LoyaltyLookInputs& in) {
    if (in.shouldShowRewards == Value(false)) return "animateIdleState";
    if (!in.lpEnabled) return std::nullopt;
    // With the setting on but no such state in the scene, the choice falls through to the plain
    // looks below.
    if (in.accumulatorEnabled && in.sceneHasAccumulator)
        return in.isDailyCapReached ? "dailyCapReachedState" : "rewardsAccumulatorState";
    if (in.rewardsClosedOnAndroid && in.android) return "noRealRewards";
    return in.rewardsEnabled ? "rewardsState" : "lpState";
}

// The Apple setting matters only with Firebase: (true, false, false) gives true, while (true,
// false, true) gives false.
bool rewardsEnabledFor(bool rewardsEnabled, bool rewardsEnabledApple, bool firebase) {
    return rewardsEnabled && (!firebase || rewardsEnabledApple);
}

void LoyaltyPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    auto config = orvo::hostModule<host::AppConfig>("LoyaltyPopup");
    // Without the configuration module each setting reads as false.
    auto setting = [&](const char* key) { return config && config->getBoolean(key); };
    auto platform = orvo::hostModule<host::PlatformAppData>();
    auto users = orvo::hostModule<host::Users>();
    bool firebase = users && users->isLoggedInWithFirebase();
    rewardsEnabled_ = rewardsEnabledFor(setting("rewardsEnabled"), setting("rewardsEnabledApple"), firebase);

    auto bg = scene_ ? scene_->get("bg") : nullptr;
    LoyaltyLookInputs in;
    in.shouldShowRewards = initParamsTable_->get("shouldShowRewards");
    in.isDailyCapReached = initParamsTable_->get("isDailyCapReached") == Value(true);
    in.lpEnabled = setting("lpEnabled");
    in.accumulatorEnabled = setting("enableLpAccumulator");
    // Without "bg" this is false, so neither accumulator look can be chosen.
    in.sceneHasAccumulator = bg && bg->hasState("rewardsAccumulatorState");
    in.rewardsEnabled = rewardsEnabled_;
    in.rewardsClosedOnAndroid = setting("rewardsClosedOnAndroid");
    in.android = platform && platform->getPlatformType() == "GooglePlay";
    auto state = chooseLoyaltyState(in);

    if (state && bg) bg->setState(*state);
    // The rewards button follows the chosen look, whether or not the scene has "bg".
    if (state == "rewardsState" || state == "rewardsAccumulatorState" || state == "dailyCapReachedState") {
        // A disabled button is both hidden and left without a handler. In the other looks its
        // visibility is not touched here.
        bool shown = !setting("disableRewardsButton");
        if (auto button = scene_ ? scene_->get("rewardsBtn") : nullptr) button->visible(shown);
        if (shown)
            wire("rewardsBtn",
                 runtime::Function::method<&LoyaltyPopup::onRewards, LoyaltyPopup>("LoyaltyPopup.onRewards"));
    }
    // Only this look gets the next milestone; "dailyCapReachedState" leaves "amount" as it is.
    if (state == "rewardsAccumulatorState" && scene_)
        if (auto amount = scene_->get("amount"))
            amount->setNumberWithParams(initParamsTable_->get("nextMilestoneAmount"), false, 0, false);
    reportView(state);
    wire("xBtn", runtime::Function::method<&LoyaltyPopup::onClose, LoyaltyPopup>("LoyaltyPopup.onClose"));
}

void LoyaltyPopup::reportView(const std::optional<std::string>& state) const {
    auto analytics = orvo::hostModule<host::Analytics>("LoyaltyPopup");
    if (!analytics) return;
    auto portal = orvo::hostModule<host::PortalManager>();
    // A missing portal module is reported as "env", the same as a hidden portal.
    bool lobby = portal && portal->isPortalShown();
    // "animateIdleState" also when no rule chose a look and "bg" kept the scene's own.
    analytics->reportAnalytics("lp", "view_pop_up", "view_lp_accumulator",
                               Table::record({{"casinoLevel", analytics->getCasinoLevel()},
                                              {"clickFrom", lobby ? "lobby" : "env"},
                                              {"popup_state", state.value_or("animateIdleState")}}));
}

Value LoyaltyPopup::onRewards(runtime::Args) {
    if (!rewardsEnabled_) {
        // The coming-soon look, and the popup stays open with its button wired.
        if (auto bg = scene_ ? scene_->get("bg") : nullptr) bg->setState("animateIdleState");
        return {};
    }
    // Without the store module the press still closes the popup.
    if (auto store = orvo::hostModule<host::RewardsStore>("LoyaltyPopup")) store->showStore();
    closePath();
    return {};
}

Value LoyaltyPopup::onClose(runtime::Args) {
    closePath();
    return {};
}

}  // namespace orvo::popups
