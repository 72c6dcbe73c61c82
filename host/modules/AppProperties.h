#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Facts of the app itself: its display name, its own legal links and the id of the invites FAQ page.
class AppProperties : public HostModule {
public:
    static constexpr std::string_view kName = "AppProperties";
    explicit AppProperties(Journal& journal) : HostModule(kName, journal) {}
    std::string getAppName() { return journalled("getAppName", &AppProperties::doGetAppName); }
    std::string getHelpshiftInvitesFAQId() {
        return journalled("getHelpshiftInvitesFAQId", &AppProperties::doGetHelpshiftInvitesFAQId);
    }
    std::string getTOSLink() { return journalled("getTOSLink", &AppProperties::doGetTOSLink); }
    std::string getPrivacyLink() { return journalled("getPrivacyLink", &AppProperties::doGetPrivacyLink); }

protected:
    virtual std::string doGetAppName() = 0;
    virtual std::string doGetHelpshiftInvitesFAQId() = 0;
    virtual std::string doGetTOSLink() = 0;
    virtual std::string doGetPrivacyLink() = 0;
};

}  // namespace host
