/*
 * Builds the parts of one context, drives them each frame and takes them apart again. init makes
 * the event manager, reporter, factory, model, view and controller in that order, then calls the
 * subclass hooks. update walks the updateables and afterwards lets the event manager process its
 * queue, which host events reach through postExternalEvent. An update may add or remove members or
 * destroy the context in mid-walk, so updating_, clearAfterWalk_ and the active flags put off
 * changes that would disturb the walk.
 */
#include "libs/mvc/base/Context.h"

#include <algorithm>
#include <utility>

#include "host/modules/Events.h"
#include "libs/mvc/base/AnalyticsReporter.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/Command.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/Class.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"
#include "util/mytable.h"

namespace orvo {

using runtime::Table;

using runtime::field;

namespace {

constexpr double kDefaultBiLevel = 20;

// A module's value, or nothing when it cannot be loaded.
Value tryRequire(const std::string& name) {
    // Without a current script state the result is nil. An error raised by require is caught and
    // only logged at debug level, so callers have to test the value.
    auto* state = runtime::ScriptState::current();
    if (!state) return {};
    Value result;
    if (auto error = runtime::protectedCall([&] { result = state->require(name); })) {
        logDebug("Context: cannot load " + name + ": " + *error);
        return {};
    }
    return result;
}

// Looks up the class in the module's flowIDToFlow table and creates an instance with null
// parameters. A module that is no table, an unknown id or an instance that is no Flow gives null,
// so callers need one check.
std::shared_ptr<Flow> makeFlow(const Value& flowModule, const Value& flowId) {
    Value table = flowModule.isTable() ? flowModule.asTable()->get("flowIDToFlow") : Value();
    Value cls = table.isTable() ? table.asTable()->get(flowId) : Value();
    auto flowClass = cls.as<runtime::Class>();
    return flowClass ? std::dynamic_pointer_cast<Flow>(flowClass->create(nullptr)) : nullptr;
}

}  // namespace

void Context::init(const TableRef& initParams) {
    TableRef params = initParams ? initParams : Table::make();
    // initParamsForAnalytics reads biParams as a table, so anything else is replaced by an empty
    // one, in the caller's own record if there is one.
    if (!params->get("biParams").isTable()) params->set("biParams", Table::make());
    initParamsForAnalytics(params->get("biParams"));

    eventManager = runtime::make<EventManager>();
    // Uses feature and biLevel, which initParamsForAnalytics has just settled.
    analyticsReporter = runtime::make<AnalyticsReporter>(
        Table::record({{"feature", feature}, {"biLevel", biLevel}, {"printReport", params->get("printReport")}}));

    auto factoryParams = Table::record({{"context", Value(self<Context>())}});
    for (const char* key :
         {"modelFile", "modelPath", "viewFile", "viewPath", "controlFile", "controlPath", "serviceFile", "servicePath"})
        factoryParams->set(key, params->get(key));
    factory = runtime::make<Factory>(factoryParams);

    assetVer = params->get("assetVer");
    updateables_.clear();
    updateablesToRemove_.clear();
    model = factory->getModel();
    // waitForEvent and setEvent use the model without a null check, so an empty table stands in
    // when the factory gives none.
    if (!model) model = Table::make();
    mytable::override(model, params->get("serverModel"));
    basePath = params->get("basePath");

    auto actorParams = Table::record({{"context", Value(self<Context>())}});
    view = runtime::make<View>(actorParams);
    controller = runtime::make<Controller>(actorParams);

    // The hooks run last, so an override finds the model, view and controller in place, and
    // initServices can build on what the three before it set up.
    initModel();
    initView();
    initController();
    initServices();
}

void Context::initParamsForAnalytics(const Value& biParams) {
    const auto& bi = biParams.asTable();
    Value level = field(bi, "biLevel");
    biLevel = level.isNil() ? Value(kDefaultBiLevel) : level;
    // A feature set by the subclass wins over the one in the record. The level above has no such
    // precedence: it is taken from the record each time, or is 20 when absent.
    if (!feature.empty()) return;
    Value named = field(bi, "feature");
    if (named.truthy()) {
        feature = runtime::toText(named);
    } else {
        logWarn("Missing mandatory field: self.feature");
        feature = "";
    }
}

void Context::destroy() {
    // The flag goes first: from here on addCommand and postExternalEvent refuse, also when a kill
    // further down calls them.
    isDestroyed = true;
    if (updating_ > 0) {
        // Destroyed by one of its own updates: the others are passed over, and the walk empties the list.
        for (auto& member : updateables_) member.active = false;
        clearAfterWalk_ = true;
    } else {
        updateables_.clear();
    }
    updateablesToRemove_.clear();
    if (controller) controller->resetAllCommands();
    // Queued events carry the context and waits may hold it: emptying the queue alone would keep it alive.
    if (eventManager) eventManager->close();
    // The list empties first: a kill may make or free commands.
    for (const auto& command : detachCommands()) command->kill();
    if (factory) factory->releaseContext(Value(self<Context>()));
}

// Commands that outlive the context no longer point at it.
Context::~Context() { detachCommands(); }

// Unlinks the whole list and returns shared references to the commands that can still be locked,
// so that destroy can kill them without one being freed under it. The destructor drops the result
// and needs only the cleared links.
std::vector<std::shared_ptr<Command>> Context::detachCommands() {
    std::vector<std::shared_ptr<Command>> held;
    for (Command* command = firstCommand_; command;) {
        // Read before the links are cleared below, or the walk would end after one command.
        Command* next = command->listing_.next;
        // A command whose last holder is gone is being freed: it is no longer running.
        if (auto object = command->weak_from_this().lock()) held.push_back(std::static_pointer_cast<Command>(object));
        command->listing_.context = nullptr;
        command->listing_.previous = command->listing_.next = nullptr;
        command = next;
    }
    firstCommand_ = lastCommand_ = nullptr;
    return held;
}

// Appends to a list linked through the commands themselves. Adding a command twice changes
// nothing. One listed with another context leaves that list first, as its single pair of links can
// serve only one. After destroy the call is ignored.
void Context::addCommand(Command& command) {
    if (isDestroyed || command.listing_.context == this) return;
    if (command.listing_.context) command.listing_.context->removeCommand(command);
    command.listing_.context = this;
    command.listing_.previous = lastCommand_;
    command.listing_.next = nullptr;
    (lastCommand_ ? lastCommand_->listing_.next : firstCommand_) = &command;
    lastCommand_ = &command;
}

// The command must be listed in this context: one without neighbours would otherwise set both ends
// to null and lose the list. With A, B and C listed, removing B links A to C, and removing A makes
// B the first.
void Context::removeCommand(Command& command) {
    auto& listing = command.listing_;
    (listing.previous ? listing.previous->listing_.next : firstCommand_) = listing.next;
    (listing.next ? listing.next->listing_.previous : lastCommand_) = listing.previous;
    listing.context = nullptr;
    listing.previous = listing.next = nullptr;
}

void Context::addUpdateable(const runtime::ObjectRef& updateable) {
    if (!updateable) return;
    // A removal still pending is withdrawn, so a remove followed by an add before the next frame
    // keeps the member at its old place in the order.
    auto pending = std::find(updateablesToRemove_.begin(), updateablesToRemove_.end(), updateable);
    if (pending != updateablesToRemove_.end()) updateablesToRemove_.erase(pending);
    for (auto& member : updateables_) {
        if (member.object == updateable) {
            member.active = true;
            return;
        }
    }
    // An object that is no Updateable is listed all the same, with a null target that the walk
    // passes over.
    updateables_.push_back({updateable, dynamic_cast<Updateable*>(updateable.get()), true});
}

// Only marks the member; updateMembers erases it later, because erasing here would shift the
// indexes under a running walk. Clearing `active` takes effect at once, even for a member the
// current walk has not reached.
void Context::removeUpdateable(const runtime::ObjectRef& updateable) {
    if (!updateable) return;
    if (std::find(updateablesToRemove_.begin(), updateablesToRemove_.end(), updateable) == updateablesToRemove_.end())
        updateablesToRemove_.push_back(updateable);
    for (auto& member : updateables_)
        if (member.object == updateable) member.active = false;
}

void Context::update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) {
    // Most frames of most contexts have nothing to update: they touch a few fields and set up nothing.
    if (updateables_.empty() && updateablesToRemove_.empty()) {
        if (eventManager) eventManager->processEvents(dt);
        return;
    }
    updateMembers(dt, absoluteDt, absoluteTime);
}

[[gnu::noinline]] void Context::updateMembers(double dt, std::optional<double> absoluteDt,
                                              std::optional<double> absoluteTime) {
    if (!updateablesToRemove_.empty()) {
        std::erase_if(updateables_, [&](const Member& member) {
            return std::find(updateablesToRemove_.begin(), updateablesToRemove_.end(), member.object) !=
                   updateablesToRemove_.end();
        });
        updateablesToRemove_.clear();
    }
    if (!updateables_.empty()) {
        // Members that join during the walk are updated from the next frame on. The walk goes by index, as an
        // update may add members and so move the list; the list keeps every member alive until the walk ends.
        struct Walk {
            Context& context;
            explicit Walk(Context& c) : context(c) { ++context.updating_; }
            // Only the outermost of nested walks empties the list after a destroy. As this is a
            // destructor, it also happens when an update throws.
            ~Walk() {
                if (--context.updating_ == 0 && std::exchange(context.clearAfterWalk_, false))
                    context.updateables_.clear();
            }
        } walk(*this);
        const size_t count = updateables_.size();
        for (size_t i = 0; i < count && i < updateables_.size(); ++i) {
            // The reference is not used after the update call, since a member that joins may move
            // the list and leave it dangling.
            const Member& member = updateables_[i];
            if (member.active && member.target) member.target->update(dt, absoluteDt, absoluteTime);
        }
    }
    // Events come after the updates, so one posted by an update is queued before this frame's
    // processing starts.
    if (eventManager) eventManager->processEvents(dt);
}

// With listenerId "shop" and event "open" the result is "shop_open". removeExternalEventListeners
// builds the same text again, so listenerId must not change between listening and removal.
std::string Context::getListenerId(const std::string& eventId) const {
    return listenerId ? *listenerId + "_" + eventId : eventId;
}

void Context::listenToExternalEvent(const std::string& eventId, const Value& commandId) {
    if (auto events = hostModule<host::Events>("Context:listenToExternalEvent")) {
        // One identity for every context's, as a method's; the bus hands this context first, which the call
        // checks by address instead of casting the owner.
        static constexpr char kTag = 0;
        auto callback = runtime::Function::tagged(
            &kTag,
            // The bus gives every record this id: interned once here, not per event.
            [this, id = EventId::intern(eventId)](runtime::Args args) -> Value {
                if (args.size() >= 2 && args[0].asObject().get() == this) postExternalEvent(args[0], args[1], id);
                return {};
            },
            "onExternalEvent");
        events->listenTo(eventId, Value(self<Context>()), callback, getListenerId(eventId));
    }
    // The command is mapped and the id recorded even when the host has no Events module.
    if (commandId.truthy() && controller) controller->mapCommand(eventId, commandId);
    if (!externalEventsIds) externalEventsIds.emplace();
    externalEventsIds->push_back(eventId);
}

void Context::onExternalEvent(const TableRef& hostEvent) {
    if (isDestroyed || !hostEvent) return;
    postExternalEvent(Value(self<Context>()), Value(hostEvent));
}

void Context::postExternalEvent(const Value& context, const Value& hostEvent, const EventIdRef& id) {
    // A destroyed context's queue is never processed again: posting would only grow it.
    if (isDestroyed || !eventManager || !hostEvent.isTable()) return;
    // The callback from listenToExternalEvent passes its interned id; onExternalEvent passes none,
    // and the id is then read from the host record. The context becomes the event's dispatcher and
    // the host record its payload.
    eventManager->postEvent(id ? Event::make(id, context, hostEvent)
                               : Event::make(hostEvent.asTable()->ref(Event::EVENT_ID), context, hostEvent));
}

void Context::removeExternalEventListeners() {
    if (!externalEventsIds) return;
    auto events = hostModule<host::Events>();
    for (const auto& id : *externalEventsIds)
        if (events) events->removeEventListener(id, getListenerId(id));
    // Reset even without the host module, so a second call returns at once.
    externalEventsIds.reset();
}

void Context::waitForEvent(const std::string& eventId, const Value& selfRef, const Value& callbackRef) {
    // The latch is a key in the model: "readyflag" for the event "ready". If setEvent has already
    // set it, the wait uses it up and calls back at once; otherwise a listener is added. The
    // callback receives selfRef and the event id.
    std::string latch = eventId + "flag";
    auto call = [selfRef, callbackRef, eventId] {
        if (callbackRef.isFunction()) (*callbackRef.asFunction())({selfRef, Value(eventId)});
    };
    if (model->get(latch).truthy()) {
        model->set(latch, Value());
        call();
        return;
    }
    // Each wait has a listener of its own, which removes itself when the event comes.
    std::weak_ptr<Context> weakSelf = self<Context>();
    // The listener must name itself to be removed, but a shared reference inside its own closure
    // would be a cycle that is never freed. The holder keeps a weak one, filled in once the
    // function exists.
    auto holder = std::make_shared<std::weak_ptr<runtime::Function>>();
    auto listener = runtime::Function::closure([weakSelf, holder, eventId, latch, call](runtime::Args) -> Value {
        auto self = weakSelf.lock();
        if (!self) return {};
        if (auto fn = holder->lock()) self->eventManager->removeListener(eventId, Listener{{}, fn, {}, false});
        // Cleared before the callback runs, so a setEvent made by the callback leaves its own
        // latch standing.
        self->model->set(latch, Value());
        call();
        return {};
    });
    *holder = listener;
    eventManager->addListener(eventId, Listener{{}, listener, {}, false});
}

void Context::setEvent(const std::string& eventId) {
    // The latch is set before the event is posted: a wait that begins before the queue is
    // processed finds it and needs no listener.
    model->set(eventId + "flag", true);
    eventManager->postEvent(Event::make(eventId, Value(), Value(Table::make())));
}

void Context::sendBi(const char*, double level, const Value& ctx, const Value& action, const Value& params,
                     const Value& alternativeFeature) {
    analyticsReporter->reportBi(level, ctx, action, params, alternativeFeature);
}

// Asks for the module "output1" on each call, while runFlowFromParams keeps the one its first call
// loaded. Failures here alert and give nil; there they only log.
Value Context::runFlow(const Value& flowId, const Value& flowObject, const Value& callBack, const Value& callbackSelf) {
    logDebug("Context:runFlow " + runtime::toText(flowId));
    std::string title = "Context:runFlow " + runtime::toText(flowId);
    if (flowId.isNil() || flowObject.isNil()) {
        logAlert("flowId or flowObject is nil", title);
        return {};
    }
    Value flowModule = tryRequire("output1");
    if (!flowModule.isTable()) {
        logAlert("FlowClass is nil", title);
        return {};
    }
    auto flow = makeFlow(flowModule, flowId);
    if (!flow) {
        logAlert("CLSFlow is nil", title);
        return {};
    }
    // Context, parameters and end callback are in place before start, so the flow can use them
    // from its first step.
    flow->context = Value(self<Context>());
    flow->setParams(flowObject);
    if (callBack.truthy()) flow->setEndCallback(callbackSelf.isNil() ? Value(self<Context>()) : callbackSelf, callBack);
    flow->start();
    return Value(flow);
}

Value Context::runFlowFromParams(const TableRef& params) {
    logDebug("Context:runFlowFromParams");
    if (!alreadyInitiatedFlowFiles) {
        // Set before loading, so the modules are tried once per context, even if that fails. An
        // outputFileName given in a later call is not read.
        alreadyInitiatedFlowFiles = true;
        tryRequire("flow_funcs_lib");
        Value output = field(params, "outputFileName");
        FlowClass = tryRequire(output.truthy() ? runtime::toText(output) : std::string("output1"));
    }
    Value flowName = field(params, "flowName");
    auto flow = makeFlow(FlowClass, flowName);
    if (!flow) {
        logDebug("Context:runFlow ERROR - no flow with the name " + runtime::toText(flowName));
        return {};
    }
    flow->context = Value(self<Context>());
    flow->setParams(field(params, "flowParams"));
    Value endCallback = field(params, "endOfFlowCallback");
    // A missing selfReference is passed on as nil, whereas runFlow puts the context in its place.
    if (endCallback.truthy()) flow->setEndCallback(field(params, "selfReference"), endCallback);
    flow->start();
    return Value(flow);
}

}  // namespace orvo
