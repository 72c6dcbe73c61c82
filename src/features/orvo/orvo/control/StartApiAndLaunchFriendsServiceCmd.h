#pragma once

#include "features/orvo/orvo/control/SmartAssetLaunchCmd.h"

namespace orvo {

// Asks the social server for the friends service's configuration and launches the package it names. Off (switch
// or low memory), the frame's friends button shows as coming soon instead.
class StartApiAndLaunchFriendsServiceCmd : public SmartAssetLaunchCmd {
public:
    std::string_view className() const override { return "StartApiAndLaunchFriendsServiceCmd"; }

protected:
    const Feature& feature() const override;
};

}  // namespace orvo
