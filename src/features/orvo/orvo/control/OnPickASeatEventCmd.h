#pragma once

#include <optional>
#include <string>

#include "libs/mvc/control/command/Command.h"

namespace orvo {

// Before the player sits at another machine: a device short of memory, or a venue with several bonus games, holds
// one bonus game at a time, so the running one is killed when the chosen machine needs another (or, short of
// memory, none).
class OnPickASeatEventCmd : public Command {
public:
    std::string_view className() const override { return "OnPickASeatEventCmd"; }
    void execute(const TableRef& event) override;

    // The bonus game that runs now, else the one marked to run once downloaded; nothing when neither is named.
    std::optional<std::string> getCurrentBonus();
    // The first of the venue's machines with that ui name, or null.
    TableRef getGameDataForGame(const Value& uiName);
};

}  // namespace orvo
