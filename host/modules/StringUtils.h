#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Number formatting for display.
class StringUtils : public HostModule {
public:
    static constexpr std::string_view kName = "StringUtils";
    explicit StringUtils(Journal& journal) : HostModule(kName, journal) {}
    // The display text of a whole number (digit grouping and the like are the host's choice).
    std::string getNumberString(double n) { return journalled("getNumberString", &StringUtils::doGetNumberString, n); }

protected:
    virtual std::string doGetNumberString(double n) = 0;
};

}  // namespace host
