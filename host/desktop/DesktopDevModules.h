/*
 * Declares desktop versions of the developer modules, each overriding the do... hooks of its base
 * class. The base gets the journal, while the class keeps a reference to the host for its log
 * lines, so the host must outlive every module here.
 */
#pragma once

#include <map>
#include <string>

#include "host/Host.h"
#include "host/modules/Ads.h"
#include "host/modules/CDSHandlerDebug.h"
#include "host/modules/Debug.h"
#include "host/modules/Game.h"
#include "host/modules/Haptic.h"
#include "host/modules/KeyboardController.h"
#include "host/modules/Notifications.h"
#include "host/modules/Ravlo.h"

namespace host {

// The developer facilities the cheats call. The desktop has none of the device's: each call is a log line
// ("Module: call ..."), and what a later call reads back (the speed factor, Ravlo's attributes, the open
// keyboard) is kept.
class DesktopKeyboardController : public KeyboardController {
public:
    DesktopKeyboardController(Host& host, Journal& journal) : KeyboardController(journal), host_(host) {}
    // Follows the last show or close call, for code outside the scripts; it starts as false.
    bool isOpen() const { return open_; }

protected:
    void doShow(const std::string& text) override;
    void doClose() override;

private:
    Host& host_;
    bool open_ = false;
};

// The factor reads as 1 until a script sets another, and is returned exactly as it was set, with
// no range check.
class DesktopGame : public Game {
public:
    DesktopGame(Host& host, Journal& journal) : Game(journal), host_(host) {}

protected:
    double doGetSpeedFactor() override { return factor_; }
    void doSetSpeedFactor(double factor) override;

private:
    Host& host_;
    double factor_ = 1;
};

// A crash request ends as a log line, so the process and the scripts run on.
class DesktopDebug : public Debug {
public:
    DesktopDebug(Host& host, Journal& journal) : Debug(journal), host_(host) {}

protected:
    void doForceCrash() override { host_.write("Debug: forceCrash asked for; the desktop does not crash"); }

private:
    Host& host_;
};

// Neither call schedules anything: no notification follows later, whatever delay was given.
class DesktopNotifications : public Notifications {
public:
    DesktopNotifications(Host& host, Journal& journal) : Notifications(journal), host_(host) {}

protected:
    void doScheduleDebugNotification(const runtime::Value& seconds) override;
    void doTriggerDebugPushNotification() override { host_.write("Notifications: push notification"); }

private:
    Host& host_;
};

// The item id is only logged; no content is fetched and no result comes back.
class DesktopCDSHandlerDebug : public CDSHandlerDebug {
public:
    DesktopCDSHandlerDebug(Host& host, Journal& journal) : CDSHandlerDebug(journal), host_(host) {}

protected:
    void doCallCDSGetContentItem(const std::string& itemId) override;

private:
    Host& host_;
};

// Start and stop are independent log lines. No running vibration is remembered, so a stop without
// a start is accepted too.
class DesktopHaptic : public Haptic {
public:
    DesktopHaptic(Host& host, Journal& journal) : Haptic(journal), host_(host) {}

protected:
    void doVibrateStart(double intensity, const runtime::Value& milliseconds) override;
    void doVibrateStop() override { host_.write("Haptic: vibrateStop"); }

private:
    Host& host_;
};

// The placement "ImGui" is the one valid placement, with a video always available.
class DesktopAds : public Ads {
public:
    DesktopAds(Host& host, Journal& journal) : Ads(journal), host_(host) {}
    // The validity check, the availability check and the reward all compare with this one
    // constant, so they agree on which placement exists.
    static constexpr const char* kPlacement = "ImGui";

protected:
    bool doIsValidPlacement(const std::string& placement) override { return placement == kPlacement; }
    runtime::TableRef doGetRewardDescriptor(const std::string& placement) override;
    bool doIsVideoAvailable(const std::string& placement) override { return placement == kPlacement; }
    void doShowRewardedVideo(const std::string& placement) override;

private:
    Host& host_;
};

// Unlocking leaves DesktopAds unchanged; its answers depend on the placement name alone.
class DesktopAdsDebug : public AdsDebug {
public:
    DesktopAdsDebug(Host& host, Journal& journal) : AdsDebug(journal), host_(host) {}

protected:
    void doForceUnlockAds() override { host_.write("AdsDebug: forceUnlockAds"); }

private:
    Host& host_;
};

class DesktopRavlo : public Ravlo {
public:
    DesktopRavlo(Host& host, Journal& journal) : Ravlo(journal), host_(host) {}

protected:
    void doSend(std::string_view call, runtime::Args args) override;
    runtime::Value doGetCustomCustomerAttribute(const std::string& name, const runtime::Value& fallback) override;

private:
    Host& host_;
    // Filled and emptied by doSend, which recognises the set and remove calls by name, and read by
    // doGetCustomCustomerAttribute. It lives as long as the module and is not saved.
    std::map<std::string, runtime::Value> attributes_;
};

}  // namespace host
