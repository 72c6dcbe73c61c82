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

protected:
    virtual std::string doGetMainBundleDirectory() = 0;
};

}  // namespace host
