#pragma once

#include <string>

#include "host/modules/Alerts.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/StringUtils.h"

namespace host {

// The desktop has no native alert: it is written to standard error, out of the system's log lines.
class DesktopAlerts : public Alerts {
public:
    DesktopAlerts(Journal& journal, bool echo) : Alerts("Alerts", journal), echo_(echo) {}
    void showSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                         bool flag) override;

private:
    bool echo_;
};

class DesktopPlatformAppData : public PlatformAppData {
public:
    DesktopPlatformAppData(Journal& journal, bool develop)
        : PlatformAppData("PlatformAppData", journal), develop_(develop) {}
    bool isDevelopVersion() override;

private:
    bool develop_;
};

// Whole numbers with comma digit grouping: 1234 reads "1,234".
class DesktopStringUtils : public StringUtils {
public:
    explicit DesktopStringUtils(Journal& journal) : StringUtils("StringUtils", journal) {}
    std::string getNumberString(double n) override;
};

}  // namespace host
