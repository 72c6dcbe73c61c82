/*
 * Gives an actor its shortcuts into the context it belongs to: events, model, views, flows, BI and
 * sound. `initContext` or `setContext` stores the context, and each shortcut asks `context()` for
 * it anew. Without one, a shortcut does nothing or returns an empty value. Whether that is logged
 * depends on the group: `contextFor` logs it, `eventContextFor` logs it only if there never was a
 * context, and the sound shortcuts stay silent.
 */
#include "libs/mvc/base/Actor.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/viewf/View.h"
#include "util/globalsBase.h"

namespace orvo {

void Actor::init(const TableRef& params) { initContext(params); }

Context* Actor::initContext(const TableRef& params) {
    // A value that is present but no context is refused like a missing one.
    const Value& given = params ? params->ref(Event::CONTEXT) : runtime::nil();
    auto* context = runtime::instanceOf<Context>(given);
    // A refused value leaves the stored fields as they were; the null result tells the caller.
    if (!context) {
        logAlert("Actor:init - bad context");
        return nullptr;
    }
    context_ = given.asObject();
    contextObject_ = context;
    // Never goes back to false here, which lets `eventContextFor` tell a context that has gone
    // from one that was never given.
    hadContext_ = true;
    return context;
}

void Actor::setContext(const std::shared_ptr<Context>& context) {
    context_ = context;
    contextObject_ = context.get();
    // Passing null takes the context away but keeps an earlier mark, so event calls made
    // afterwards are silent.
    hadContext_ = hadContext_ || context;
}

// The shortcut's name serves the log only: "getModel" gives "Actor:getModel - bad context".
std::shared_ptr<Context> Actor::contextFor(const char* shortcut) {
    auto context = this->context();
    if (!context) log(Value(self<Actor>()), std::string("Actor:") + shortcut + " - bad context");
    return context;
}

std::shared_ptr<Context> Actor::eventContextFor(const char* shortcut) {
    auto context = this->context();
    // Silent once the context is freed: its event manager was closed first.
    return context || hadContext_ ? context : contextFor(shortcut);
}

namespace {
// An event made by Event::make takes the fields directly; any other record through its keys.
EventRecord* stamp(const TableRef& event, Value dispatcher) {
    EventRecord* record = EventRecord::of(event.get());
    if (record) {
        record->setDispatcher(std::move(dispatcher));
    } else {
        event->set(Event::DISPATCHER, std::move(dispatcher));
    }
    // Null tells `postEvent` that the context has to be set by key as well.
    return record;
}
}  // namespace

// The event is moved on only when it is actually posted; on the early return it stays with the
// caller.
void Actor::postEvent(TableRef&& event) {
    auto context = eventContextFor("postEvent");
    if (!context || !event) return;
    // The record keeps its context, and so the manager, alive: the context's hold moves into it.
    EventManager* events = context->eventManager.get();
    if (EventRecord* record = stamp(event, Value(self<Actor>()))) {
        // The move empties `context`, so from here on the manager is reached through `events`
        // alone.
        record->setContext(Value(std::move(context)));
    } else {
        event->set(Event::CONTEXT, Value(std::move(context)));
    }
    events->postEvent(std::move(event));
}

// Unlike `postEvent`, this stamps only the dispatcher, leaves the event's context field alone and
// does not take over the caller's reference.
void Actor::pushEvent(const TableRef& event) {
    auto context = eventContextFor("pushEvent");
    if (!context || !event) return;
    stamp(event, Value(self<Actor>()));
    context->eventManager->pushEvent(event);
}

void Actor::addListener(const Value& eventId, const Listener& listener) {
    if (auto context = eventContextFor("addListener")) context->eventManager->addListener(eventId, listener);
}

void Actor::removeListener(const Value& eventId, const Listener& listener) {
    if (auto context = eventContextFor("removeListener")) context->eventManager->removeListener(eventId, listener);
}

TableRef Actor::getModel() {
    auto context = contextFor("getModel");
    return context ? context->getModel() : nullptr;
}

std::shared_ptr<View> Actor::getView() {
    auto context = contextFor("getView");
    return context ? context->getView() : nullptr;
}

std::shared_ptr<View> Actor::getChildView(const Value& viewId) {
    auto context = contextFor("getChildView");
    if (!context) return nullptr;
    // A context can exist without a base view; that case gets a log text of its own, apart from
    // the missing context.
    if (!context->getView()) {
        log(Value(self<Actor>()), "Actor:getChildView - bad base view");
        return nullptr;
    }
    return context->getView()->getChild(viewId);
}

Value Actor::runFlow(const Value& flowId, const Value& flowObject, const Value& callBack, const Value& callbackSelf) {
    auto context = contextFor("runFlow");
    return context ? context->runFlow(flowId, flowObject, callBack, callbackSelf) : Value();
}

void Actor::sendBi(const char* operation, double level, const Value& ctx, const Value& action, const Value& params,
                   const Value& alternativeFeature) {
    // The operation name is passed on to the context and also names the shortcut in the log when
    // there is none.
    if (auto context = contextFor(operation))
        context->sendBi(operation, level, ctx, action, params, alternativeFeature);
}

namespace {
// The sound shortcuts log nothing: a context without a route plays nothing.
void callSoundManager(const Value& manager, const char* name, std::initializer_list<Value> args) {
    // A manager that is no table, or lacks the named function, is passed over without an error.
    Value fn = manager.isTable() ? manager.asTable()->get(name) : Value();
    if (fn.isFunction()) (*fn.asFunction())(args);
}
}  // namespace

void Actor::playSound(const Value& musicId, const Value& loop) {
    auto context = this->context();
    if (!context) return;
    // A truthy SoundManager takes the call even if it has no matching function; the scenes stack
    // is asked only when there is no manager.
    if (context->SoundManager.truthy()) {
        callSoundManager(context->SoundManager, "playSound", {musicId, loop});
    } else if (context->scenesStack) {
        context->scenesStack->playSound(musicId, loop);
    }
}

void Actor::playRandomSound(const Value& musicId, const Value& loop) {
    auto context = this->context();
    if (!context) return;
    if (context->SoundManager.truthy()) {
        callSoundManager(context->SoundManager, "playRandomSound", {musicId, loop});
    } else if (context->scenesStack) {
        context->scenesStack->playRandomSound(musicId, loop);
    }
}

void Actor::stopSound(const Value& musicId) {
    auto context = this->context();
    if (!context) return;
    // Chooses the route as `playSound` does, so a sound is stopped where it was started as long as
    // the context's SoundManager has not been set or cleared in between.
    if (context->SoundManager.truthy()) {
        callSoundManager(context->SoundManager, "stopSound", {musicId});
    } else if (context->scenesStack) {
        context->scenesStack->stopSound(musicId);
    }
}

}  // namespace orvo
