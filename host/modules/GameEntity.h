#pragma once

#include "host/HostModule.h"

namespace host {

// The engine's entity module. Scripts bind it before they touch entities; what they call is on the entity
// handles themselves (host/modules/Entity.h).
class GameEntity : public HostModule {
public:
    static constexpr std::string_view kName = "GameEntity";
    explicit GameEntity(Journal& journal) : HostModule(kName, journal) {}
};

}  // namespace host
