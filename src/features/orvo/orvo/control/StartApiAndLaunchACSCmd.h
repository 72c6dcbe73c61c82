#pragma once

#include "features/orvo/orvo/control/SmartAssetLaunchCmd.h"

namespace orvo {

// Asks the avatar-costume service's server for the service package ("ACS") and the closet that comes with it,
// then registers and launches the service. Off (switch or low memory), the frame's avatar button shows as
// coming soon instead.
class StartApiAndLaunchACSCmd : public SmartAssetLaunchCmd {
public:
    std::string_view className() const override { return "StartApiAndLaunchACSCmd"; }
    // The avatar-costume service has a base URL of its own.
    std::string getUrl() override;
    void onFailed(const Value& response) override;

protected:
    const Feature& feature() const override;
};

}  // namespace orvo
