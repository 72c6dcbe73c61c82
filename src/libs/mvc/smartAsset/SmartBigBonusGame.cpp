/*
 * Starts a bonus game's staging module from the init parameters and, when the load fails, logs the
 * message and reports it as `bonusGameCantLoad`; frames and destruction run through the
 * `StagingShell` base.
 */
#include "libs/mvc/smartAsset/SmartBigBonusGame.h"

#include "host/modules/Analytics.h"
#include "runtime/Class.h"
#include "util/globalsBase.h"

namespace orvo {

void SmartBigBonusGame::init(const TableRef& initParams) {
    runtime::Object::init(initParams);
    // Set before the load, because `reportLoadFailure` reads it.
    assetName = initParams ? initParams->get("assetName") : Value();
    Value stagingFile = stagingFileOf(initParams);
    log("SmartBigBonusGame.init assetName", assetName, "stagingFile", stagingFile);
    auto failure = loadStaging(initParams);
    if (!failure) return;
    log("SmartBigBonusGame.init failed to load the staging module", stagingFile, *failure);
    reportLoadFailure("bonusGameCantLoad", *failure);
}

Value loadSmartBigBonusGame(runtime::ScriptState& state, const std::string&) {
    state.bind<host::Analytics>();
    return Value(runtime::Class::of<SmartBigBonusGame>("SmartBigBonusGame"));
}

}  // namespace orvo
