#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// A script error in another package marks the context of the product events or of the match asset as dead.
class OnScriptErrorEventCmd : public Command {
public:
    std::string_view className() const override { return "OnScriptErrorEventCmd"; }
    void execute(const TableRef& event) override;
};

}  // namespace orvo
