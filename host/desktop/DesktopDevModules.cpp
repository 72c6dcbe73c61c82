/*
 * Carries out the developer calls by writing a log line through the host and keeping the little
 * state that later calls read back. Nothing here reaches a real keyboard, notification service,
 * vibration motor or ad.
 */
#include "host/desktop/DesktopDevModules.h"

#include "runtime/Table.h"

namespace host {

using runtime::Value;

void DesktopKeyboardController::doShow(const std::string& text) {
    open_ = true;
    host_.write("KeyboardController: open with \"" + text + "\"");
}

void DesktopKeyboardController::doClose() {
    open_ = false;
    host_.write("KeyboardController: closed");
}

void DesktopGame::doSetSpeedFactor(double factor) {
    // The factor is stored for doGetSpeedFactor and logged; this method does not touch the host's
    // clock.
    factor_ = factor;
    host_.write("Game: speed factor " + runtime::toText(Value(factor)));
}

void DesktopNotifications::doScheduleDebugNotification(const Value& seconds) {
    // A nil delay is logged as "(default)", without a unit.
    host_.write("Notifications: local notification in " +
                (seconds.isNil() ? std::string("(default)") : runtime::toText(seconds) + " seconds"));
}

void DesktopCDSHandlerDebug::doCallCDSGetContentItem(const std::string& itemId) {
    host_.write("CDSHandlerDebug: content item \"" + itemId + "\"");
}

void DesktopHaptic::doVibrateStart(double intensity, const Value& milliseconds) {
    host_.write("Haptic: vibrateStart " + runtime::toText(Value(intensity)) +
                (milliseconds.isNil() ? std::string() : " " + runtime::toText(milliseconds) + " ms"));
}

runtime::TableRef DesktopAds::doGetRewardDescriptor(const std::string& placement) {
    // The null reward matches doIsValidPlacement, which accepts the same single name. For that
    // name the reward is 100 coins.
    if (placement != kPlacement) return nullptr;
    return runtime::Table::record({{"rewardAmount", 100}, {"rewardName", "coins"}});
}

void DesktopAds::doShowRewardedVideo(const std::string& placement) {
    host_.write("Ads: rewarded video for \"" + placement + "\"");
}

void DesktopRavlo::doSend(std::string_view call, runtime::Args args) {
    // Names are turned to text here so that the getter, which takes a string, finds them. Without
    // arguments the attributes stay as they are, but the call is still logged.
    if (call == kSetCustomCustomerAttribute && !args.empty())
        attributes_[runtime::toText(args[0])] = runtime::argAt(args, 1);
    if (call == kRemoveCustomCustomerAttribute && !args.empty()) attributes_.erase(runtime::toText(args[0]));
    std::string line = "Ravlo: " + std::string(call);
    for (const auto& a : args) line += " " + runtime::toText(a);
    host_.write(line);
}

Value DesktopRavlo::doGetCustomCustomerAttribute(const std::string& name, const Value& fallback) {
    auto it = attributes_.find(name);
    // The fallback serves only for a name with no entry, which includes one removed earlier.
    return it == attributes_.end() ? fallback : it->second;
}

}  // namespace host
