/*
 * Implements the desktop's answers to the device, alert, analytics, screen and clock calls. Most
 * of them read the shared settings at the moment of the call, so a changed setting shows in the
 * next answer. Interactive alerts differ: they take a prepared answer at once but deliver it later
 * as an event posted to the host. Analytics calls are collected in memory, while the player's
 * figures are read from the settings.
 */
#include "host/desktop/DesktopModules.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/desktop/DesktopHost.h"
#include "host/modules/Events.h"
#include "runtime/NumberText.h"
#include "runtime/Text.h"

namespace host {

namespace {

// Gives the number only if it is finite and above zero. Writing the test as !(x > 0) also refuses
// NaN, for which every comparison is false.
std::optional<double> positive(const runtime::Value& v) {
    if (!v.isNumber() || !(v.asNumber() > 0) || !std::isfinite(v.asNumber())) return std::nullopt;
    return v.asNumber();
}

}  // namespace

void DesktopAlerts::doShowSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                                      bool /*flag*/) {
    if (echo_) std::fprintf(stderr, "[native alert] %s: %s [%s]\n", title.c_str(), text.c_str(), button.c_str());
}

void DesktopAlerts::doShowInteractiveAlert(const std::string& title, const std::string& text,
                                           const std::string& firstButton, const std::string& secondButton) {
    if (echo_)
        std::fprintf(stderr, "[native alert] %s: %s [%s] [%s]\n", title.c_str(), text.c_str(), firstButton.c_str(),
                     secondButton.c_str());
    auto* desktop = dynamic_cast<DesktopHost*>(&host_);
    // The answer is taken whether or not the alert is echoed, so the order of prepared answers
    // does not depend on echo_. A host that is not a DesktopHost counts as having no answer.
    auto answer = desktop ? desktop->answers().take("alert") : std::nullopt;
    // Only an answer equal to 1 picks the second button. No answer, 0 or a stray 7 all give index
    // 0, and the 7 also adds the warning below.
    int index = answer && *answer == runtime::Value(1) ? 1 : 0;
    if (answer && *answer != runtime::Value(0) && *answer != runtime::Value(1))
        host_.write("[WARN] Alerts: the answer " + runtime::toText(*answer) + " is no button index; the first button");
    host_.write("Alerts: \"" + text + "\" answered with " + (index == 0 ? firstButton : secondButton));
    Host& host = host_;
    // Posted, not dispatched here, so the script that opened the alert gets its call back before
    // the event arrives. The task captures the host and the index but not this module, and looks
    // Events up when it runs.
    host_.post(nullptr, [&host, index] {
        if (auto events = host.module<Events>())
            events->dispatch("SCRIPT_ALERT_DISMISSED",
                             runtime::Value(runtime::Table::record({{"buttonIndex", index}})));
    });
}

bool DesktopPlatformAppData::doIsDevelopVersion() { return settings_->developVersion; }

runtime::TableRef DesktopPlatformAppData::doGetDisplayScale(const runtime::Value& targetWidth,
                                                            const runtime::Value& targetHeight) {
    std::optional<DesktopSettings::Scale> target;
    auto w = positive(targetWidth);
    auto h = positive(targetHeight);
    // A target counts only when both sides are usable: 1024 with nil leaves it empty, and the
    // settings then choose the scale without one.
    if (w && h) target = DesktopSettings::Scale{*w, *h};
    auto scale = settings_->displayScaleFor(target);
    return runtime::Table::record({{"x", scale.x}, {"y", scale.y}});
}

std::string DesktopPlatformAppData::doGetGraphicFormFactor(const runtime::Value& /*flag*/) {
    return settings_->formFactor;
}

std::string DesktopPlatformAppData::doGetAppVersion() { return settings_->appVersion; }

double DesktopPlatformAppData::doGetHardCodedAppVersion() { return settings_->hardCodedAppVersion; }

std::string DesktopPlatformAppData::doGetPlatformType() { return settings_->platformType; }

bool DesktopPlatformAppData::doIsAppleLoginSupportedByOS() { return settings_->appleLoginSupported; }

void DesktopPlatformAppData::doRequestPushNotificationPermission() {}

PlatformAppData::Insets DesktopPlatformAppData::doGetDeviceHorizontalEdgeInsets() {
    return settings_->horizontalInsets;
}

PlatformAppData::Insets DesktopPlatformAppData::doGetDeviceVerticalEdgeInsets() { return settings_->verticalInsets; }

std::string DesktopStringUtils::doGetNumberString(double n) {
    // The fraction is cut off, not rounded: 1234.9 becomes 1234 and reads "1,234".
    return runtime::groupDigits(runtime::numberText(std::trunc(n)));
}

// Both report calls end here, and the call name tells them apart later. A null parameter table
// stays null.
void DesktopAnalytics::keep(std::string call, const std::string& feature, const std::string& context,
                            const std::string& action, const runtime::TableRef& params) {
    auto copy = params ? params->copy() : nullptr;
    reports_.push_back({std::move(call), feature, context, action, copy});
}

void DesktopAnalytics::doReportAnalytics(const std::string& feature, const std::string& context,
                                         const std::string& action, const runtime::TableRef& params) {
    keep("reportAnalytics", feature, context, action, params);
}

void DesktopAnalytics::doReportFinanceAnalytics(const std::string& feature, const std::string& context,
                                                const std::string& action, const runtime::TableRef& params) {
    keep("reportFinanceAnalytics", feature, context, action, params);
}

void DesktopAnalytics::doReportError(const std::string& name) { errors_.push_back(name); }

double DesktopAnalytics::doGetXP() { return values().xp; }

double DesktopAnalytics::doGetBalance() { return values().balance; }

double DesktopAnalytics::doGetCasinoLevel() { return values().casinoLevel; }

double DesktopAnalytics::doGetStoreLevel() { return values().storeLevel; }

double DesktopAnalytics::doGetLPBalance() { return values().lpBalance; }

std::string DesktopAnalytics::doGetGameBrand(const runtime::Value& /*gameId*/) { return values().gameBrand; }

std::string DesktopAnalytics::doGetDeviceType() { return values().deviceType; }

std::string DesktopAnalytics::doGetNetworkType() { return values().networkType; }

runtime::TableRef DesktopScreen::doSize() {
    return runtime::Table::record({{"w", settings_->screenWidth}, {"h", settings_->screenHeight}});
}

runtime::TableRef DesktopScreen::doGetScaledScreenSize() {
    auto scale = settings_->displayScaleFor();
    // The size in scaled units: a width of 1920 at an x scale of 1.5 gives 1280. Each axis is
    // divided by its own scale.
    return runtime::Table::record({{"w", settings_->screenWidth / scale.x}, {"h", settings_->screenHeight / scale.y}});
}

double DesktopServerTimeManager::doGetServerTime() {
    // The setting is in milliseconds and the host's clock in seconds, hence the factor: 5000 with
    // the clock at 1.2345 gives 6234.5, floored to 6234. Without a host the time stands still at
    // the setting.
    if (settings_ && settings_->serverTime)
        return std::floor(*settings_->serverTime + (host_ ? host_->time() * 1000 : 0));
    // Milliseconds since the Unix epoch, so both branches answer in the same unit.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace host
