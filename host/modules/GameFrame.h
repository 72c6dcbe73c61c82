#pragma once

#include <memory>

#include "host/HostModule.h"
#include "host/modules/Scene.h"

namespace host {

// The app's frame around the venue (top bar, avatar and friends buttons): a host scene like any other.
class GameFrame : public HostModule {
public:
    static constexpr std::string_view kName = "GameFrame";
    explicit GameFrame(Journal& journal) : HostModule(kName, journal) {}
    // The frame's scene, or null while the frame shows none.
    std::shared_ptr<Scene> getScene() { return journalled("getScene", &GameFrame::doGetScene); }
    // Opens the player's rewards.
    void showRewards() { journalled("showRewards", &GameFrame::doShowRewards); }

protected:
    virtual std::shared_ptr<Scene> doGetScene() = 0;
    virtual void doShowRewards() = 0;
};

}  // namespace host
