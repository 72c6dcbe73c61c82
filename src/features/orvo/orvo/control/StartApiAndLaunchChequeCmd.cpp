/*
 * Fetches a cheque from the server after a game-server event and opens its popup. The event is
 * kept on the command before the request goes out, because the answer arrives in a separate
 * callback that still needs it. The answer then passes a chain of checks, and the first one that
 * fails ends the handling with no popup. When they all pass, the popup gets the answer's payload,
 * with the event merged into its smart asset.
 */
#include "features/orvo/orvo/control/StartApiAndLaunchChequeCmd.h"

#include "host/modules/Http.h"
#include "host/modules/Popup.h"
#include "libs/mvc/base/Context.h"
#include "util/hostModule.h"
#include "util/mytable.h"

namespace orvo {

using runtime::field;

void StartApiAndLaunchChequeCmd::execute(const TableRef& gameServerEvent) {
    log("StartApiAndLaunchChequeCmd:execute");
    event = gameServerEvent;
    auto http = hostModule<host::Http>("StartApiAndLaunchChequeCmd:execute");
    if (!http) return;
    http->sendRequestNew(http->getChequeUrl(), Value(self<StartApiAndLaunchChequeCmd>()),
                         runtime::Function::method<&StartApiAndLaunchChequeCmd::onComplete>("onComplete"));
}

void StartApiAndLaunchChequeCmd::onComplete(const Value& response) {
    logDebug("StartApiAndLaunchChequeCmd:onComplete");
    auto lobby = context();
    if (!lobby || lobby->isDestroyed) {
        log("StartApiAndLaunchChequeCmd: the lobby is gone, the cheque answer is dropped");
        return;
    }
    // Read before the answer is judged, since a failed answer carries its errorCode in the payload
    // too.
    Value body = field(response, "payload");
    if (!isGoodAnswer(response)) {
        logAlert("ErrorCode: " + runtime::toText(field(body, "errorCode")), "cheque api failed");
        biError("failed_cheque_smass_api");
        return;
    }
    if (!body.truthy()) {
        logAlert("no payload from the server", "cheque api error");
        biError("failed_cheque_smass_payload");
        return;
    }
    Value smartAsset = field(body, "smartAsset");
    if (!smartAsset.truthy()) {
        logAlert("no Cheque in the payload from the server", "Cheque smass api error");
        biError("failed_payload_no_cheque_smass");
        return;
    }
    Value chequeId = field(body, "chequeId");
    // Checked before the payload is changed, because the popup's key is built from this id.
    if (chequeId.isNil()) {
        logError("StartApiAndLaunchChequeCmd: the cheque has no chequeId, no popup is opened");
        return;
    }
    if (event) mytable::override(smartAsset, Value(event));
    // A chequeId of 42 gives "sp_42", which goes both into the payload and to the popup host.
    std::string assetKey = "sp_" + runtime::toText(chequeId);
    body.asTable()->set("assetKey", assetKey);
    if (auto popup = hostModule<host::Popup>("StartApiAndLaunchChequeCmd:onComplete"))
        popup->showPopup(assetKey, body, true);
}

void StartApiAndLaunchChequeCmd::onFailed(const Value&) {
    logDebug("StartApiAndLaunchChequeCmd:onFailed");
    error();
}

}  // namespace orvo
