#include "host/desktop/DesktopModules.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "runtime/NumberText.h"
#include "runtime/Text.h"

namespace host {

namespace {

runtime::Values present(std::initializer_list<runtime::Value> args) {
    runtime::Values out(args);
    while (!out.empty() && out.back().isNil()) out.pop_back();
    return out;
}

std::optional<double> positive(const runtime::Value& v) {
    if (!v.isNumber() || !(v.asNumber() > 0) || !std::isfinite(v.asNumber())) return std::nullopt;
    return v.asNumber();
}

}  // namespace

void DesktopAlerts::doShowSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                                      bool /*flag*/) {
    if (echo_) std::fprintf(stderr, "[native alert] %s: %s [%s]\n", title.c_str(), text.c_str(), button.c_str());
}

bool DesktopPlatformAppData::isDevelopVersion() {
    record("isDevelopVersion");
    return settings_->developVersion;
}

runtime::TableRef DesktopPlatformAppData::getDisplayScale(const runtime::Value& targetWidth,
                                                          const runtime::Value& targetHeight) {
    record("getDisplayScale", present({targetWidth, targetHeight}));
    std::optional<DesktopSettings::Scale> target;
    auto w = positive(targetWidth);
    auto h = positive(targetHeight);
    if (w && h) target = DesktopSettings::Scale{*w, *h};
    auto scale = settings_->displayScaleFor(target);
    return runtime::Table::record({{"x", scale.x}, {"y", scale.y}});
}

std::string DesktopPlatformAppData::getGraphicFormFactor(const runtime::Value& flag) {
    record("getGraphicFormFactor", present({flag}));
    return settings_->formFactor;
}

std::string DesktopPlatformAppData::getAppVersion() {
    record("getAppVersion");
    return settings_->appVersion;
}

double DesktopPlatformAppData::getHardCodedAppVersion() {
    record("getHardCodedAppVersion");
    return settings_->hardCodedAppVersion;
}

std::string DesktopPlatformAppData::getPlatformType() {
    record("getPlatformType");
    return settings_->platformType;
}

bool DesktopPlatformAppData::isAppleLoginSupportedByOS() {
    record("isAppleLoginSupportedByOS");
    return settings_->appleLoginSupported;
}

void DesktopPlatformAppData::requestPushNotificationPermission() { record("requestPushNotificationPermission"); }

std::string DesktopStringUtils::getNumberString(double n) {
    record("getNumberString", {n});
    return runtime::groupDigits(runtime::numberText(std::trunc(n)));
}

void DesktopAnalytics::keep(std::string call, const std::string& feature, const std::string& context,
                            const std::string& action, const runtime::TableRef& params) {
    auto copy = params ? params->copy() : nullptr;
    record(call, {feature, context, action, copy ? runtime::Value(copy) : runtime::Value()});
    reports_.push_back({std::move(call), feature, context, action, copy});
}

void DesktopAnalytics::reportAnalytics(const std::string& feature, const std::string& context,
                                       const std::string& action, const runtime::TableRef& params) {
    keep("reportAnalytics", feature, context, action, params);
}

void DesktopAnalytics::reportFinanceAnalytics(const std::string& feature, const std::string& context,
                                              const std::string& action, const runtime::TableRef& params) {
    keep("reportFinanceAnalytics", feature, context, action, params);
}

void DesktopAnalytics::reportError(const std::string& name) {
    record("reportError", {name});
    errors_.push_back(name);
}

double DesktopAnalytics::getXP() {
    record("getXP");
    return values().xp;
}

double DesktopAnalytics::getBalance() {
    record("getBalance");
    return values().balance;
}

double DesktopAnalytics::getCasinoLevel() {
    record("getCasinoLevel");
    return values().casinoLevel;
}

double DesktopAnalytics::getStoreLevel() {
    record("getStoreLevel");
    return values().storeLevel;
}

double DesktopAnalytics::getLPBalance() {
    record("getLPBalance");
    return values().lpBalance;
}

std::string DesktopAnalytics::getGameBrand(const runtime::Value& gameId) {
    record("getGameBrand", present({gameId}));
    return values().gameBrand;
}

std::string DesktopAnalytics::getDeviceType() {
    record("getDeviceType");
    return values().deviceType;
}

std::string DesktopAnalytics::getNetworkType() {
    record("getNetworkType");
    return values().networkType;
}

runtime::TableRef DesktopScreen::size() {
    record("size");
    return runtime::Table::record({{"w", settings_->screenWidth}, {"h", settings_->screenHeight}});
}

runtime::TableRef DesktopScreen::getScaledScreenSize() {
    record("getScaledScreenSize");
    auto scale = settings_->displayScaleFor();
    return runtime::Table::record({{"w", settings_->screenWidth / scale.x}, {"h", settings_->screenHeight / scale.y}});
}

double DesktopServerTimeManager::getServerTime() {
    record("getServerTime");
    if (settings_ && settings_->serverTime)
        return std::floor(*settings_->serverTime + (host_ ? host_->time() * 1000 : 0));
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace host
