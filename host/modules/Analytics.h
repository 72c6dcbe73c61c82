#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Table.h"

namespace host {

// The host's analytics: reports, and the player's figures for report parameters.
class Analytics : public HostModule {
public:
    using HostModule::HostModule;
    virtual void reportAnalytics(const std::string& feature, const std::string& context, const std::string& action,
                                 const runtime::TableRef& params) = 0;
};

}  // namespace host
