#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// A re-entry into the app through a link that carries a coupon or a referral restarts the app and logs the
// player in again, once.
class OnReenterAppThroughUrlCmd : public Command {
public:
    std::string_view className() const override { return "OnReenterAppThroughUrlCmd"; }
    void execute(const TableRef& event) override;
};

}  // namespace orvo
