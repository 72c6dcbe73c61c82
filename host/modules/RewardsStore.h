#pragma once

#include "host/HostModule.h"

namespace host {

// The store where loyalty points are spent on rewards.
class RewardsStore : public HostModule {
public:
    static constexpr std::string_view kName = "RewardsStore";
    explicit RewardsStore(Journal& journal) : HostModule(kName, journal) {}
    // Opens the rewards store over whatever shows.
    void showStore() { journalled("showStore", &RewardsStore::doShowStore); }

protected:
    virtual void doShowStore() = 0;
};

}  // namespace host
