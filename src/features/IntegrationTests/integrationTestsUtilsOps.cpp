// The scenario operations of the runner's library and its cheat activation.
#include <cmath>
#include <memory>

#include "features/IntegrationTests/integrationTestsUtils.h"
#include "host/modules/GameFrame.h"
#include "host/modules/GameScene.h"
#include "host/modules/GamesMenu.h"
#include "host/modules/Http.h"
#include "host/modules/IntegrationTests.h"
#include "host/modules/Popup.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/UserActivityLogger.h"
#include "host/modules/Users.h"
#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "runtime/Text.h"
#include "util/hostModule.h"

namespace orvo::integrationTests {

using runtime::Table;

namespace {

// LOG_ERROR takes its position here, so the reported line is the one in this helper; the caller's
// name in the text tells which operation lacked the module. The result is non-null.
template <class T>
std::shared_ptr<T> need(std::string_view caller) {
    auto module = orvo::hostModule<T>();
    if (!module) LOG_ERROR({std::string(caller) + " - the host offers no " + std::string(T::kName)});
    return module;
}

// Drops the text when no state is current, whereas the LOG_ functions would raise.
void say(const std::string& text) {
    if (auto* s = runtime::ScriptState::current()) s->print(text);
}

void sleepFor(double milliseconds) { need<host::ScriptUtils>("sleep")->sleep(milliseconds); }

// Text such as "50" counts as its number, and a value that can't be converted counts as 0. A
// missing amount therefore enters the balance sums as 0 instead of raising by itself.
double number(const Value& v) { return runtime::toNumber(v).value_or(0); }

std::string text(const Value& v) { return runtime::toText(v); }

// Looks inside the result's eventData, not at its top level, where the handlers put flags such as
// wonReSpin.
Value readField(const TableRef& result, const char* name) { return PROTECTED_RETRIEVE(Value(result), name); }

// Read from the globals at each use, so changes made by a script are seen; nil when no state is
// current.
Value cheatsTable() {
    auto* s = runtime::ScriptState::current();
    return s ? s->global("cheatsTable") : Value();
}

}  // namespace

// The names decide how many parameters are written, and each takes the value at its own position.
// For id 100 with stoppoint and fsmtype the result is
// base?id=100&stoppoint=FSM&fsmtype=LUCKY_SPIN; without names just the id is sent.
std::string buildUrlWithParams(const std::string& base, const Value& id, const Value& names, const Value& values) {
    // Names and values are encoded, so no value adds a parameter or changes the path.
    std::string url = base + "?id=" + runtime::percentEncode(text(id));
    const TableRef& list = names.asTable();
    size_t n = list ? list->length() : 0;
    for (size_t i = 1; i <= n; ++i) {
        url += "&" + runtime::percentEncode(text(list->get(static_cast<double>(i)))) + "=" +
               runtime::percentEncode(text(runtime::field(values, static_cast<double>(i))));
    }
    return url;
}

// Finds the cheat, builds its URL, sends the request and waits for the activity that the
// completion callback logs. Nothing is returned from the request itself.
void applyCheat(const Value& nameKey, const Value& values) {
    LOG_INFO({"applyCheat - name key: " + text(nameKey)});
    if (!nameKey.isString())
        LOG_ERROR(
            {"applyCheat - Must provide a valid name key, which is of type string. instead got: ", text(nameKey)});
    Value table = cheatsTable();
    Value id = runtime::field(runtime::field(table, "nameKeyToIDMap"), nameKey);
    // The map is a field of the same table, so its own name is turned away here along with unknown
    // names.
    if (id.isNil() || nameKey == Value("nameKeyToIDMap"))
        LOG_ERROR({"applyCheat - Couldn't find the nameKey:", nameKey});
    Value entry = runtime::field(table, nameKey);
    LOG_INFO(
        {"applyCheat - " + text(nameKey) + " id: " + text(id) + " usage: " + text(runtime::field(entry, "usage"))});
    // The path is appended without a slash, so the subdomain's URL has to end with one.
    std::string base = need<host::Http>("applyCheat")->getUrlForSubDomain("login") + "v2/cheat/cheat";
    Value params = runtime::field(entry, "params");
    size_t expected = params.isTable() ? params.asTable()->length() : 0;
    // The count is checked only for a table of values. Anything else is ignored, and the entry's
    // defaults are used below. A cheat without parameters accepts an empty table.
    if (values.isTable() && values.asTable()->length() != expected)
        LOG_ERROR({"applyCheat - number of params provided is not coherented with number of params for cheat"});
    std::string url =
        buildUrlWithParams(base, id, params, values.isTable() ? values : runtime::field(entry, "defaultValues"));
    LOG_INFO({"applyCheat - request: " + url});
    // Taken from the globals by name, so a scenario may put its own callback there. It must log
    // CHEAT_ACTIVATED on success, or the wait below runs out.
    Value callback = runtime::ScriptState::current()->global("onCompleteActivateCheatRequestIntegTest");
    need<host::Http>("applyCheat")->sendRequestNew(url, {}, callback.asFunction(), "GET");
    // A failed cheat raises in the callback, not here. This wait then times out and, if a button
    // was pressed earlier in the scenario, presses it again before it fails.
    waitForEventWrapper("CHEAT_ACTIVATED");
}

// On the main thread: the waiting scenario learns the outcome only through the user activity.
void onCompleteActivateCheatRequestIntegTest(const Value& response) {
    if (!response.isTable()) LOG_ERROR({"cheat http request failed!"});
    Value success = runtime::field(response, "success");
    // The flag may arrive as a boolean or as text, and both forms of true count.
    if (success == Value(true) || success == Value("true")) {
        need<host::UserActivityLogger>("onCompleteActivateCheatRequestIntegTest")->logUserActivity("CHEAT_ACTIVATED");
        return;
    }
    LOG_ERROR({"cheat http request succeeded, but acticvation itself failed!"});
}

// A missing table is logged and skipped, not raised, so this can be called while debugging a
// broken setup.
void printAllCheats() {
    Value table = cheatsTable();
    if (!table.isTable()) {
        LOG_INFO({"Error. cheatsTable was not initialized properly."});
        return;
    }
    LOG_INFO({"Utils print all cheats"});
    recursive_log(table);
}

// Logs in and waits until the lobby and its pages are ready. The waits are sequential, each with
// its own timeout, so the whole login can take longer than one default wait.
void login() {
    LOG_INFO({"login"});
    auto harness = need<host::IntegrationTests>("login");
    bool first = harness->login();
    waitForEventWrapper("USER_LOGGED_IN");
    LOG_INFO({"Login complete."});
    // Read once the login event has arrived. For a first login an active guide is the sign of a
    // freshly reset user, and its absence fails the scenario.
    bool guide = harness->isGuideActive();
    if (first) {
        LOG_INFO({"first time login - checking user was properly reseted"});
        ASSERT(Value(guide), {"Error - the new allocated user was not reseted properly"});
        LOG_INFO({"first time login - waiting for scene loading finished"});
    }
    waitForEventWrapper("ON_SMART_LOBBY_SHOWN");
    waitForEventWrapper("PORTAL_PAGES_INITIALIZED");
    // Drops a PORTAL_HIDDEN left over from the login, so that a later wait for it needs a new
    // event.
    harness->clearEvent("PORTAL_HIDDEN");
}

// Closes popups one after another until none is shown. A truthy argument forces the first round
// even with no popup up, and that round then fails if none appears within the wait.
void closePopups(const Value& waitIfNoPopupQueued) {
    auto popups = need<host::Popup>("closePopups");
    bool more = waitIfNoPopupQueued.truthy() || popups->isPopupShown();
    static const char* const kCloseIds[] = {
        "xBtn",       "closeButton",   "closeBtn", "close", "settingsMenu_closeButton",
        "collectBtn", "collectButton", "collect"};
    while (more) {
        TableRef shown = waitForEventWrapper("POPUP_DISPLAYED");
        Value sceneId = readField(shown, "sceneId");
        LOG_INFO({"popup displayed: " + text(sceneId)});
        TableRef buttons = getActiveButtonsWrapper(sceneId, true);
        Value chosen;
        // Takes the first active button whose id is in the list. The order of the scene's buttons
        // decides between several matches, not the order of kCloseIds.
        for (size_t i = 1; i <= buttons->length() && chosen.isNil(); ++i) {
            auto entity = buttons->get(static_cast<double>(i)).as<host::Entity>();
            Value id = entity ? entity->id() : Value();
            for (const char* close : kCloseIds)
                if (id == Value(close)) chosen = id;
        }
        // With no known closing id the last active button is tried. The list can't be empty here,
        // because getActiveButtonsWrapper raises in that case.
        if (chosen.isNil()) {
            auto last = buttons->get(static_cast<double>(buttons->length())).as<host::Entity>();
            chosen = last ? last->id() : Value();
        }
        sleepFor(5000);
        pressButtonWrapper(sceneId, chosen);
        // The closing has to be confirmed before the next check, or the popup just pressed could
        // still count as shown and start another round.
        waitForEventWrapper("POPUP_CLOSED");
        more = popups->isPopupShown();
    }
}

void handleReSpin(const TableRef& spinResult) {
    say("handleReSpin");
    // Set on the result itself, not in its eventData, so readField doesn't see it.
    spinResult->set("wonReSpin", true);
}

void handleRegularSpin(const TableRef&) { say("handleRegularSpin"); }

// Presses the spin button and follows the spin through the bet's balance update, the end of the
// spin, an optional free-spin, respin or balloon stage, and the final balance update. With
// assertBalance on, the sums are checked after the bet and again at the end. The returned table is
// the SPIN_ENDED result with the two balances added.
TableRef runSpinSequence(const Value& options) {
    LOG_INFO({"************************ SPINNNINNGG*****************"});
    if (!need<host::SlotsGame>("runSpinSequence")->getCurrent())
        LOG_ERROR({"Error - runSpinSequence failed! There is no opened machine!"});
    // Just nil falls back to the default, so an explicit false, as for assertBalance, is kept.
    auto option = [&](const char* key, Value fallback) {
        Value v = runtime::field(options, key);
        return v.isNil() ? fallback : v;
    };
    Value assertBalance = option("assertBalance", true);
    Value buttonName = option("buttonName", "m_spinButton");
    Value sceneName = option("sceneName", "SlotsView");
    Value expectedBonus = option("expectedBonus", {});
    Value expectedTotalBet = option("expectedTotalBet", {});
    Value fsmSpins = option("FSMSpins", {});
    Value spinStop = option("spinStop", false);
    if (options.isTable()) {
        say("printing params table:");
        recursive_log(options);
    }
    const std::pair<const char*, const Value*> shown[] = {{"assertBalance", &assertBalance},
                                                          {"buttonName", &buttonName},
                                                          {"sceneName", &sceneName},
                                                          {"expectedBonus", &expectedBonus},
                                                          {"expectedTotalBet", &expectedTotalBet},
                                                          {"FSMSpins", &fsmSpins},
                                                          {"spinStop", &spinStop}};
    for (const auto& [name, value] : shown) say(std::string(name) + " is: " + text(*value));
    // Compared with exact true: a script that passes 1 or "true" turns the balance checks off.
    bool checks = assertBalance == Value(true);

    // Must come before the press. An update left from earlier would otherwise be taken for the one
    // caused by the bet, and the first balance check would compare the wrong numbers.
    need<host::IntegrationTests>("runSpinSequence")->clearEvent("BALANCE_UPDATED");
    double before = need<host::Users>("runSpinSequence")->myBalance();
    sleepFor(500);
    pressButtonWrapper(sceneName, buttonName);
    TableRef update = waitForEventWrapper("BALANCE_UPDATED");
    Value verUpdated = readField(update, "balanceVerUpdated");
    Value version = readField(update, "balanceVersion");
    // An update flagged "false" is passed over and the next one used, unless its version is -1.
    // With "false" and version 7 a second wait follows; with "false" and -1 the first update
    // stands.
    if (verUpdated == Value("false") && text(version) != "-1") {
        LOG_INFO(
            {"got a balance update event with flag 'balanceVerUpdated' false. waiting for another balance "
             "update event.."});
        update = waitForEventWrapper("BALANCE_UPDATED");
    }
    double afterBet = number(readField(update, "newBlanace"));
    // Presses the same button a second time, 150 ms after the bet's balance update has been
    // received.
    if (spinStop.truthy()) {
        sleepFor(150);
        pressButtonWrapper(sceneName, buttonName);
    }
    TableRef result = waitForEventWrapper("SPIN_ENDED");
    Value totalBet = readField(result, "totalBet");
    Value chipsWon = readField(result, "chipsWon");
    Value bonusCoins = readField(result, "bonusCoins");
    // The text "0" keeps the log and the comparison with expectedBonus working when the field is
    // absent.
    if (bonusCoins.isNil()) {
        LOG_WARN({"didn't get bonusCoins field. using 0."});
        bonusCoins = "0";
    }
    if (checks) {
        // A balance of 1000 with a bet of 50 should leave 950: 1000 - 50 - 950 = 0. Up to 2 either
        // way is accepted, while expectedTotalBet below must match exactly.
        double diff = before - number(totalBet) - afterBet;
        ASSERT(Value(std::fabs(diff) <= 2),
               {"ASSERT FAILED. total bet calculation went wrong. diff is: ", runtime::numberText(diff)});
        if (!expectedTotalBet.isNil())
            ASSERT(Value(number(totalBet) == number(expectedTotalBet)), {"totalBet doesn't equal expectedTotalBet"});
    }
    // A free-spin win takes precedence over respin data, so at most one of the three handlers
    // runs. The flag is matched as the text "true", while wonTreat below is matched as a boolean.
    if (readField(result, "wonFreeSpin") == Value("true")) {
        LOG_INFO({"before handleFSM()"});
        handleFSM(result, fsmSpins);
        LOG_INFO({"after handleFSM()"});
    } else if (runtime::ScriptState::current()->global("respinData").truthy()) {
        handleReSpin(result);
    } else {
        handleRegularSpin(result);
    }
    if (readField(result, "wonTreat") == Value(true)) {
        LOG_INFO({"got balloon from spin result.."});
        // Repeated at the top level so that the caller can test it next to wonReSpin, without
        // going through eventData.
        result->set("wonTreat", true);
        waitForEventWrapper("BALLOON_INFLATE_COMPLETE");
    }
    LOG_INFO({"waiting for another balance_update..."});
    // The second stage of the balance: this update is expected to include the winnings, where the
    // earlier one showed only the bet taken off.
    double finalBalance = number(readField(waitForEventWrapper("BALANCE_UPDATED"), "newBlanace"));
    // Read again because handleFSM replaces chipsWon in the event data with the total over all
    // free spins. The value read before it would leave those wins out of the final sum.
    chipsWon = readField(result, "chipsWon");
    const std::string stars = "************************  ";
    LOG_INFO({stars + "balanceBefore: " + runtime::numberText(before)});
    LOG_INFO({stars + "chipsWon is: " + text(chipsWon)});
    LOG_INFO({stars + "bonusCoins is: " + text(bonusCoins)});
    LOG_INFO({stars + "totalBet is: " + text(totalBet)});
    LOG_INFO({stars + "balanceAfterDecreasedBet: " + runtime::numberText(afterBet)});
    LOG_INFO({stars + "finalBalance: " + runtime::numberText(finalBalance)});
    if (checks) {
        // With 1000 before, a bet of 50 and 90 won in total, the final balance should be 1040:
        // 1000 + 90 - 50 - 1040 = 0. bonusCoins isn't part of the sum; it is only compared with
        // expectedBonus.
        double diff = before + number(chipsWon) - number(totalBet) - finalBalance;
        ASSERT(Value(std::fabs(diff) <= 2),
               {"ASSERT FAILED. final balance calculation went wrong. diff is: ", runtime::numberText(diff)});
        LOG_INFO({"Balance updated successfully!"});
        if (!expectedBonus.isNil())
            ASSERT(Value(number(bonusCoins) == number(expectedBonus)), {"bonusCoins doesn't equal expectedBonus"});
    }
    result->set("finalBalance", finalBalance);
    result->set("balanceAfterDecreasedBet", afterBet);
    return result;
}

// Plays the free spins to their end and writes their total back into the given result, then
// collects from the summary. The number of spins must come from the caller, since it isn't read
// from the event.
void handleFSM(const TableRef& spinResult, const Value& spins) {
    say("handleFSM");
    if (!runtime::toNumber(spins)) LOG_ERROR({"handleFSM - a free-spin win needs the number of free spins (FSMSpins)"});
    waitForEventWrapper("SCRATCH_VIEW_DISPLAYED");
    pressButtonInsideEntity("SlotsView", "m_pick2", "m_pickButton");
    // Starts from the chips of the spin that won the free spins. If that spin won 20 and two free
    // spins win 30 and 40, the total is 90.
    double total = number(readField(spinResult, "chipsWon"));
    TableRef last;
    double count = number(spins);
    for (double i = 1; i <= count; ++i) {
        // The timer is in milliseconds, so each free spin may take up to 40 minutes before the
        // wait gives up.
        last = waitForEventWrapper("SPIN_ENDED", Value(Table::record({{"timer", 2400000}})));
        total += number(readField(last, "chipsWon"));
        LOG_INFO({"free spin #" + runtime::numberText(i) + " total so far: " + runtime::numberText(total)});
    }
    recursive_log(Value(last));
    // The handle shares the table with the result, so writing to it changes what readField returns
    // to runSpinSequence afterwards. Without event data a new table is attached for the same
    // purpose.
    TableRef data = spinResult->get("eventData").asTable();
    if (!data) {
        data = Table::make();
        spinResult->set("eventData", data);
    }
    data->set("chipsWon", total);
    data->set("wonFSM", true);
    auto scenes = need<host::GameScene>("handleFSM");
    LOG_INFO({"printing scenes in summary view"});
    scenes->printAllActiveScenes();
    // Leaves the summary view 20 seconds before its button is pressed. The scenes are logged on
    // both sides of the wait and press, which helps when the button isn't found.
    sleepFor(20000);
    pressButtonWrapper("SlotsView", "collectBtn");
    LOG_INFO({"printing scenes in summary view after waiting"});
    scenes->printAllActiveScenes();
}

// Follows one balloon from display through inflation to popping, then checks that the user's
// coins, xp or lp grew by the treat amount. The type and id must agree at both stages, so events
// of two different balloons can't be mixed.
void handleBalloonWrapper(const Value& treatAmount, const Value& expectedType) {
    LOG_INFO({"handleBalloonWrapper - treat amount: " + text(treatAmount) + " expected type: " + text(expectedType)});
    // The accepted types are exactly "coins", "xp" and "lp". Each picks the user field read before
    // the pop, and below the event that reports the new value; a new type needs both.
    const char* valueField = expectedType == Value("coins") ? "balance"
                             : expectedType == Value("xp")  ? "xp"
                             : expectedType == Value("lp")  ? "lp"
                                                            : nullptr;
    if (!valueField) LOG_ERROR({"handleBalloonWrapper - expected type is not a valid type!"});
    auto users = need<host::Users>("handleBalloonWrapper");
    // Has to be read before the pop, since it is the base of the final comparison.
    double before = number(runtime::field(users->getData({}), valueField));
    TableRef displayed = waitForEventWrapper("BALLOON_DISPLAYED");
    Value treatId = readField(displayed, "treatId");
    Value treatType = readField(displayed, "treatType");
    LOG_INFO({"balloon displayed - treatId: " + text(treatId) + " treatType: " + text(treatType)});
    // Compared as text, so the check depends on how the values print and not on whether they
    // arrive as strings or as numbers.
    ASSERT(Value(text(treatType) == text(expectedType)),
           {"Error. Ballons type is different than expected type. resTreatType=", text(treatType),
            " expectedType=", text(expectedType)});
    TableRef inflated = waitForEventWrapper("BALLOON_INFLATE_COMPLETE");
    Value treatId2 = readField(inflated, "treatId");
    Value treatType2 = readField(inflated, "treatType");
    LOG_INFO({"balloon inflated - treatId: " + text(treatId2) + " treatType: " + text(treatType2)});
    ASSERT(Value(text(treatType2) == text(expectedType)),
           {"Error. Ballons type is different than expected type. resTreatType2=", text(treatType2),
            " expectedType=", text(expectedType)});
    ASSERT(Value(text(treatId) == text(treatId2)),
           {"Error. Ballons resTreatId is different between displayed and popped"});
    popTreatWrapper(treatId, users->getMyVindelId());
    // Each wait below first clears older events of its name, so the value comes from an update
    // that arrives after the pop was confirmed.
    auto clearing = Value(Table::record({{"clearPreviousEvent", true}}));
    double after = expectedType == Value("coins")
                       ? number(readField(waitForEventWrapper("BALANCE_UPDATED", clearing), "newBlanace"))
                   : expectedType == Value("xp")
                       ? number(readField(waitForEventWrapper("USER_XP_UPDATED", clearing), "newXp"))
                       : number(readField(waitForEventWrapper("USER_LP_UPDATED", clearing), "newLp"));
    LOG_INFO({"value before: " + runtime::numberText(before)});
    LOG_INFO({"value after: " + runtime::numberText(after)});
    LOG_INFO({"treat amount: " + text(treatAmount)});
    // From 1000 to 1100 with a treat of 100 gives 1100 - 1000 - 100 = 0; a difference of up to 2
    // is accepted.
    double diff = after - before - number(treatAmount);
    ASSERT(Value(std::fabs(diff) <= 2),
           {"ASSERT FAILED. TREAT BALANCE calculation went wrong. diff is: ", runtime::numberText(diff)});
}

// The button's id is "balloon" followed by the treat id and the user id: 7 and 42 give
// "balloon742". The press goes straight to the scene module and isn't recorded, so a retry in the
// wait would repeat an earlier button.
void popTreatWrapper(const Value& treatId, const Value& userId) {
    LOG_INFO({"popTreatWrapper - treatId: " + text(treatId) + " userId: " + text(userId)});
    need<host::GameScene>("popTreatWrapper")
        ->pressButton("balloons_assetsEnv", "balloon" + text(treatId) + text(userId), false);
    Value popped = readField(waitForEventWrapper("BALLOON_POPPED"), "treatId");
    LOG_INFO({"balloon popped - treatId: " + text(popped)});
    // Makes sure that the balloon reported as popped is the one pressed. With no message given,
    // the failure line holds only the standard heading.
    ASSERT(Value(text(popped) == text(treatId)));
}

// Scrolls the lobby to a venue and, unless told otherwise, enters it. Absent arguments mean venue
// 1, entering, and no WEXO.
void enterVenue(const Value& venueNum, const Value& enter, const Value& isWEXO) {
    Value venue = venueNum.isNil() ? Value(1) : venueNum;
    Value entering = enter.isNil() ? Value(true) : enter;
    Value wexo = isWEXO.isNil() ? Value(false) : isWEXO;
    LOG_INFO({"enterVenue - venueNum: " + text(venue) + " enterVenue: " + text(entering) + " isWEXO: " + text(wexo)});
    sleepFor(2000);
    // The arrow is pressed once per venue number, so venue 1 takes one press and venue 3 takes
    // three. Each scroll must finish before the next press.
    double pages = number(venue);
    for (double i = 1; i <= pages; ++i) {
        pressButtonWrapper("smart_lobby_paginator", "forwardArrowPaginator");
        waitForEventWrapper("PAGINATOR_SCROLL_TWEEN_COMPLETE");
    }
    // Only an exact true enters; any other given value leaves the lobby scrolled to the venue.
    if (entering == Value(true)) {
        sleepFor(1000);
        say("entering venue number " + text(venue));
        // The first "casino" entity is used for venue 1 and the second for every other number.
        pressButtonInsideEntity("smart_lobby_paginator", "casino", "button", pages == 1 ? 1 : 2);
        // The desktop runner has no device environment to enter: its arrival in the venue confirms the entry.
        waitForEventWrapper(wexo == Value(false) ? "USER_HAS_ENTERED_ENV" : "ON_VENUE_READY_TO_BE_SHOWN");
    }
    LOG_INFO({"Completed enterVenue() function"});
}

// The seat number is a 1-based position among the scene's active buttons, 1 when absent, and not
// an id. A number past the end finds no entity and fails.
void pickASeat(const Value& seatNum) {
    LOG_INFO({"Started pickASeat() function"});
    waitForEventWrapper("PICK_A_SEAT");
    TableRef buttons = getActiveButtonsWrapper("PickASeat");
    Value seat = buttons->get(runtime::toNumber(seatNum).value_or(1));
    auto entity = seat.as<host::Entity>();
    ASSERT(Value(entity != nullptr), {"pickASeat - there is no seat number ", text(seatNum)});
    Value id = entity->id();
    LOG_INFO({"pickASeat - button id: " + text(id)});
    // Guards against a position that belongs to another of the scene's active buttons, since the
    // list isn't limited to seats.
    ASSERT(Value(id == Value("arrowBtn")), {"ASSERT(button:id() == arrowBtn) Failed."});
    pressButtonWrapper("PickASeat", seat);
    waitForEventWrapper("GAME_DISPLAYED");
    LOG_INFO({"Completed pickASeat() function"});
}

// The machine's name is the id of an entity in the menu, and the "gameButton" of the first such
// entity is pressed.
void enterMachineFromGamesMenu(const Value& machineStr) {
    pressButtonInsideEntity("GamesMenu", machineStr, "gameButton");
}

void clickGamesMenuWrapper(const Value& machineStr) {
    LOG_INFO({"clickGamesMenuWrapper - machine button: " + text(machineStr)});
    // With an auto-show milestone the games button is neither awaited nor pressed, and the menu
    // has to appear without this code opening it.
    if (!need<host::GamesMenu>("clickGamesMenuWrapper")->getAutoShowMilestone()) {
        waitForEventWrapper("GAMES_BUTTON_DISPLAYED");
        pressButtonWrapper("gamesButtonScene", "gamesBtn");
    }
    waitForEventWrapper("GAMES_MENU_DISPLAYED");
    enterMachineFromGamesMenu(machineStr);
    waitForEventWrapper("GAMES_MENU_HIDDEN");
}

// Meant to be called before an action that shows the button again: clickGamesMenuWrapper doesn't
// clear old events itself, so its wait could be met by an earlier one.
void clearGamesButtonEvents() {
    auto harness = need<host::IntegrationTests>("clearGamesButtonEvents");
    harness->clearEvent("GAMES_BUTTON_DISPLAYED");
    harness->clearEvent("GAMES_BUTTON_HIDDEN");
}

bool isTimeRewardReady() { return need<host::GameFrame>("isTimeRewardReady")->isTimeRewardReady(); }

// Opens the bet panel and clicks one arrow up to the given number of times, once by default. Zero
// clicks just opens the panel.
void changeBetLeftOrRight(const Value& clickDirection, const Value& numOfClicks, const Value& slotViewName) {
    LOG_INFO({"changeBetLeftOrRight - direction: " + text(clickDirection) + " clicks: " + text(numOfClicks) +
              " scene: " + text(slotViewName)});
    if (clickDirection != Value("right") && clickDirection != Value("left"))
        LOG_ERROR(
            {"ERROR!, changeBetLeftOrRight got:", clickDirection, "as clickDirection. 'left' OR 'right' is excpected"});
    double clicks = runtime::toNumber(numOfClicks).value_or(1);
    Value view = slotViewName.isNil() ? Value("SlotsView") : slotViewName;
    need<host::GameScene>("changeBetLeftOrRight")->printAllActiveScenes();
    LOG_INFO({"Started changeBetLeftOrRight() function"});
    pressButtonWrapper(view, "m_betButton");
    waitForEventWrapper("BET_PANEL_OPENED");
    Value button = clickDirection == Value("right") ? Value("betRight") : Value("betLeft");
    bool active = true;
    // Stops early, without failing, once the arrow is no longer active: if 5 clicks are asked for
    // and it goes inactive after the third, three are made. The first click is made unchecked, and
    // each one waits for BET_CHANGED before the arrow is tested.
    for (double done = 0; done < clicks && active; ++done) {
        pressButtonWrapper(view, button);
        waitForEventWrapper("BET_CHANGED");
        active = checkButtonIsActive(view, button);
    }
    LOG_INFO({"Completed changeBetLeftOrRight() function"});
}

// Returns once the game is reported deleted, so a scenario can go on to the lobby without a wait
// of its own for the machine.
void leaveMachine() {
    LOG_INFO({"Started leaveMachine() function"});
    pressButtonWrapper("GameFrame", "casinosBtn");
    waitForEventWrapper("GAME_DELETED");
    LOG_INFO({"Completed leaveMachine() function"});
}

}  // namespace orvo::integrationTests
