/*
 * Collects one text from the host's on-screen keyboard and hands it to a callback. A caller gives
 * the callback to init, then calls start, which registers three event listeners and shows the
 * keyboard. Key events overwrite the kept text, and done, cancel, destroy and reset all run
 * through endSession, which unregisters, closes the keyboard and calls back.
 */
#include "features/DevMenu/Cheats/CheatKeyboardView.h"

#include "features/DevMenu/DevMenuState.h"
#include "host/modules/Events.h"
#include "host/modules/KeyboardController.h"
#include "runtime/Class.h"
#include "runtime/ScriptError.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::devmenu {

using runtime::Value;

namespace {

// The order matters: start pairs indexes 0, 1 and 2 with the key, done and cancel handlers.
const std::string kEvents[] = {std::string(host::KeyboardController::KEY_PRESSED_EVENT),
                               std::string(host::KeyboardController::DONE_PRESSED_EVENT),
                               std::string(host::KeyboardController::CANCEL_PRESSED_EVENT)};

}  // namespace

// Without a callbackReference the earlier callback and its class both stay. The class is read only
// beside a new reference, so the two come from the same call.
void CheatKeyboardView::init(const runtime::TableRef& params) {
    log("CheatKeyboardView:init");
    _listenerId = kListenerId;
    Value callback = runtime::field(params, "callbackReference");
    if (!callback.isNil()) {
        callbackReference = callback.asFunction();
        callbackClass = runtime::field(params, "callbackClass");
    }
}

void CheatKeyboardView::start(const std::string& defaultText) {
    log("CheatKeyboardView:start, defaultText=", defaultText);
    auto events = hostModule<host::Events>("CheatKeyboardView:start");
    auto keyboard = hostModule<host::KeyboardController>("CheatKeyboardView:start");
    // Both modules are checked before the listeners are touched, so this throw leaves earlier
    // registrations as they were.
    if (!events || !keyboard) throw runtime::ScriptError("the host offers no keyboard");
    // A second start takes the registrations over rather than doubling them.
    stopListening();
    Value owner(self<CheatKeyboardView>());
    events->listenTo(kEvents[0], owner, runtime::Function::method<&CheatKeyboardView::onKeyPressed>("onKeyPressed"),
                     _listenerId);
    events->listenTo(kEvents[1], owner, runtime::Function::method<&CheatKeyboardView::onDonePressed>("onDonePressed"),
                     _listenerId);
    events->listenTo(kEvents[2], owner,
                     runtime::Function::method<&CheatKeyboardView::onCancelPressed>("onCancelPressed"), _listenerId);
    listening_ = true;
    // The keyboard appears after the registrations, so its first key event already finds a
    // listener.
    keyboard->show(defaultText);
}

void CheatKeyboardView::stopListening() {
    if (!listening_) return;
    listening_ = false;
    if (auto events = hostModule<host::Events>())
        for (const auto& id : kEvents) events->removeEventListener(id, _listenerId);
}

void CheatKeyboardView::endSession() {
    log("CheatKeyboardView:endSession");
    // The listeners go first: an event raised by closing the keyboard cannot enter endSession
    // again, and a callback that starts a new input keeps its new registrations.
    stopListening();
    if (auto keyboard = hostModule<host::KeyboardController>()) keyboard->close();
    if (callbackReference) (*callbackReference)({callbackClass, textValue});
}

void CheatKeyboardView::destroy() {
    log("CheatKeyboardView:destroy");
    endSession();
}

void CheatKeyboardView::reset() {
    log("CheatKeyboardView:reset");
    endSession();
}

void CheatKeyboardView::onKeyPressed(const runtime::TableRef& event) { textValue = runtime::field(event, "value"); }

void CheatKeyboardView::onDonePressed(const runtime::TableRef&) {
    log("CheatKeyboardView:onDonePressed");
    endSession();
}

void CheatKeyboardView::onCancelPressed(const runtime::TableRef&) {
    log("CheatKeyboardView:onCancelPressed");
    endSession();
}

Value loadCheatKeyboardView(runtime::ScriptState&, const std::string&) {
    auto& menu = DevMenuState::current();
    if (!menu.keyboard) menu.keyboard = std::make_shared<CheatKeyboardView>();
    return Value(menu.keyboard);
}

}  // namespace orvo::devmenu
