/*
 * Fills the module catalog with the lobby package's entries, so that a module path leads to
 * compiled code. Classes go in through `addClass`, while the two stage modules go in through `add`
 * with a loader function. The paths are spelled out by hand, so renaming a C++ class does not move
 * its module, and a path changed here must also change wherever it is asked for.
 */
#include "features/orvo/orvo/registerOrvo.h"

#include "features/orvo/orvo/DesktopStage.h"
#include "features/orvo/orvo/OrvoContext.h"
#include "features/orvo/orvo/Stage.h"
#include "features/orvo/orvo/control/BonusGameFailSafeCmd.h"
#include "features/orvo/orvo/control/HttpRequestCmd.h"
#include "features/orvo/orvo/control/LiveCmd.h"
#include "features/orvo/orvo/control/OnFailSafeEventCmd.h"
#include "features/orvo/orvo/control/OnLevelProgressUpdateCmd.h"
#include "features/orvo/orvo/control/OnPickASeatEventCmd.h"
#include "features/orvo/orvo/control/OnReenterAppThroughUrlCmd.h"
#include "features/orvo/orvo/control/OnScriptErrorEventCmd.h"
#include "features/orvo/orvo/control/StartApiAndLaunchACSCmd.h"
#include "features/orvo/orvo/control/StartApiAndLaunchChequeCmd.h"
#include "features/orvo/orvo/control/StartApiAndLaunchFriendsServiceCmd.h"
#include "features/orvo/orvo/service/ExternalEventsService.h"
#include "features/orvo/orvo/service/GameServerListener.h"
#include "features/orvo/orvo/service/LiveCmdsManager.h"
#include "features/orvo/orvo/service/LruResourcesService.h"
#include "libs/services/gameServerService/GameServerService.h"

namespace orvo {

void registerOrvo(runtime::ModuleCatalog& catalog) {
    // With this root, "control/LiveCmd" is registered as "features/orvo/orvo/control/LiveCmd".
    const std::string root = "features/orvo/orvo/";
    catalog.addClass<OrvoContext>(root + "OrvoContext");
    // The stage entries are registered with a lower-case first letter, unlike their headers
    // Stage.h and DesktopStage.h.
    catalog.add(root + "stage", loadStage);
    catalog.add(root + "desktopStage", desktopStage::loadDesktopStage);

    catalog.addClass<LiveCmd>(root + "control/LiveCmd");
    // The base of the cheque command, registered under a path of its own as well.
    catalog.addClass<HttpRequestCmd>(root + "control/HttpRequestCmd");
    catalog.addClass<StartApiAndLaunchACSCmd>(root + "control/StartApiAndLaunchACSCmd");
    catalog.addClass<StartApiAndLaunchFriendsServiceCmd>(root + "control/StartApiAndLaunchFriendsServiceCmd");
    catalog.addClass<StartApiAndLaunchChequeCmd>(root + "control/StartApiAndLaunchChequeCmd");
    catalog.addClass<OnLevelProgressUpdateCmd>(root + "control/OnLevelProgressUpdateCmd");
    catalog.addClass<OnFailSafeEventCmd>(root + "control/OnFailSafeEventCmd");
    catalog.addClass<BonusGameFailSafeCmd>(root + "control/BonusGameFailSafeCmd");
    catalog.addClass<OnScriptErrorEventCmd>(root + "control/OnScriptErrorEventCmd");
    catalog.addClass<OnReenterAppThroughUrlCmd>(root + "control/OnReenterAppThroughUrlCmd");
    catalog.addClass<OnPickASeatEventCmd>(root + "control/OnPickASeatEventCmd");

    catalog.addClass<LiveCmdsManager>(root + "service/LiveCmdsManager");
    catalog.addClass<GameServerListener>(root + "service/GameServerListener");
    catalog.addClass<ExternalEventsService>(root + "service/ExternalEventsService");
    // The class is LRUResourcesService; its module, and so the configured class entry, LruResourcesService.
    catalog.addClass<LRUResourcesService>(root + "service/LruResourcesService");

    // Written in full because this service lives outside the package root. GameServerListener does
    // not use this path: it asks its context's factory for the id "gameServer".
    catalog.addClass<GameServerService>("libs/services/gameServerService/GameServerService");
}

}  // namespace orvo
