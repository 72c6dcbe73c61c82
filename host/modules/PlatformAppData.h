#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// Device and build facts.
class PlatformAppData : public HostModule {
public:
    static constexpr std::string_view kName = "PlatformAppData";
    explicit PlatformAppData(Journal& journal) : HostModule(kName, journal) {}
    virtual bool isDevelopVersion() = 0;
    // Record `x`, `y`: how much the host scales an authored scene on each axis to fit the screen. With a target
    // resolution (two positive numbers) the scale for that resolution, otherwise the one for the form factor.
    virtual runtime::TableRef getDisplayScale(const runtime::Value& targetWidth = {},
                                              const runtime::Value& targetHeight = {}) = 0;
    // The authored resolution as "W_H", e.g. "1136_640"; the argument is passed through to the platform.
    virtual std::string getGraphicFormFactor(const runtime::Value& flag = {}) = 0;
    // The app's version text.
    virtual std::string getAppVersion() = 0;
    // The host app's version as a number, for feature checks.
    virtual double getHardCodedAppVersion() = 0;
    // The store the app was built for, e.g. "GooglePlay".
    virtual std::string getPlatformType() = 0;
    virtual bool isAppleLoginSupportedByOS() = 0;
    // Asks the operating system for the push-notification permission; the answer is the platform's.
    virtual void requestPushNotificationPermission() = 0;
};

}  // namespace host
