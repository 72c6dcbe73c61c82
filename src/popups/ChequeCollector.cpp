/*
 * Shows one payout and collects it from either button through a single handler. init reads the
 * ids, the kind and the figure; the click then picks the route: a cheque id goes first, a grant
 * type counts only without one, and with neither the popup logs that and still closes.
 */
#include "popups/ChequeCollector.h"

#include "util/hostModule.h"

#include "host/modules/GrantCollector.h"
#include "popups/popupFields.h"

namespace orvo::popups {

void ChequeCollector::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    grantType_ = initParamsTable_->get("grantType");
    chequeId_ = initParamsTable_->get("chequeId");
    chequeType_ = initParamsTable_->get("chequeType");
    // Settled before the look is chosen and kept for the click, so a cheque is collected with a
    // type even when the opener gave none.
    if (!chequeType_.truthy()) chequeType_ = "coins";
    Value gift = initParamsTable_->get("giftAmount");
    if (!gift.truthy()) gift = initParamsTable_->get("amount");

    if (auto look = scene_ && chequeType_ == Value("lp") ? scene_->get("giftTypeEnt") : nullptr)
        look->setState("loyaltyState");
    if (scene_ && scene_->get("amount")) {
        showNumber(scene_, "amount", gift, false);
        popupUtils::centerTextOnPopUp(scene_, "amount");
    }
    // The close button collects too.
    auto collect = runtime::Function::method<&ChequeCollector::onCollect, ChequeCollector>("ChequeCollector.onCollect");
    wire("xBtn", collect);
    wire("ok", collect);
}

Value ChequeCollector::onCollect(runtime::Args) {
    unwireAll();
    auto flyOutRecord = flyOut();
    if (chequeId_.truthy()) {
        // Only the cheque route adds the type; a grant gets the fly-out record without it.
        flyOutRecord->set("chequeType", chequeType_);
        collectCheque("ChequeCollector", chequeId_, flyOutRecord);
    } else if (!grantType_.truthy()) {
        logNothingToCollect("ChequeCollector", "chequeId or grantType");
    } else if (auto grants = orvo::hostModule<host::GrantCollector>("ChequeCollector")) {
        grants->acceptGrant(grantType_, Value(flyOutRecord));
    }
    closePath();
    return {};
}

}  // namespace orvo::popups
