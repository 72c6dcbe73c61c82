/*
 * Takes the player off the current machine when a "restart" fail-safe names the child game of that
 * machine, then reports the exit and shows an alert. A check that fails only skips the exit; the
 * command still completes.
 */
#include "features/orvo/orvo/control/BonusGameFailSafeCmd.h"

#include "host/modules/Alerts.h"
#include "host/modules/SlotsGame.h"
#include "libs/mvc/base/Event.h"
#include "runtime/Table.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::field;

void BonusGameFailSafeCmd::execute(const TableRef& event) {
    Value payload = Event::payload(event);
    if (event && payload.isTable() && field(payload, "action") == Value("restart")) {
        Value assetName = field(field(payload, "smartAssetModel"), "assetName");
        auto slots = hostModule<host::SlotsGame>("BonusGameFailSafeCmd:execute");
        // Each lookup yields null when the one before it did, so a non-null gameData below also
        // proves that slots is there for leaveGame.
        auto machine = slots ? slots->getCurrent() : nullptr;
        auto gameData = machine ? machine->getGameData() : nullptr;
        // A fail-safe that names no asset matches no machine.
        if (gameData && !assetName.isNil() && gameData->get("childGameUIName") == assetName) {
            slots->leaveGame(true);
            biKpi("failSafe", "leaveMachine", Value(runtime::Table::record({{"assetName", assetName}})));
            if (auto alerts = hostModule<host::Alerts>("BonusGameFailSafeCmd:execute"))
                alerts->showSimpleAlert("Leaving Machine", "An error occurred. Your credits are saved.", "OK", true);
        }
    }
    complete();
}

}  // namespace orvo
