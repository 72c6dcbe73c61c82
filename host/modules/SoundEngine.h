#pragma once

#include "host/HostModule.h"

namespace host {

// The sound engine's groups and music.
class SoundEngine : public HostModule {
public:
    static constexpr std::string_view kName = "SoundEngine";
    explicit SoundEngine(Journal& journal) : HostModule(kName, journal) {}
};

}  // namespace host
