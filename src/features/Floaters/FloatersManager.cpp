/*
 * Listens to five venue events and turns them into calls of the host's showFloater. init registers
 * one handler per event id, and destroy removes them under the same listener id. The handlers read
 * the event record, work out a user id, a state and extra parameters, and pass them to show, where
 * they are checked before the host is called. A win callout concerns the local player and takes
 * its state from winState; the other events name their users in the record.
 */
#include "features/Floaters/FloatersManager.h"

#include "host/modules/Events.h"
#include "host/modules/Floaters.h"
#include "host/modules/Users.h"
#include "runtime/Class.h"
#include "runtime/Function.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Function;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

using runtime::field;

namespace {

// The lists of the events, 1 to n; a value that is no list is a log line and shows nothing.
std::vector<Value> listOf(const TableRef& record, const char* key, const char* handler) {
    // A missing list gives an empty result without a log line, so the calling loop simply does not
    // run.
    Value list = field(record, key);
    if (list.isNil()) return {};
    if (!list.isTable()) {
        logError(std::string("FloatersManager.") + handler + " - " + key + " is no list", list);
        return {};
    }
    std::vector<Value> out;
    for (size_t i = 1; i <= list.asTable()->length(); ++i) out.push_back(list.asTable()->get(i));
    return out;
}

}  // namespace

void FloatersManager::init(const TableRef& initParams) {
    runtime::Object::init(initParams);
    listenerId_ = field(initParams, "scriptName");
    auto events = hostModule<host::Events>("FloatersManager.init");
    if (!events) return;
    Value owner(self<FloatersManager>());
    // Paired with kEvents by index, so both lists must keep the same order and length: index 2
    // joins "raceObstacle" to onRaceObstacle.
    const runtime::FunctionRef handlers[] = {
        Function::method<&FloatersManager::onShowTreat>("onShowTreat"),
        Function::method<&FloatersManager::onWinCallout>("onWinCallout"),
        Function::method<&FloatersManager::onRaceObstacle>("onRaceObstacle"),
        Function::method<&FloatersManager::onFloaterCalled>("onFloaterCalled"),
        Function::method<&FloatersManager::onFoaterWithAddParamsCalled>("onFoaterWithAddParamsCalled"),
    };
    for (size_t i = 0; i < std::size(kEvents); ++i) events->listenTo(kEvents[i], owner, handlers[i], listenerId_);
}

// Removes by event id and listenerId_, so listenerId_ must still hold the value init registered
// with.
void FloatersManager::destroy() {
    auto events = hostModule<host::Events>();
    if (!events) return;
    for (const char* eventId : kEvents) events->removeEventListener(eventId, listenerId_);
}

// A broken record goes before the type: BIG_WIN with brokeRecord true gives brokeRecord, otherwise
// bigWin. WIN1 to WIN3 and a nil type give nothing, and an unknown type is passed on as its own
// text.
std::optional<std::string> FloatersManager::winState(const Value& type, const Value& brokeRecord) {
    if (brokeRecord == Value(true)) return "brokeRecord";
    static const std::pair<const char*, const char*> kStates[] = {
        {"HUGE_WIN", "hugeWin"}, {"BIG_WIN", "bigWin"},   {"BROKE_RECORD", "brokeRecord"},
        {"EPIC_WIN", "epicWin"}, {"MEGA_WIN", "megaWin"},
    };
    for (auto [win, state] : kStates)
        if (type == Value(win)) return state;
    for (const char* quiet : {"WIN1", "WIN2", "WIN3"})
        if (type == Value(quiet)) return std::nullopt;
    if (type.isNil()) return std::nullopt;
    return runtime::toText(type);
}

void FloatersManager::show(const Value& userId, const Value& state, const Value& addParams) {
    // Event entries reach this point unchecked, so an entry without a user id or a text state is
    // dropped here and the caller's loop goes on with the next.
    if ((!userId.isString() && !userId.isNumber()) || !state.isString()) {
        logError("FloatersManager - a floater needs a user id and a state; it is not shown", userId, state);
        return;
    }
    if (auto floaters = hostModule<host::Floaters>("FloatersManager.showFloater"))
        floaters->showFloater(runtime::toText(userId), state.asString(), addParams);
}

Value FloatersManager::onShowTreat(const TableRef& record) {
    show(field(field(record, "initiator"), "stringUserId"), "sharedBalloons");
    return {};
}

Value FloatersManager::onWinCallout(const TableRef& record) {
    auto users = hostModule<host::Users>("FloatersManager.onWinCallout");
    if (!users) return {};
    std::string me = users->getMyVindelId();
    Value type = field(record, "type");
    auto state = winState(type, field(record, "brokeRecord"));
    if (!state) {
        // No state has two causes, and only the missing type is logged; WIN1 to WIN3 stay quiet.
        if (type.isNil()) logError("FloatersManager.onWinCallout - a win without a type shows no floater");
        return {};
    }
    show(me, *state, Table::record({{"winAmount", field(record, "amount")}, {"shortNumber", true}}));
    return {};
}

Value FloatersManager::onRaceObstacle(const TableRef& record) {
    Value amount = field(record, "amount");
    for (const auto& id : listOf(record, "userIds", "onRaceObstacle"))
        show(id, "raceObstacle", Table::record({{"winAmount", amount}}));
    return {};
}

Value FloatersManager::onFloaterCalled(const TableRef& record) {
    for (const auto& entry : listOf(record, "floaters", "onFloaterCalled")) {
        Value amount = field(entry, "amount");
        log("FloatersManager.onFloaterCalled", field(entry, "userId"), field(entry, "state"), amount);
        // An amount that does not convert to a number becomes nil, and the floater is still shown.
        auto number = runtime::toNumber(amount);
        show(field(entry, "userId"), field(entry, "state"),
             Table::record(
                 {{"winAmount", number ? Value(*number) : Value()}, {"shortNumber", field(entry, "shortNumber")}}));
    }
    return {};
}

Value FloatersManager::onFoaterWithAddParamsCalled(const TableRef& record) {
    for (const auto& entry : listOf(record, "floaters", "onFoaterWithAddParamsCalled")) {
        log("FloatersManager.onFoaterWithAddParamsCalled", field(entry, "userId"), field(entry, "state"));
        // The parameters go on as the entry holds them, without the number conversion of
        // onFloaterCalled.
        show(field(entry, "userId"), field(entry, "state"), field(entry, "addParams"));
    }
    return {};
}

Value loadFloatersManager(runtime::ScriptState& state, const std::string&) {
    state.bind<host::Events>();
    state.bind<host::Floaters>();
    state.bind<host::Users>();
    Value cls(runtime::Class::of<FloatersManager>("FloatersManager"));
    state.setGlobal("FloatersManager", cls);
    return cls;
}

}  // namespace orvo
