#pragma once

#include "host/HostModule.h"

namespace host {

// The venue world: who and what is in the venue the player is in.
class VindelEngine : public HostModule {
public:
    static constexpr std::string_view kName = "VindelEngine";
    explicit VindelEngine(Journal& journal) : HostModule(kName, journal) {}
};

}  // namespace host
