#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// The host's popup facility.
class Popup : public HostModule {
public:
    using HostModule::HostModule;
    // Opens the popup of a smart asset by its key with the popup's parameters; the flag is the engine's.
    virtual void showPopup(const std::string& assetKey, const runtime::Value& params, const runtime::Value& flag) = 0;
    // The host's level-up popups for a level-progress record.
    virtual void showPopupsOnLevelUp(const runtime::Value& levelProgress) = 0;
};

}  // namespace host
