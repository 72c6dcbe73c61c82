/*
 * Starts and stops the lobby around the base Context. init records the asset folder, lets the base
 * class set itself up, then launches the smart asset and runs two commands built by the factory.
 * Host events are renamed into context events, and some of those ids are mapped to commands, so a
 * host event can travel through the context to a command. The services made in initServices live
 * until destroy, and live commands are passed on to one of them.
 */
#include "features/orvo/orvo/OrvoContext.h"

#include "features/orvo/orvo/service/GameServerListener.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"
#include "host/modules/SmartAsset.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/Controller.h"
#include "util/hostModule.h"

namespace orvo {

void OrvoContext::init(const TableRef& params) {
    listenerId = "OrvoContext_listener";
    log("OrvoContext.init");
    assetsPath = params ? params->get("viewPath") : Value();
    feature = "orvo";
    Context::init(params);
    // destroy does nothing until this is set, so it comes after the base class has finished its
    // own init.
    initialized = true;
    launchSmartAsset(USTREL_SMART_ASSET_KEY);
    runCommand("startApiAndLaunchACS");
    runCommand("startApiAndLaunchFriendsService");
}

// Runs a factory command outside any event, hence the null argument. If the factory gives nothing,
// or something that is not a Command, the call is skipped without a log line.
void OrvoContext::runCommand(const char* name) {
    auto cmd = std::dynamic_pointer_cast<Command>(factory->getCommand(name, self<Context>()));
    if (cmd) cmd->execute(nullptr);
}

void OrvoContext::launchSmartAsset(const std::string& smartAssetKey, const Value& showPreloader) {
    auto smartAsset = hostModule<host::SmartAsset>("OrvoContext:launchSmartAsset");
    if (!smartAsset) return;
    auto details = smartAsset->getDataDetails(smartAssetKey);
    if (!details) {
        logError("OrvoContext:launchSmartAsset trying to launch '" + smartAssetKey + "' but data doesnt exist!");
        return;
    }
    // Keeps a second start of the context from launching the asset again while it is still up.
    if (details->get("isLaunched").truthy()) {
        log("skipping smart asset launch because it is already launched. smartAssetKey=" + smartAssetKey);
        return;
    }
    // The three settings are made before preload and launch, so they are already in place when the
    // asset starts.
    smartAsset->setPermContext(smartAssetKey, true);
    smartAsset->setOverrideParams(smartAssetKey, true);
    smartAsset->setResetOnScriptError(smartAssetKey, true);
    smartAsset->preload(smartAssetKey);
    smartAsset->launch(smartAssetKey, showPreloader);
}

void OrvoContext::initController() {
    // Each id serves as both event name and command name. REENTER_APP_THROUGH_URL, for one, is
    // turned into onReenterAppThroughUrl below, and that id is mapped here.
    for (const char* id : {"bonusGameFailSafeCmd", "onReenterAppThroughUrl", "onPickASeatEvent"})
        controller->mapCommand(id, id);
    listenToExternalEvent("LevelProgressUpdateEvent", "onLevelProgressUpdate");
    listenToExternalEvent("FAIL_SAFE_EVENT", "onFailSafeEvent");
    listenToExternalEvent("SCRIPT_ERROR_EVENT", "onScriptErrorEvent");
    listenToExternalEvent("REENTER_APP_THROUGH_URL", "onReenterAppThroughUrl");
    listenToExternalEvent("pickASeatEventWithGameDetails", "onPickASeatEvent");
}

void OrvoContext::initServices() {
    // A failed cast leaves the pointer null, which the live-command methods and destroy check for.
    liveCmds =
        std::dynamic_pointer_cast<LiveCmdsManager>(factory->getService("liveCmdsManager", Value(self<Context>())));
    gameServerListener = std::dynamic_pointer_cast<GameServerListener>(
        factory->getService("gameServerListener", Value(self<Context>())));
}

void OrvoContext::addToLiveCmds(const std::shared_ptr<Command>& cmd) {
    if (liveCmds) liveCmds->add(cmd);
}

void OrvoContext::removeFromLiveCmds(const std::shared_ptr<Command>& cmd) {
    log("OrvoContext:removeFromLiveCmds");
    if (liveCmds) liveCmds->remove(cmd);
}

void OrvoContext::destroy() {
    if (!initialized) return;
    // Host events are cut off first, so that none is turned into a context event while the
    // services are being taken down; the base class goes last.
    removeExternalEventListeners();
    if (liveCmds) {
        liveCmds->destroy();
        liveCmds.reset();
    }
    if (gameServerListener) {
        gameServerListener->destroy();
        gameServerListener.reset();
    }
    Context::destroy();
}

}  // namespace orvo
