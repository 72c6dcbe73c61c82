#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// A bonus game that failed while the player sits at its machine: the player is taken off the machine and told
// the credits are saved.
class BonusGameFailSafeCmd : public Command {
public:
    std::string_view className() const override { return "BonusGameFailSafeCmd"; }
    void execute(const TableRef& event) override;
};

}  // namespace orvo
