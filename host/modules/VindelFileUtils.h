#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Where the app's own files are.
class VindelFileUtils : public HostModule {
public:
    static constexpr std::string_view kName = "VindelFileUtils";
    explicit VindelFileUtils(Journal& journal) : HostModule(kName, journal) {}
    // The folder of the app's own files, ending in a separator, so a relative name is appended to it directly; the
    // empty text when the host has none.
    std::string getMainBundleDirectory() {
        return journalled("getMainBundleDirectory", &VindelFileUtils::doGetMainBundleDirectory);
    }

    // Mails the device log's lines that hold the filter text (a developer call).
    void shareFilteredLogcatByMail(const std::string& filter) {
        journalled("shareFilteredLogcatByMail", &VindelFileUtils::doShareFilteredLogcatByMail, filter);
    }

protected:
    virtual std::string doGetMainBundleDirectory() = 0;
    virtual void doShareFilteredLogcatByMail(const std::string& filter) = 0;
};

}  // namespace host
