/*
 * Shows the outcome of a race bonus, reports it, and collects its cheque when the button is
 * pressed. init first looks at the total win: a total of 0 marks the popup cancelled and returns
 * before sound, wiring, display and report, and moduleInitAnswer then gives "fail". Otherwise show
 * fills the entities the scene has, reportSummary sends the figures, and onCollect ends the popup.
 */
#include "popups/BonusRaceSummary.h"

#include "util/hostModule.h"

#include "host/modules/Analytics.h"
#include "popups/popupFields.h"

namespace orvo::popups {

using runtime::Table;

void BonusRaceSummary::init(const TableRef& params) {
    PopupBase::init(params);
    chequeId_ = chequeIdText(initParamsTable_->get("chequeId"));
    // Decided before any sound starts, so that a popup never shown plays no loop.
    Value totalWin = numberOf(initParamsTable_->get("totalWin"));
    // Only a numeric 0 cancels. A missing or unreadable total is not equal to 0, so the popup goes
    // on and show logs it.
    if (totalWin == Value(0)) {
        log("0 totalWin, cancelling...");
        cancelled_ = true;
        return;
    }
    startSound(Sound::Standard);
    wire("collect",
         runtime::Function::method<&BonusRaceSummary::onCollect, BonusRaceSummary>("BonusRaceSummary.onCollect"));
    show();
    reportSummary();
}

void BonusRaceSummary::show() {
    if (!scene_) return;
    Value racer = initParamsTable_->get("racerId");
    if (racer.isNil()) {
        logError("BonusRaceSummary - no racerId for the racer's pictures");
    } else {
        // Both pictures have child states named after the racer: racerId 3 selects "racer3".
        // Without an id they keep the state the scene gave them.
        for (const char* picture : {"picture", "smallpicture"})
            if (scene_->get(picture)) scene_->setChildState(picture, "racer" + runtime::toText(racer));
    }
    if (auto credits = scene_->get("credits"))
        credits->setNumberWithParams(numberOf(initParamsTable_->get("credits")), true, 0, false);
    if (auto score = scene_->get("score"))
        score->setNumberWithParams(numberOf(initParamsTable_->get("multiplier")), true, 0);
    auto field = scene_->get("totalWin");
    Value totalWin = numberOf(initParamsTable_->get("totalWin"));
    if (!totalWin.isNumber()) {
        // Not a cancel: the popup shows and collects, with the total left as the scene has it.
        log("BonusRaceSummary - totalWin is not a number: " + runtime::toText(initParamsTable_->get("totalWin")));
    } else if (field) {
        field->setNumberWithParams(totalWin, true, 0, false);
    }
}

// Sends the init record's values as they came, not the converted numbers on screen. Some change
// name on the way: UIName becomes gameBrand, multiplier becomes racerScore and shownState becomes
// state. Without Analytics nothing is reported.
void BonusRaceSummary::reportSummary() const {
    auto analytics = orvo::hostModule<host::Analytics>();
    if (!analytics) return;
    const auto& in = initParamsTable_;
    report("raceBonus", "summary", "showUserSummary",
           Table::record({{"racerId", in->get("racerId")},
                          {"raceRoundId", in->get("raceRoundId")},
                          {"xp", analytics->getXP()},
                          {"balance", analytics->getBalance()},
                          {"casinoLevel", analytics->getCasinoLevel()},
                          {"gameBrand", in->get("UIName")},
                          {"bonusCredits", in->get("credits")},
                          {"racerScore", in->get("multiplier")},
                          {"totalWin", in->get("totalWin")},
                          {"state", in->get("shownState")}}));
}

Value BonusRaceSummary::onCollect(runtime::Args) {
    // The handlers go first, so a second press during the collect finds no button wired.
    unwireAll();
    collectCheque("BonusRaceSummary", chequeId_, flyOut());
    playCollect();
    closePath();
    return {};
}

}  // namespace orvo::popups
