/*
 * Turns host events into calls of the staging module's functions and sends events of its own where
 * the module has no answer. `init` registers the listeners and then loads the module; the private
 * `on...Event` handlers only adapt the event arguments to the public methods, so direct calls and
 * events take the same path. Functions are looked up at each call, which is why a failed load
 * needs no special case: the lookup finds nothing. Once the base's `destroy` has set `destroyed`,
 * the control methods return at once.
 */
#include "libs/mvc/smartAsset/SmartGame.h"

#include "host/modules/Analytics.h"
#include "host/modules/Events.h"
#include "runtime/Class.h"
#include "runtime/ScriptError.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Args;
using runtime::Function;
using runtime::ScriptState;
using runtime::Table;

using runtime::field;

namespace {}  // namespace

void SmartGame::init(const TableRef& initParams) {
    runtime::Object::init(initParams);
    // Needed early: the failure report and the fallback events for focus and close all carry it.
    assetName = field(initParams, "assetName");
    Value stagingFile = stagingFileOf(initParams);
    if (initParams) initParams->forEach([](const Value& k, const Value& v) { log("SmartGame.init", k, v); });
    log("SmartGame.init assetName", assetName);
    log("SmartGame.init stagingFile", stagingFile);
    log("SmartGame.init assetUrl", field(initParams, "assetUrl"));
    log("SmartGame.init scriptUrl", field(initParams, "scriptUrl"));

    // Registered before the load, so that a machine whose staging module fails still answers focus and close.
    if (auto events = hostModule<host::Events>("SmartGame.init")) {
        Value owner(self<SmartGame>());
        auto listen = [&](const char* eventId, runtime::FunctionRef callback) {
            events->listenTo(eventId, owner, callback, Value(eventId));
        };
        listen(ENABLE_EVENT, Function::method<&SmartGame::onEnableEvent, SmartGame>("enable"));
        listen(SHOW_UI_EVENT, Function::method<&SmartGame::onShowUIEvent, SmartGame>("showUI"));
        listen(HIDE_UI_EVENT, Function::method<&SmartGame::onHideUIEvent, SmartGame>("hideUI"));
        listen(SET_FOCUSSED_EVENT, Function::method<&SmartGame::onSetFocussedEvent, SmartGame>("setFocussed"));
        listen(CLOSE_EVENT, Function::method<&SmartGame::onCloseEvent, SmartGame>("close"));
        listen(ON_ACTION_EVENT, Function::method<&SmartGame::onActionEvent, SmartGame>("onAction"));
    }

    // By the time this returns without a failure, the module's `run` has already been called. An
    // exception from `run` passes straight through `init`, so neither the error event nor the
    // report below is sent for it.
    auto failure = loadStaging(initParams);
    if (!failure) return;
    log("SmartGame.init failed to load the staging module", stagingFile, *failure);
    // The name goes out as text here, whereas the focus and close events pass the value as it was
    // received.
    dispatch(ERROR_EVENT, Value(Table::record({{"assetName", runtime::toText(assetName)}})));
    reportLoadFailure("machineCantLoad", *failure);
}

// For calls without a fallback: if the module lacks the function, nothing happens and nobody is
// told.
void SmartGame::callStaging(const char* name) {
    if (destroyed) return;
    if (auto fn = stagingFunction(name)) (*fn)({});
}

void SmartGame::dispatch(const char* eventId, const Value& payload) const {
    // Without an Events module the event is dropped.
    if (auto events = hostModule<host::Events>()) events->dispatch(eventId, payload);
}

void SmartGame::enable() { callStaging("enable"); }
void SmartGame::showUI() { callStaging("showUI"); }
void SmartGame::hideUI() { callStaging("hideUI"); }

// Either the module or the shell answers, not both: a module that has `setFocussed` gets the call,
// and the shell then sends no focus event itself.
void SmartGame::setFocussed() {
    if (destroyed) return;
    if (auto fn = stagingFunction("setFocussed")) {
        (*fn)({});
    } else {
        dispatch(ON_FOCUSSED_EVENT, Value(Table::record({{"assetName", assetName}})));
    }
}

// Follows the same either-or rule as `setFocussed`. It does not set `destroyed`, so a second close
// is handled like the first.
void SmartGame::close() {
    if (destroyed) return;
    if (auto fn = stagingFunction("close")) {
        (*fn)({});
    } else {
        dispatch(ON_CLOSED_EVENT, Value(Table::record({{"assetName", assetName}})));
    }
}

// The module receives the whole event table, not the inner `params`, which is read only for the
// log. With {params = {actionId = 7}} the log shows 7 and the function gets the outer table; a
// null table reaches it as nil.
void SmartGame::onAction(const TableRef& eventParams) {
    if (destroyed) return;
    Value params = field(eventParams, "params");
    if (params.isTable()) log("SmartGame.onAction actionId", params.asTable()->get("actionId"));
    if (auto fn = stagingFunction("onAction")) (*fn)({eventParams ? Value(eventParams) : Value()});
}

Value SmartGame::onEnableEvent(Args) {
    enable();
    return {};
}
Value SmartGame::onShowUIEvent(Args) {
    showUI();
    return {};
}
Value SmartGame::onHideUIEvent(Args) {
    hideUI();
    return {};
}
Value SmartGame::onSetFocussedEvent(Args) {
    setFocussed();
    return {};
}
Value SmartGame::onCloseEvent(Args) {
    close();
    return {};
}
// The one handler that uses its arguments, and of these only the first.
Value SmartGame::onActionEvent(Args args) {
    onAction(runtime::argAt(args, 0).asTable());
    return {};
}

Value loadSmartGame(ScriptState& state, const std::string&) {
    state.bind<host::Events>();
    state.bind<host::Analytics>();
    return Value(runtime::Class::of<SmartGame>("SmartGame"));
}

}  // namespace orvo
