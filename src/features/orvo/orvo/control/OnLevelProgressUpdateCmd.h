#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// A level-up shows the host's level-up popups, unless the app configuration turns them off.
class OnLevelProgressUpdateCmd : public Command {
public:
    std::string_view className() const override { return "OnLevelProgressUpdateCmd"; }
    void execute(const TableRef& event) override;
};

}  // namespace orvo
