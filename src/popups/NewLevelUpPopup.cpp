/*
 * Shows a level-up and collects its bonus as the popup closes. Two roads lead to close(): a button
 * press through onClose, and update, which runs timeLeft_ down once onPopupLoaded has seen this
 * popup's own id. close() marks the popup as closing, stops the count, the listener and the
 * buttons, settles the cheque and closes the path last. release() only stops the count and
 * collects nothing.
 */
#include "popups/NewLevelUpPopup.h"

#include "util/hostModule.h"

#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "host/modules/GrantCollector.h"
#include "host/modules/ScriptController.h"
#include "popups/popupFields.h"

namespace orvo::popups {

void NewLevelUpPopup::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    chequeId_ = initParamsTable_->get("chequeId");
    popupId_ = initParamsTable_->get("uId");

    if (auto events = orvo::hostModule<host::Events>("NewLevelUpPopup")) {
        events->listenTo("POPUP_LOADED", Value(shared_from_this()),
                         runtime::Function::method<&NewLevelUpPopup::onPopupLoaded, NewLevelUpPopup>(
                             "NewLevelUpPopup.onPopupLoaded"));
        // Set only when a listener was really added, so stopListening knows whether there is one
        // to remove.
        listening_ = true;
    }
    // The countdown moves only when update is called; without those calls the popup waits for a
    // button.
    if (auto controller = orvo::hostModule<host::ScriptController>("NewLevelUpPopup"))
        controller->registerCallback("update", "update");
    auto close = runtime::Function::method<&NewLevelUpPopup::onClose, NewLevelUpPopup>("NewLevelUpPopup.onClose");
    wire("xBtn", close);
    wire("collectBtn", close);
    if (!scene_) return;

    showNumber(scene_, "levelText", numberOf(initParamsTable_->get("level")), true);
    auto bottom = scene_->get("btmPart");
    // The maximum bet and the bonus are both shown inside this part, so without it neither is.
    if (!bottom) return;
    auto maxBet = numberOf(initParamsTable_->get("nextLevelMaxBet"));
    // A value that numberOf does not turn into a number is treated like 0: the look has no maximum
    // bet.
    if (!maxBet.isNumber() || maxBet.asNumber() == 0) {
        bottom->setState("withoutMaxBet");
    } else {
        bottom->setState("withMaxBet");
        showNumber(scene_, "maxBet", maxBet, true, bottom);
    }
    showNumber(scene_, "amount", numberOf(initParamsTable_->get("bonusCoins")), true, bottom);
}

Value NewLevelUpPopup::onPopupLoaded(runtime::Args args) {
    // Only this popup's own arrival on screen starts the count; ids compare by kind too ("5" is not 5).
    if (closing_ || popupId_.isNil() || runtime::field(runtime::argAt(args, 0), "popupId") != popupId_) return {};
    counting_ = true;
    // One matching arrival is enough, so the listener goes now instead of staying until the popup
    // closes.
    stopListening();
    return {};
}

// Time before the arrival event does not count. From 10, frames of 0.5 leave 9.5, then 9, and the
// twentieth brings timeLeft_ to 0 and closes the popup.
void NewLevelUpPopup::update(double dt) {
    if (!counting_) return;
    timeLeft_ -= dt;
    if (timeLeft_ > 0) return;
    counting_ = false;
    close();
}

Value NewLevelUpPopup::onClose(runtime::Args) {
    close();
    return {};
}

// Once, whichever road comes first: a late "POPUP_LOADED" or a second press finds the popup closing.
void NewLevelUpPopup::close() {
    if (closing_) return;
    closing_ = true;
    counting_ = false;
    stopListening();
    unwireAll();
    auto flyOutRecord = flyOut();
    auto config = orvo::hostModule<host::AppConfig>();
    // With the setting off or the module missing, no cheque is accepted and a missing id raises no
    // alert.
    if (config && config->getBoolean("levelupBonusInCheque")) {
        // Without an id there is nothing to accept: the player gets an alert, the error is
        // reported, and the popup closes all the same.
        if (chequeId_.truthy()) {
            if (auto grants = orvo::hostModule<host::GrantCollector>("NewLevelUpPopup"))
                grants->acceptCheque(chequeId_, Value(flyOutRecord));
        } else {
            if (auto alerts = orvo::hostModule<host::Alerts>())
                alerts->showSimpleAlert("Level up", "Collect level up with no chequeId", "OK", true);
            if (auto analytics = orvo::hostModule<host::Analytics>())
                analytics->reportAnalytics("error", "onLevelup", "noChequeId", nullptr);
        }
    }
    closePath();
}

void NewLevelUpPopup::stopListening() {
    // Lets close() call this freely after onPopupLoaded has already removed the listener.
    if (!listening_) return;
    listening_ = false;
    // By the event id alone: the host drops only this popup's id-less listener of it.
    if (auto events = orvo::hostModule<host::Events>()) events->removeEventListener("POPUP_LOADED");
}

void NewLevelUpPopup::release() {
    // A later update then returns at once and can no longer reach close(), which would collect the
    // cheque.
    counting_ = false;
    PopupBase::release();
}

}  // namespace orvo::popups
