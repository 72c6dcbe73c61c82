/*
 * Forwards partner-service calls from script-facing methods to a host implementation, passing each
 * through the journalling helper on the way. A call that answers nothing runs from its public
 * method to send, which journals it under its name, and then through sendAs to the virtual doSend,
 * which receives that same name as text. The name travels as a template argument, so one pair of
 * templates serves all these calls. Reading an attribute takes its own route, because it has typed
 * parameters and a result to give back.
 */
#pragma once

#include <string_view>

#include "host/HostModule.h"
#include "runtime/Function.h"

namespace host {

// The cross-app partner feature: events and customer attributes sent to the partner's service. The calls take
// their values as the caller gives them (texts, numbers, a record of custom fields) and pass them on; all but
// getCustomCustomerAttribute answer nothing, so they share one implementation call, `doSend`, named by the call.
class Ravlo : public HostModule {
public:
    static constexpr std::string_view kName = "Ravlo";
    explicit Ravlo(Journal& journal) : HostModule(kName, journal) {}

    // Each wrapper here only picks a name constant; the arguments go on unchecked and uncounted.
    // For example, onLevelUp(a) becomes send<kOnLevelUp>(a), which ends in doSend("onLevelUp", a).
    void sendPurchaseCompleteEvent(runtime::Args a) { send<kSendPurchaseCompleteEvent>(a); }
    void sendCollectDailyBonusEvent(runtime::Args a) { send<kSendCollectDailyBonusEvent>(a); }
    void sendCollectTimeRewardEvent(runtime::Args a) { send<kSendCollectTimeRewardEvent>(a); }
    void sendFinishedGuideEvent(runtime::Args a) { send<kSendFinishedGuideEvent>(a); }
    void sendGameWonEvent(runtime::Args a) { send<kSendGameWonEvent>(a); }
    void sendCustomEvent(runtime::Args a) { send<kSendCustomEvent>(a); }
    void setCustomCustomerAttribute(runtime::Args a) { send<kSetCustomCustomerAttribute>(a); }
    void removeCustomCustomerAttribute(runtime::Args a) { send<kRemoveCustomCustomerAttribute>(a); }
    void onCollectDailyBonus(runtime::Args a) { send<kOnCollectDailyBonus>(a); }
    void onCollectTimeReward(runtime::Args a) { send<kOnCollectTimeReward>(a); }
    void onFirstShowLobby(runtime::Args a) { send<kOnFirstShowLobby>(a); }
    void onLowBalance(runtime::Args a) { send<kOnLowBalance>(a); }
    void onLevelUp(runtime::Args a) { send<kOnLevelUp>(a); }
    void onFinishedGuide(runtime::Args a) { send<kOnFinishedGuide>(a); }
    void onStartPlay(runtime::Args a) { send<kOnStartPlay>(a); }
    void onGameWon(runtime::Args a) { send<kOnGameWon>(a); }
    void onViewStore(runtime::Args a) { send<kOnViewStore>(a); }
    void onPurchaseAttempt(runtime::Args a) { send<kOnPurchaseAttempt>(a); }
    void onPurchaseComplete(runtime::Args a) { send<kOnPurchaseComplete>(a); }
    void onRewardsShown(runtime::Args a) { send<kOnRewardsShown>(a); }
    void onRewardPurchased(runtime::Args a) { send<kOnRewardPurchased>(a); }
    // The attribute's value, or `fallback` when the customer has none.
    runtime::Value getCustomCustomerAttribute(const std::string& name, const runtime::Value& fallback) {
        return journalled("getCustomCustomerAttribute", &Ravlo::doGetCustomCustomerAttribute, name, fallback);
    }

    // These are char arrays, not string_view like kName, because a static array's address can be a
    // template argument while a string_view cannot. The text is both the journalled name and what
    // doSend receives, so changing it changes both.
    static constexpr char kSendPurchaseCompleteEvent[] = "sendPurchaseCompleteEvent";
    static constexpr char kSendCollectDailyBonusEvent[] = "sendCollectDailyBonusEvent";
    static constexpr char kSendCollectTimeRewardEvent[] = "sendCollectTimeRewardEvent";
    static constexpr char kSendFinishedGuideEvent[] = "sendFinishedGuideEvent";
    static constexpr char kSendGameWonEvent[] = "sendGameWonEvent";
    static constexpr char kSendCustomEvent[] = "sendCustomEvent";
    static constexpr char kSetCustomCustomerAttribute[] = "setCustomCustomerAttribute";
    static constexpr char kRemoveCustomCustomerAttribute[] = "removeCustomCustomerAttribute";
    static constexpr char kOnCollectDailyBonus[] = "onCollectDailyBonus";
    static constexpr char kOnCollectTimeReward[] = "onCollectTimeReward";
    static constexpr char kOnFirstShowLobby[] = "onFirstShowLobby";
    static constexpr char kOnLowBalance[] = "onLowBalance";
    static constexpr char kOnLevelUp[] = "onLevelUp";
    static constexpr char kOnFinishedGuide[] = "onFinishedGuide";
    static constexpr char kOnStartPlay[] = "onStartPlay";
    static constexpr char kOnGameWon[] = "onGameWon";
    static constexpr char kOnViewStore[] = "onViewStore";
    static constexpr char kOnPurchaseAttempt[] = "onPurchaseAttempt";
    static constexpr char kOnPurchaseComplete[] = "onPurchaseComplete";
    static constexpr char kOnRewardsShown[] = "onRewardsShown";
    static constexpr char kOnRewardPurchased[] = "onRewardPurchased";

protected:
    // An implementation has only `call` to tell the events apart, so a new wrapper above reaches
    // it as a new text here, with no new virtual to override.
    virtual void doSend(std::string_view call, runtime::Args args) = 0;
    virtual runtime::Value doGetCustomCustomerAttribute(const std::string& name, const runtime::Value& fallback) = 0;

private:
    // Gives every name its own member function taking just the arguments, since doSend's extra
    // name parameter would not fit the argument list that send journals.
    template <const char* Call>
    void sendAs(runtime::Args args) {
        doSend(Call, args);
    }
    // Using Call twice keeps the journalled name and the name sent on identical.
    template <const char* Call>
    void send(runtime::Args args) {
        journalled(Call, &Ravlo::sendAs<Call>, args);
    }
};

}  // namespace host
