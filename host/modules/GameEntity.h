#pragma once

#include "host/HostModule.h"

namespace host {

// The engine's entity module. Scripts bind it before they touch entities; what they call is on the entity
// handles themselves (host/modules/Entity.h).
class GameEntity : public HostModule {
public:
    using HostModule::HostModule;
};

}  // namespace host
