#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo::demo {

// Loads the UI library by its module names and logs what a few of its functions give on this host: texts with a
// parameter and placeholders, the fixed horizontal target resolution, canvas scales, the fly-out start and the
// background-music switch. The event's payload may give `param` and `name`.
class DemoUiUtilsCmd : public Command {
public:
    static constexpr const char* EVENT = "DEMO_UI_UTILS_EVENT";

    std::string_view className() const override { return "DemoUiUtilsCmd"; }
    void execute(const TableRef& event) override;
};

}  // namespace orvo::demo
