/*
 * Moves a callout entity into the "GameFrame" scene: it is anchored by the host's version, scaled
 * against that scene, taken out of its old parent and added on the callout layer. The loader
 * offers this to scripts as a one-function module.
 */
#include "clientUtils/BalloonCalloutUtils.h"

#include "clientUtils/UxUtils.h"
#include "host/modules/GameScene.h"
#include "host/modules/PlatformAppData.h"
#include "runtime/Bind.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::BalloonCalloutUtils {

void placeBalloonCallout(const std::shared_ptr<host::Entity>& callout) {
    logDebug("BalloonCalloutUtils.placeBalloonCallout");
    auto platform = hostModule<host::PlatformAppData>("BalloonCalloutUtils.placeBalloonCallout");
    // Without the PlatformAppData module the version counts as 0, so the pixel form below is
    // chosen.
    double version = platform ? platform->getHardCodedAppVersion() : 0;
    logDebug("PlatformAppData.getHardCodedAppVersion() = " + runtime::numberText(version));
    if (!callout) {
        logError("BalloonCalloutUtils.placeBalloonCallout - no callout given");
        return;
    }
    // The percentage form needs the host's fix of that call.
    if (version >= PERCENTAGE_ANCHOR_VERSION) {
        callout->anchorToPointWithPercentageOffset("left", 0.15, -0.1, true);
    } else {
        callout->anchorToPointWithPixelOffset("left", 220, -50, true);
    }
    auto scenes = hostModule<host::GameScene>("BalloonCalloutUtils.placeBalloonCallout");
    auto frame = scenes ? scenes->getSceneById("GameFrame") : nullptr;
    UxUtils::adjustEntityScaleToScene(callout, frame);
    if (!callout->parentId().isNil()) {
        // Taken before the removal, so the callout stays held while it has no parent. The release
        // at the end runs for every callout that passed the null check, parented or not.
        callout->addRef();
        callout->removeFromParent();
    }
    if (frame) frame->addEntity(callout, CALLOUT_LAYER);
    callout->release();
}

runtime::Value loadBalloonCalloutUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    // Both host modules are bound while the module loads, before a script can call the function
    // that looks them up.
    state.bind<host::PlatformAppData>();
    state.bind<host::GameScene>();
    auto module = runtime::Table::make();
    runtime::define(module, "placeBalloonCallout",
                    [](const runtime::Value& callout) { placeBalloonCallout(callout.as<host::Entity>()); });
    return runtime::Value(module);
}

}  // namespace orvo::BalloonCalloutUtils
