#pragma once

#include "libs/mvc/control/command/Command.h"

namespace orvo::demo {

// Puts the guide's how-to-play overlay over the desktop venue, as the guide package would after its avatar half:
// the overlay comes from the package's view configuration ("guideView"), its scene from the package's folder
// tests/data/guide, and the game frame's scene (tests/data/scenes/GameFrame.json) with its games button "gamesBtn", is
// put on screen as "GameFrame" when none is there. The overlay runs as under the desktop runner: it enters no venue and
// ends with "destroyForWexo", which the demo context answers by destroying it. The host events of the tour come from
// the runner's rows.
class DemoGuideViewCmd : public Command {
public:
    static constexpr const char* EVENT = "DEMO_GUIDE_VIEW_EVENT";

    std::string_view className() const override { return "DemoGuideViewCmd"; }
    void execute(const TableRef& event) override;
};

}  // namespace orvo::demo
