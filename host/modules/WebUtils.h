#pragma once

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// Links that open outside the app.
class WebUtils : public HostModule {
public:
    static constexpr std::string_view kName = "WebUtils";
    explicit WebUtils(Journal& journal) : HostModule(kName, journal) {}
    // Opens an http or https address, or one of the app's own scheme; refuses any other with a log line. True
    // when the link was taken.
    bool launchUrl(const runtime::Value& url) { return journalled("launchUrl", &WebUtils::doLaunchUrl, url); }

protected:
    virtual bool doLaunchUrl(const runtime::Value& url) = 0;
};

}  // namespace host
