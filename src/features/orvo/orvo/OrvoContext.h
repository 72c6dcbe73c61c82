#pragma once

#include <memory>
#include <string>

#include "features/orvo/orvo/control/LiveCmd.h"
#include "libs/mvc/base/Context.h"

namespace orvo {

class GameServerListener;
class LiveCmdsManager;

// The lobby's context, alive as long as the lobby package runs. At its start it launches "Ustrel" and runs the
// avatar-costume and friends-service launch commands; it turns five host events and three context events into
// the lobby's commands, owns the live-command set and the game-server listener, and takes them all down with it.
class OrvoContext : public Context, public LiveCmdsHolder {
public:
    static constexpr const char* USTREL_SMART_ASSET_KEY = "Ustrel";

    std::string_view className() const override { return "OrvoContext"; }
    void init(const TableRef& params) override;
    void destroy() override;

    void launchSmartAsset(const std::string& smartAssetKey, const Value& showPreloader = {});

    void initController() override;
    void initServices() override;

    void addToLiveCmds(const std::shared_ptr<Command>& cmd) override;
    void removeFromLiveCmds(const std::shared_ptr<Command>& cmd) override;

    Value assetsPath;
    bool initialized = false;
    std::shared_ptr<LiveCmdsManager> liveCmds;
    std::shared_ptr<GameServerListener> gameServerListener;

private:
    void runCommand(const char* name);
};

}  // namespace orvo
