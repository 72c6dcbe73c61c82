/*
 * Follows one named context through the host's event bus and passes its news to a weakly held
 * subscriber, which may be a native object or a script table. `init` derives the listener id and
 * event ids that later calls rely on, so it comes first; `destroy` undoes the registrations.
 * Between them the set of subscribed keys decides three things: when the change event is listened
 * to, how the store's listener counts move, and which changes are passed on. Bus events enter
 * through the `...Event` wrappers, are checked against the context name and end in a call to the
 * subscriber.
 */
#include "clientUtils/contextConfigFolder/ReadOnlyContextConfig.h"

#include <cstdio>
#include <vector>

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "host/modules/Events.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::Function;

void ReadOnlyContextConfig::init(const TableRef& params) {
    runtime::Object::init(params);
    contextName =
        ReadOnlyContextConfigBase::contextNameOf(params, "ReadOnlyContextConfig - must provide a contextName param!");
    // Without a name the reader stays inert: no listener is registered and the key set stays
    // absent, which the other methods test for.
    if (!contextName) return;
    // The instance's address is unique among live instances.
    char id[32];
    // The id has to be ready before the first `listen` call below, because both registering and
    // removing use it to tell this reader's listeners from those of other readers.
    std::snprintf(id, sizeof id, "%p", static_cast<const void*>(this));
    listenerId = "ReadOnlyContextConfig_" + std::string(id);
    contextNameLowered = host::ContextConfig::eventId("", *contextName);
    eventIdkeyChange = host::ContextConfig::eventId(CONTEXT_CONFIG_CHANGE_EVENT_PREFIX, *contextName);
    eventIdContextDestroyed = host::ContextConfig::eventId(CONTEXT_CONFIG_DESTROYED_EVENT_PREFIX, *contextName);
    eventIdContextCleared = host::ContextConfig::eventId(CONTEXT_CONFIG_CLEARED_EVENT_PREFIX, *contextName);
    listen(
        eventIdContextDestroyed,
        Function::method<&ReadOnlyContextConfig::onContextDestroyedEvent, ReadOnlyContextConfig>("onContextDestroyed"));
    listen(eventIdContextCleared,
           Function::method<&ReadOnlyContextConfig::onContextClearedEvent, ReadOnlyContextConfig>("onContextCleared"));
    Value subscriber = params->get("callbackSelfReference");
    // Just one of the two weak references is filled, depending on the kind of subscriber. With
    // neither filled, `hasSubscriber` is false and keys can't be registered.
    if (subscriber.isObject()) subscriberObject_ = subscriber.asObject();
    if (subscriber.isTable()) subscriberTable_ = subscriber.asTable();
    _registeredKeysMap.emplace();
}

// Locks the weak reference on each call, so a subscriber that has gone reads as nil. The returned
// value is what callers keep while they call into the subscriber.
Value ReadOnlyContextConfig::callbackSelfReference() const {
    if (auto object = subscriberObject_.lock()) return Value(object);
    if (auto table = subscriberTable_.lock()) return Value(table);
    return {};
}

bool ReadOnlyContextConfig::hasSubscriber() const { return !callbackSelfReference().isNil(); }

void ReadOnlyContextConfig::listen(const std::string& eventId, const runtime::FunctionRef& handler) {
    if (auto events = orvo::hostModule<host::Events>())
        events->listenTo(eventId, Value(self<ReadOnlyContextConfig>()), handler, listenerId);
}

void ReadOnlyContextConfig::stopListening(const std::string& eventId) const {
    if (auto events = orvo::hostModule<host::Events>()) events->removeEventListener(eventId, listenerId);
}

void ReadOnlyContextConfig::startListeningOnKeyChangeEvent() {
    listen(eventIdkeyChange,
           Function::method<&ReadOnlyContextConfig::onKeyChangeEvent, ReadOnlyContextConfig>("onKeyChange"));
}

void ReadOnlyContextConfig::stopListeningOnKeyChangeEvent() { stopListening(eventIdkeyChange); }

bool ReadOnlyContextConfig::isMapEmpty() const { return !_registeredKeysMap || _registeredKeysMap->empty(); }

// Registering "a", "b" and "a" again starts the change listener once, at the first "a", raises the
// store's count once for each of the two keys, and only logs at the third call. All three calls
// return the key's current value.
Value ReadOnlyContextConfig::registerOnKey(const Value& key) {
    if (!key.isString() || !contextName) return {};
    const std::string& k = key.asString();
    if (hasSubscriber() && _registeredKeysMap) {
        if (!_registeredKeysMap->count(k)) {
            // Tested before the insert: afterwards the set is never empty and the change event
            // would not be listened to.
            if (isMapEmpty()) startListeningOnKeyChangeEvent();
            _registeredKeysMap->insert(k);
            if (auto s = ReadOnlyContextConfigBase::store()) s->incListenerCount(k, *contextName);
        } else {
            log("registerOnKey: key '" + k + "' already exists in array.");
        }
    } else {
        logError("registerOnKey - one or more mandatory fields are missing");
    }
    return getUnknownTypeProperty(key);
}

// Needs a living subscriber, as registering does. A key that isn't in the set leaves the store's
// count alone, so each decrement answers an earlier increment.
void ReadOnlyContextConfig::unRegisterOnKey(const Value& key) {
    if (!key.isString() || !hasSubscriber() || !contextName || !_registeredKeysMap) {
        logError("unRegisterOnKey - one or more mandatory fields are missing");
        return;
    }
    const std::string& k = key.asString();
    if (!_registeredKeysMap->erase(k)) {
        log("unRegisterOnKey: key '" + k + "' doesn't exist in array.");
        return;
    }
    if (auto s = ReadOnlyContextConfigBase::store()) s->decListenerCount(k, *contextName);
    // Runs after the erase, so removing the last key also ends the change listener, and a later
    // `registerOnKey` starts it again.
    if (isMapEmpty()) stopListeningOnKeyChangeEvent();
}

// Lowers the counts but leaves the set filled; `destroy` drops it right afterwards. Unlike
// `unRegisterOnKey`, this works without a living subscriber.
void ReadOnlyContextConfig::unRegisterFromAllKeys() {
    if (!contextName || !_registeredKeysMap) return;
    auto s = ReadOnlyContextConfigBase::store();
    if (s)
        for (const auto& k : *_registeredKeysMap) s->decListenerCount(k, *contextName);
}

// The counts are given back while the set still exists, since the set says which keys were
// counted. A second call finds no set and so lowers nothing twice. `contextName` is kept, as the
// getters read it.
void ReadOnlyContextConfig::destroy() {
    if (!contextName) return;
    unRegisterFromAllKeys();
    _registeredKeysMap.reset();
    stopListeningOnKeyChangeEvent();
    stopListening(eventIdContextDestroyed);
    stopListening(eventIdContextCleared);
}

// An event without a record or without a `contextName` counts as this reader's own. The comparison
// is exact: a reader of "Shop" ignores an event naming "shop", though both arrive under the same
// event id.
bool ReadOnlyContextConfig::isOwnNews(const TableRef& event) const {
    if (!contextName) return false;
    Value named = event ? event->get("contextName") : Value();
    return named.isNil() || named == Value(*contextName);
}

// Callers have passed `isOwnNews` first, which guarantees that `contextName` is set here. An
// object that is no ContextConfigSubscriber, or a table without the function field, is passed over
// silently.
void ReadOnlyContextConfig::tellKeyChange(const std::string& key, const Value& value) const {
    Value subscriber = callbackSelfReference();
    if (auto object = subscriber.as<runtime::Object>()) {
        if (auto* s = dynamic_cast<ContextConfigSubscriber*>(object.get())) s->onKeyChange(*contextName, key, value);
    } else if (subscriber.isTable()) {
        Value fn = subscriber.asTable()->get("onKeyChange");
        if (fn.isFunction()) (*fn.asFunction())({subscriber, *contextName, key, value});
    }
}

// Unlike the cleared and destroyed news, a change needs a record, because the key comes from it.
void ReadOnlyContextConfig::onKeyChange(const TableRef& event) {
    if (!event || !isOwnNews(event)) return;
    Value key = event->get("key");
    if (!key.isString() || !_registeredKeysMap || !_registeredKeysMap->count(key.asString())) return;
    tellKeyChange(key.asString(), event->get("value"));
}

void ReadOnlyContextConfig::onContextCleared(const TableRef& event) {
    if (!isOwnNews(event) || !_registeredKeysMap) return;
    // The keys subscribed when the news came; one a callback unsubscribes meanwhile is not told.
    std::vector<std::string> keys(_registeredKeysMap->begin(), _registeredKeysMap->end());
    for (const auto& key : keys) {
        // A callback may unregister keys or destroy the reader, so both the set and the key are
        // looked up again each round. With "a" and "b" subscribed, a callback for "a" that
        // unregisters "b" leaves "b" untold.
        if (!_registeredKeysMap || !_registeredKeysMap->count(key)) continue;
        tellKeyChange(key, Value());
    }
}

// Only passes the news on. The subscribed keys and bus registrations stay until `destroy`.
void ReadOnlyContextConfig::onContextDestroyed(const TableRef& event) {
    if (!isOwnNews(event)) return;
    Value subscriber = callbackSelfReference();
    if (auto object = subscriber.as<runtime::Object>()) {
        if (auto* s = dynamic_cast<ContextConfigSubscriber*>(object.get())) s->onContextDestroyed(*contextName);
    } else if (subscriber.isTable()) {
        Value fn = subscriber.asTable()->get("onContextDestroyed");
        if (fn.isFunction()) (*fn.asFunction())({subscriber, *contextName});
    }
}

// The three wrappers turn the bus's argument list into a record; a first argument that is no table
// becomes null, which the handlers accept.
void ReadOnlyContextConfig::onKeyChangeEvent(runtime::Args args) {
    onKeyChange(runtime::argAt(args, 0).isTable() ? runtime::argAt(args, 0).asTable() : nullptr);
}
void ReadOnlyContextConfig::onContextDestroyedEvent(runtime::Args args) {
    onContextDestroyed(runtime::argAt(args, 0).isTable() ? runtime::argAt(args, 0).asTable() : nullptr);
}
void ReadOnlyContextConfig::onContextClearedEvent(runtime::Args args) {
    onContextCleared(runtime::argAt(args, 0).isTable() ? runtime::argAt(args, 0).asTable() : nullptr);
}

}  // namespace orvo
