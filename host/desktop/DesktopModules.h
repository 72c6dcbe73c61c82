#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/desktop/DesktopSettings.h"
#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/Screen.h"
#include "host/modules/ServerTimeManager.h"
#include "host/modules/StringUtils.h"

namespace host {

// The desktop has no native alert: it is written to standard error, out of the system's log lines. A two-button
// alert takes the next "alert" answer the runner was given (the button index 0 or 1; the first button without
// one) and sends it as "SCRIPT_ALERT_DISMISSED" in the next frame's completions.
class DesktopAlerts : public Alerts {
public:
    DesktopAlerts(Host& host, Journal& journal, bool echo) : Alerts(journal), host_(host), echo_(echo) {}

private:
    void doShowSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                           bool flag) override;
    void doShowInteractiveAlert(const std::string& title, const std::string& text, const std::string& firstButton,
                                const std::string& secondButton) override;
    Host& host_;
    bool echo_;
};

// Device facts from the settings, read live so that the runner and tests can change them.
class DesktopPlatformAppData : public PlatformAppData {
public:
    DesktopPlatformAppData(Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : PlatformAppData(journal), settings_(std::move(settings)) {}

private:
    bool doIsDevelopVersion() override;
    runtime::TableRef doGetDisplayScale(const runtime::Value& targetWidth, const runtime::Value& targetHeight) override;
    std::string doGetGraphicFormFactor(const runtime::Value& flag) override;
    std::string doGetAppVersion() override;
    double doGetHardCodedAppVersion() override;
    std::string doGetPlatformType() override;
    bool doIsAppleLoginSupportedByOS() override;
    void doRequestPushNotificationPermission() override;
    Insets doGetDeviceHorizontalEdgeInsets() override;
    Insets doGetDeviceVerticalEdgeInsets() override;

    std::shared_ptr<const DesktopSettings> settings_;
};

// Whole numbers with comma digit grouping: 1234 reads "1,234".
class DesktopStringUtils : public StringUtils {
public:
    explicit DesktopStringUtils(Journal& journal) : StringUtils(journal) {}

private:
    std::string doGetNumberString(double n) override;
};

// Reports are kept (for the runner and tests) and go nowhere else; the player's figures come from the settings.
class DesktopAnalytics : public Analytics {
public:
    struct Report {
        std::string call;  // "reportAnalytics" or "reportFinanceAnalytics"
        std::string feature;
        std::string context;
        std::string action;
        runtime::TableRef params;  // a copy made at the report, so later writes to the caller's table do not show
    };

    DesktopAnalytics(Journal& journal, std::shared_ptr<DesktopSettings> settings)
        : Analytics(journal), settings_(std::move(settings)) {}

    const std::vector<Report>& reports() const { return reports_; }
    const std::vector<std::string>& errors() const { return errors_; }
    // The figures the getters give; writable by the runner and tests.
    AnalyticsValues& values() { return settings_->analytics; }

private:
    void doReportAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                           const runtime::TableRef& params) override;
    void doReportFinanceAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                                  const runtime::TableRef& params) override;
    void doReportError(const std::string& name) override;
    double doGetXP() override;
    double doGetBalance() override;
    double doGetCasinoLevel() override;
    double doGetStoreLevel() override;
    double doGetLPBalance() override;
    // One brand for every machine on the desktop; the machine id is only journalled.
    std::string doGetGameBrand(const runtime::Value& gameId) override;
    std::string doGetDeviceType() override;
    std::string doGetNetworkType() override;
    void keep(std::string call, const std::string& feature, const std::string& context, const std::string& action,
              const runtime::TableRef& params);

    std::shared_ptr<DesktopSettings> settings_;
    std::vector<Report> reports_;
    std::vector<std::string> errors_;
};

class DesktopScreen : public Screen {
public:
    DesktopScreen(Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : Screen(journal), settings_(std::move(settings)) {}

private:
    runtime::TableRef doSize() override;
    runtime::TableRef doGetScaledScreenSize() override;
    std::shared_ptr<const DesktopSettings> settings_;
};

// The desktop has no server clock of its own: the system clock stands in, or with the setting serverTime that
// time, moving on with the host's frame clock.
class DesktopServerTimeManager : public ServerTimeManager {
public:
    explicit DesktopServerTimeManager(Journal& journal, const Host* host = nullptr,
                                      std::shared_ptr<const DesktopSettings> settings = nullptr)
        : ServerTimeManager(journal), host_(host), settings_(std::move(settings)) {}

private:
    double doGetServerTime() override;
    const Host* host_;
    std::shared_ptr<const DesktopSettings> settings_;
};

}  // namespace host
