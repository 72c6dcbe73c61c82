#pragma once

#include <string>
#include <utility>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// Device and build facts. getDeviceHorizontalEdgeInsets and getDeviceVerticalEdgeInsets are optional members
// (`offers` tells).
class PlatformAppData : public HostModule {
public:
    static constexpr std::string_view kName = "PlatformAppData";
    static constexpr std::string_view kGetDeviceHorizontalEdgeInsets = "getDeviceHorizontalEdgeInsets";
    static constexpr std::string_view kGetDeviceVerticalEdgeInsets = "getDeviceVerticalEdgeInsets";
    // Two insets in points; 0 where the screen has none.
    using Insets = std::pair<double, double>;
    explicit PlatformAppData(Journal& journal) : HostModule(kName, journal) {
        optionalMembers({kGetDeviceHorizontalEdgeInsets, kGetDeviceVerticalEdgeInsets});
    }
    bool isDevelopVersion() { return journalled("isDevelopVersion", &PlatformAppData::doIsDevelopVersion); }
    // Record `x`, `y`: how much the host scales an authored scene on each axis to fit the screen. With a target
    // resolution (two positive numbers) the scale for that resolution, otherwise the one for the form factor.
    runtime::TableRef getDisplayScale(const runtime::Value& targetWidth = {}, const runtime::Value& targetHeight = {}) {
        return journalledPresent("getDisplayScale", &PlatformAppData::doGetDisplayScale, targetWidth, targetHeight);
    }
    // The authored resolution as "W_H", e.g. "1136_640"; the argument is passed through to the platform.
    std::string getGraphicFormFactor(const runtime::Value& flag = {}) {
        return journalledPresent("getGraphicFormFactor", &PlatformAppData::doGetGraphicFormFactor, flag);
    }
    // The app's version text.
    std::string getAppVersion() { return journalled("getAppVersion", &PlatformAppData::doGetAppVersion); }
    // The host app's version as a number, for feature checks.
    double getHardCodedAppVersion() {
        return journalled("getHardCodedAppVersion", &PlatformAppData::doGetHardCodedAppVersion);
    }
    // The store the app was built for, e.g. "GooglePlay".
    std::string getPlatformType() { return journalled("getPlatformType", &PlatformAppData::doGetPlatformType); }
    bool isAppleLoginSupportedByOS() {
        return journalled("isAppleLoginSupportedByOS", &PlatformAppData::doIsAppleLoginSupportedByOS);
    }
    // Asks the operating system for the push-notification permission; the answer is the platform's.
    void requestPushNotificationPermission() {
        journalled("requestPushNotificationPermission", &PlatformAppData::doRequestPushNotificationPermission);
    }
    // The screen's unusable edges (a notch, rounded corners): right, then left. Zeros while withheld.
    Insets getDeviceHorizontalEdgeInsets() {
        return journalledIfOffered(kGetDeviceHorizontalEdgeInsets, &PlatformAppData::doGetDeviceHorizontalEdgeInsets);
    }
    // Top, then bottom. Zeros while withheld.
    Insets getDeviceVerticalEdgeInsets() {
        return journalledIfOffered(kGetDeviceVerticalEdgeInsets, &PlatformAppData::doGetDeviceVerticalEdgeInsets);
    }

protected:
    virtual bool doIsDevelopVersion() = 0;
    virtual runtime::TableRef doGetDisplayScale(const runtime::Value& targetWidth,
                                                const runtime::Value& targetHeight) = 0;
    virtual std::string doGetGraphicFormFactor(const runtime::Value& flag) = 0;
    virtual std::string doGetAppVersion() = 0;
    virtual double doGetHardCodedAppVersion() = 0;
    virtual std::string doGetPlatformType() = 0;
    virtual bool doIsAppleLoginSupportedByOS() = 0;
    virtual void doRequestPushNotificationPermission() = 0;
    virtual Insets doGetDeviceHorizontalEdgeInsets() = 0;
    virtual Insets doGetDeviceVerticalEdgeInsets() = 0;
};

}  // namespace host
