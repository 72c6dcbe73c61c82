/*
 * Turns the button clicks of a dialog into actions: travel to a machine, a store or web page, bus
 * events, rewards, the help panel. A handler logs through begin, acts, and ends in onClose, which
 * reaches the view whether it is a DialogOwner object or a table; the help handlers leave the
 * dialog open. init has to run first, since the handlers live on what it stores. Scene and view
 * are looked up anew in each call, so a click that comes after either has ended finds null or nil
 * instead of a dangling pointer.
 */
#include "clientUtils/SharedPopupUtils.h"

#include "clientUtils/CDSUtils.h"
#include "clientUtils/MachinesTravelingUtils.h"
#include "host/modules/AppConfig.h"
#include "host/modules/AppResources.h"
#include "host/modules/Entity.h"
#include "host/modules/Events.h"
#include "host/modules/GameFrame.h"
#include "host/modules/WebUtils.h"
#include "runtime/Bind.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::field;
using runtime::Function;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

constexpr size_t kPlayNowPrefixLength = 8;  // "playNow_"

// Without an Events module the event is dropped, and the calling handler still goes on to close
// the dialog.
void dispatch(const std::string& eventId, const Value& payload = {}) {
    if (auto events = hostModule<host::Events>("SharedPopupUtils", eventId)) events->dispatch(eventId, payload);
}

}  // namespace

void SharedPopupUtils::init(const TableRef& params) {
    runtime::Object::init(params);
    scene_ = field(params, "scene").as<host::Scene>();
    // Fills one of the two weak pointers, depending on the kind of view; owner() relies on the
    // other one staying empty.
    Value owner = field(params, "selfReference");
    if (owner.isTable()) {
        ownerTable_ = owner.asTable();
    } else {
        ownerObject_ = owner.asObject();
    }
    // Never interpreted here: it goes as it came to the travel call and into the closet event.
    clickFrom_ = field(params, "clickFrom");
    scope_ = field(params, "scope");
}

// Nil once the view has ended. Callers keep the result in a local variable while they use a raw
// DialogOwner pointer taken from it, so that the view can't end in the middle of the call.
Value SharedPopupUtils::owner() const {
    if (auto object = ownerObject_.lock()) return Value(object);
    if (auto table = ownerTable_.lock()) return Value(table);
    return {};
}

// A table view answers for whatever name it holds, a DialogOwner only for the names compared
// below; anything else is nil. A new name read through here therefore needs its own line for
// object views.
Value SharedPopupUtils::ownerField(const char* name) const {
    Value view = owner();
    if (view.isTable()) return view.asTable()->get(name);
    auto* dialog = dynamic_cast<const DialogOwner*>(view.asObject().get());
    if (!dialog) return {};
    // Compared as string_view, because == on two char pointers would compare addresses and not
    // text.
    std::string_view n = name;
    if (n == "flowId") return dialog->flowId();
    if (n == "assetData") return dialog->assetData();
    if (n == "initParamsTable") return dialog->initParamsTable();
    return {};
}

// With `drop` the listener goes before the handler acts, so a second click on the same button does
// not start the action again while the dialog closes. A call without an event table, a scene that
// has ended or an unknown dispatcherId drops nothing, and the handler carries on.
void SharedPopupUtils::begin(const char* name, const Value& ev, bool drop, bool debug) {
    std::string line = std::string("SharedPopupUtils:") + name;
    if (debug) {
        logDebug(line);
    } else {
        log(line);
    }
    if (!drop || !ev.isTable()) return;
    auto s = scene();
    if (auto button = s ? s->get(field(ev, "dispatcherId")) : nullptr) button->removeButtonClickEventListener();
}

// An empty name is no destination: nothing happens here, and the handlers close the dialog all the
// same.
void SharedPopupUtils::travel(const std::string& machine) {
    if (!machine.empty()) MachinesTravelingUtils::travelToMachine(machine, std::nullopt, clickFrom_);
}

// An object view is tried first and gets the optional itself. A table view has its `onClose`
// function called with the view as first argument, as a method call would do. If neither is there,
// an error is logged and nothing closes.
void SharedPopupUtils::onClose(std::optional<bool> closeBtnClicked) {
    log("SharedPopupUtils:onClose");
    Value view = owner();
    if (auto* dialog = dynamic_cast<DialogOwner*>(view.asObject().get())) {
        dialog->onClose(closeBtnClicked);
        return;
    }
    auto close = field(view, "onClose").asFunction();
    if (!close) {
        logError("SharedPopupUtils:onClose - the dialog view is gone or has no onClose");
        return;
    }
    // Without a value the argument is left out altogether, so the table's function can tell an
    // action's close from a button's.
    if (closeBtnClicked) {
        (*close)({view, Value(*closeBtnClicked)});
    } else {
        (*close)({view});
    }
}

void SharedPopupUtils::onOKClicked(const Value& ev) {
    begin("onOKClicked", ev, true);
    onClose(true);
}

void SharedPopupUtils::onCloseClicked(const Value& ev) {
    begin("onCloseClicked", ev, true);
    onClose(true);
}

void SharedPopupUtils::onCloseButtonClicked(const Value& ev) {
    begin("onCloseButtonClicked", ev, true);
    onClose(true);
}

void SharedPopupUtils::onPlayNowClicked(const Value& ev) {
    begin("onPlayNowClicked", ev, false);
    // The machine comes from the scope given at init, not from the event. A name that is no string
    // is turned into text first.
    Value machine = field(scope_, "machine");
    if (machine.truthy()) travel(runtime::toText(machine));
    onClose(std::nullopt);
}

// The machine is read from the id of the clicked button: "playNow_abc" has 11 characters, more
// than 8, so the text from index 8 on, "abc", is the destination. A bare "playNow_" has exactly 8
// and travels nowhere. Only the length is tested, so this handler belongs on ids that carry the
// prefix.
void SharedPopupUtils::onScopePlayNowClicked(const Value& ev) {
    begin("onScopePlayNow", ev, true);
    Value id = field(ev, "dispatcherId");
    if (id.isString() && id.asString().size() > kPlayNowPrefixLength)
        travel(id.asString().substr(kPlayNowPrefixLength));
    onClose(std::nullopt);
}

// The source name is a virtual call on an object view and a function field, called with the view,
// on a table. A view with neither leaves it nil, and the store is shown with that.
void SharedPopupUtils::onPreviewButtonClicked(const Value& ev) {
    begin("onPreviewButtonClicked", ev, true);
    Value view = owner();
    Value source;
    if (auto* dialog = dynamic_cast<const DialogOwner*>(view.asObject().get())) {
        source = dialog->getSourceName();
    } else if (auto get = field(view, "getSourceName").asFunction()) {
        source = (*get)({view});
    }
    CDSUtils::ShowStore(source, ownerField("flowId"));
    onClose(std::nullopt);
}

// The configuration is asked only when the host has no AppResources module; an AppResources
// without a link leads straight to the warning. The dialog closes whether or not a page was
// opened.
void SharedPopupUtils::onUpgradeNowClicked() {
    begin("onUpgradeNowClicked", {}, false);
    std::optional<std::string> url;
    if (auto resources = hostModule<host::AppResources>()) {
        url = resources->getStoreLink();
    } else if (auto config = hostModule<host::AppConfig>("SharedPopupUtils:onUpgradeNowClicked")) {
        url = config->getString("rateUsUrl");
    }
    if (!url || url->empty()) {
        logWarn("SharedPopupUtils:onUpgradeNowClicked - no store link and no \"rateUsUrl\", nothing to open");
    } else if (auto web = hostModule<host::WebUtils>("SharedPopupUtils:onUpgradeNowClicked")) {
        web->launchUrl(Value(*url));
    }
    onClose(std::nullopt);
}

void SharedPopupUtils::onJoinMatchButtonClicked(const Value& ev) {
    begin("onJoinMatchButtonClicked", ev, true);
    dispatch("SHOW_TOURNAMENTS_ENTER_MATCHES");
    onClose(std::nullopt);
}

void SharedPopupUtils::onOpenClosetButtonClicked(const Value& ev) {
    begin("onOpenClosetButtonClicked", ev, true);
    dispatch("OPEN_THE_CLOSET", Value(Table::record({{"clickFrom", clickFrom_}})));
    onClose(std::nullopt);
}

void SharedPopupUtils::onOpenEventButtonClicked(const Value& ev) {
    begin("onOpenEventButtonClicked", ev, true);
    // Each missing level reads as nil, so a view without init parameters gets here too. An event
    // name "Spring" gives "OPEN_THE_EVENT_Spring"; a name that is neither string nor number counts
    // as absent and leaves the bare prefix.
    Value name = field(field(ownerField("initParamsTable"), "params"), "eventName");
    dispatch("OPEN_THE_EVENT_" + (name.isString() || name.isNumber() ? runtime::toText(name) : std::string()));
    onClose(std::nullopt);
}

void SharedPopupUtils::onOpenRewardsButtonClicked(const Value& ev) {
    begin("onOpenRewardsButtonClicked", ev, true);
    if (auto frame = hostModule<host::GameFrame>("SharedPopupUtils:onOpenRewardsButtonClicked")) frame->showRewards();
    onClose(std::nullopt);
}

// First step of the help chain: the end of "enter" calls onHelpEnter, which wires the close button
// for onHelpCloseBtnClicked. The end state names this instance, not the dialog view, as
// selfReference, because the function it carries is a method of this class.
void SharedPopupUtils::onHelpBtnClicked(const Value& ev) {
    begin("onHelpBtnClicked", ev, false, true);
    auto s = scene();
    auto endState = Table::record(
        {{"selfReference", Value(self<SharedPopupUtils>())}, {"endStateFunction", handler("onHelpEnter")}});
    UxUtils::setStateWithParams(Value(Table::record({{"rootEnt", s ? Value(s) : Value()},
                                                     {"entId", "helpEnt"},
                                                     {"stateId", "enter"},
                                                     {"assetDatatable", ownerField("assetData")},
                                                     {"endState", endState}})));
}

void SharedPopupUtils::onHelpEnter(const Value& ev) {
    begin("onHelpEnter", ev, false, true);
    auto s = scene();
    if (!s) return;
    // The listener has done its work once "enter" is over; left in place, the end of a later state
    // such as "exit" could lead back here.
    if (auto fired = s->get(field(ev, "dispatcherId"))) fired->removeStateEndEventListener();
    if (s->get("helpCloseBtn"))
        s->addEventListener("helpCloseBtn", Value(self<SharedPopupUtils>()), handler("onHelpCloseBtnClicked"));
}

// Dropping the listener matches onHelpEnter, which adds it again the next time the panel opens.
// Called without an event, it only plays "exit".
void SharedPopupUtils::onHelpCloseBtnClicked(const Value& ev) {
    begin("onHelpCloseBtnClicked", ev, true, true);
    auto s = scene();
    if (auto help = s ? s->get("helpEnt") : nullptr) help->setState("exit");
}

// The published names are the keys that handler() looks up, so a handler missing here can't be
// wired by name. They may differ from the C++ name, as "onScopePlayNow" does. The table is static
// and knows no instance: whoever takes a function from it must pass the instance along. `onClose`
// goes through runtime::bind because it takes an optional bool and not a Value.
TableRef SharedPopupUtils::methods() {
    return Table::record({
        {"onOKClicked", Function::method<&SharedPopupUtils::onOKClicked>("onOKClicked")},
        {"onCloseClicked", Function::method<&SharedPopupUtils::onCloseClicked>("onCloseClicked")},
        {"onCloseButtonClicked", Function::method<&SharedPopupUtils::onCloseButtonClicked>("onCloseButtonClicked")},
        {"onPlayNowClicked", Function::method<&SharedPopupUtils::onPlayNowClicked>("onPlayNowClicked")},
        {"onScopePlayNow", Function::method<&SharedPopupUtils::onScopePlayNowClicked>("onScopePlayNow")},
        {"onPreviewButtonClicked",
         Function::method<&SharedPopupUtils::onPreviewButtonClicked>("onPreviewButtonClicked")},
        {"onUpgradeNowClicked", Function::method<&SharedPopupUtils::onUpgradeNowClicked>("onUpgradeNowClicked")},
        {"onJoinMatchButtonClicked",
         Function::method<&SharedPopupUtils::onJoinMatchButtonClicked>("onJoinMatchButtonClicked")},
        {"onOpenClosetButtonClicked",
         Function::method<&SharedPopupUtils::onOpenClosetButtonClicked>("onOpenClosetButtonClicked")},
        {"onOpenEventButtonClicked",
         Function::method<&SharedPopupUtils::onOpenEventButtonClicked>("onOpenEventButtonClicked")},
        {"onOpenRewardsButtonClicked",
         Function::method<&SharedPopupUtils::onOpenRewardsButtonClicked>("onOpenRewardsButtonClicked")},
        {"onHelpBtnClicked", Function::method<&SharedPopupUtils::onHelpBtnClicked>("onHelpBtnClicked")},
        {"onHelpEnter", Function::method<&SharedPopupUtils::onHelpEnter>("onHelpEnter")},
        {"onHelpCloseBtnClicked", Function::method<&SharedPopupUtils::onHelpCloseBtnClicked>("onHelpCloseBtnClicked")},
        {"onClose", runtime::bind("onClose", &SharedPopupUtils::onClose)},
    });
}

// Builds the table anew on each call; an unknown name gives no function.
runtime::FunctionRef SharedPopupUtils::handler(std::string_view name) const {
    return methods()->get(Value(std::string(name))).asFunction();
}

}  // namespace orvo
