#pragma once

#include <memory>

#include "host/HostModule.h"
#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/Table.h"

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
    // The frame's games button, or null while the frame shows none.
    std::shared_ptr<Entity> getGamesButton() { return journalled("getGamesButton", &GameFrame::doGetGamesButton); }
    // Record `x`, `y`: the middle of the games button in the frame scene's coordinates; null without the button.
    runtime::TableRef getGamesPosition() { return journalled("getGamesPosition", &GameFrame::doGetGamesPosition); }
    // Whether a time reward is ready to collect.
    bool isTimeRewardReady() { return journalled("isTimeRewardReady", &GameFrame::doIsTimeRewardReady); }

protected:
    virtual std::shared_ptr<Scene> doGetScene() = 0;
    virtual void doShowRewards() = 0;
    virtual std::shared_ptr<Entity> doGetGamesButton() = 0;
    virtual runtime::TableRef doGetGamesPosition() = 0;
    virtual bool doIsTimeRewardReady() = 0;
};

}  // namespace host
