#pragma once

#include "features/orvo/orvo/control/HttpRequestCmd.h"

namespace orvo {

// Asks the social server for the friends service's configuration and launches the package it names. Off (switch
// or low memory), the frame's friends button shows as coming soon instead.
class StartApiAndLaunchFriendsServiceCmd : public HttpRequestCmd {
public:
    std::string_view className() const override { return "StartApiAndLaunchFriendsServiceCmd"; }
    void execute(const TableRef& event) override;
    void onComplete(const Value& envelope) override;
};

}  // namespace orvo
