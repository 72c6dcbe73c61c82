/*
 * Decides, before a machine change, whether the current bonus game has to go. The question arises
 * only when memory is low or the casino has more than one bonus game. Then the name from
 * getCurrentBonus is compared with the chosen machine's record from getGameDataForGame, and a
 * mismatch dispatches the kill event. The early exits complete the command as well.
 */
#include "features/orvo/orvo/control/OnPickASeatEventCmd.h"

#include "host/modules/Events.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/SlotsGame.h"
#include "libs/mvc/base/Event.h"
#include "runtime/Table.h"
#include "util/hostModule.h"

namespace orvo {

namespace {

constexpr const char* kCaller = "OnPickASeatEventCmd:execute";

bool nonEmptyText(const Value& v) { return v.isString() && !v.asString().empty(); }

}  // namespace

std::optional<std::string> OnPickASeatEventCmd::getCurrentBonus() {
    auto slots = hostModule<host::SlotsGame>(kCaller);
    if (!slots) return std::nullopt;
    Value running = slots->getCurrBonusUIName();
    Value onDownload = slots->getCurrRunOnDownloadBonusUIName();
    // The running game wins over the one waiting for its download; having both only raises an
    // alert.
    if (nonEmptyText(running)) {
        if (nonEmptyText(onDownload))
            logAlert("shouldn't have currRunOnDownloadBonusUIName when there's currBonusUIName");
        return running.asString();
    }
    if (nonEmptyText(onDownload)) return onDownload.asString();
    return std::nullopt;
}

TableRef OnPickASeatEventCmd::getGameDataForGame(const Value& uiName) {
    auto slots = hostModule<host::SlotsGame>(kCaller);
    TableRef games = slots ? slots->getGamesData() : nullptr;
    if (!games) return nullptr;
    TableRef found;
    games->forEach([&](const Value& k, const Value& record) {
        // Returning true moves on to the next entry and false stops, so the first match is kept.
        // Entries under non-numeric keys are passed over.
        if (!k.isNumber() || !record.isTable() || record.asTable()->get("uiName") != uiName) return true;
        found = record.asTable();
        return false;
    });
    return found;
}

void OnPickASeatEventCmd::execute(const TableRef& event) {
    log("OnPickASeatEventCmd:execute");
    Value payload = Event::payload(event);
    auto slots = hostModule<host::SlotsGame>(kCaller);
    auto utils = hostModule<host::ScriptUtils>(kCaller);
    if (!event || !payload.isTable() || !slots || !utils) {
        complete();
        return;
    }
    bool memoryLow = utils->isMemoryLow();
    // With enough memory and a single bonus game nothing has to be freed, so the command ends
    // here.
    if (!memoryLow && !(slots->getNumOfBonusGamesInCasino() > 1)) {
        complete();
        return;
    }
    auto current = getCurrentBonus();
    TableRef chosen = current ? getGameDataForGame(payload.asTable()->get("gameUIName")) : nullptr;
    if (chosen) {
        // A present name counts, even an empty one; the current bonus game's name is never empty.
        Value bonusGameName = chosen->get("bonusGameName");
        // While "A" is current, a machine naming "A" keeps it and one naming "B" kills it; a
        // machine with no name kills it only when memory is low.
        bool kill = bonusGameName.isNil() ? memoryLow : bonusGameName != Value(*current);
        if (kill) {
            if (auto events = hostModule<host::Events>(kCaller)) events->dispatch("KILL_CURRENT_BONUS_GAME_EVENT");
        }
    }
    complete();
}

}  // namespace orvo
