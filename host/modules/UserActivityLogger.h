#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Named user activities for the host's records. An optional module: a host may lack it.
class UserActivityLogger : public HostModule {
public:
    static constexpr std::string_view kName = "UserActivityLogger";
    explicit UserActivityLogger(Journal& journal) : HostModule(kName, journal) {}
    void logUserActivity(const std::string& name) {
        journalled("logUserActivity", &UserActivityLogger::doLogUserActivity, name);
    }

protected:
    virtual void doLogUserActivity(const std::string& name) = 0;
};

}  // namespace host
