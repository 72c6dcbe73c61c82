#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The app's own resources; an optional module, which older hosts lack.
class AppResources : public HostModule {
public:
    static constexpr std::string_view kName = "AppResources";
    explicit AppResources(Journal& journal) : HostModule(kName, journal) {}
    // The URL of the app's page in the store it was built for.
    std::string getStoreLink() { return journalled("getStoreLink", &AppResources::doGetStoreLink); }

protected:
    virtual std::string doGetStoreLink() = 0;
};

}  // namespace host
