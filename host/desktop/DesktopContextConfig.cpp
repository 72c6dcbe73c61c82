/*
 * Keeps named nodes of properties and listener counts in memory and tells listeners about changes
 * through the Events module. Reads go through read and property, which hand out copies; writes go
 * through write, which stores a copy and announces it only while the key has listeners. Calls
 * without a node name use the calling script state's name, and the Dynamic writes check the given
 * name first. Values and counts share a node but not a lifetime: clearing or the end of a state
 * removes the values and leaves the counts.
 */
#include "host/desktop/DesktopContextConfig.h"

#include "host/core/DeepCopy.h"
#include "host/modules/Events.h"
#include "runtime/Table.h"

namespace host {

using runtime::Table;
using runtime::Value;

namespace {

// These are the type tests that the getters pass to read; a value that fails its test reads as nil
// and is not converted.
bool anyValue(const Value&) { return true; }
bool isString(const Value& v) { return v.isString(); }
bool isNumber(const Value& v) { return v.isNumber(); }
bool isBoolean(const Value& v) { return v.isBool(); }
bool isTable(const Value& v) { return v.isTable(); }

}  // namespace

DesktopContextConfig::DesktopContextConfig(Host& host, Journal& journal)
    : ContextConfig(journal), host_(host), store_(std::make_shared<Store>()) {
    // The hook captures the store weakly and the host by pointer, not the module itself, so it
    // does nothing once the store is gone.
    std::weak_ptr<Store> weak = store_;
    Host* h = &host;
    stateEnd_ = host_.onStateEnd([weak, h](runtime::ScriptState& state) {
        auto store = weak.lock();
        if (!store) return;
        // A node the store never held changes nothing for its readers.
        auto it = store->nodes.find(state.name());
        if (it == store->nodes.end()) return;
        // The values go before the event is sent, so a listener that reads the node in response
        // finds them gone.
        it->second.values.clear();
        announce(*h, DESTROYED_EVENT_PREFIX, state.name(), Table::make());
    });
}

// Setters and clearData need a caller to name the node, so they log its absence; read meets the
// same case silently with nil.
std::optional<std::string> DesktopContextConfig::ownName(const char* call) const {
    if (auto* state = runtime::ScriptState::current()) return state->name();
    host_.write(std::string("[ERROR] _ContextConfig.") + call + ": no package is calling, so there is no own node");
    return std::nullopt;
}

bool DesktopContextConfig::dynamicName(const char* call, const std::string& contextName) const {
    if (isDynamicName(contextName)) return true;
    host_.write(std::string("[ERROR] _ContextConfig.") + call + ": " + contextName +
                " is no dynamic node (the name must end in \"Dynamic\"); nothing changed");
    return false;
}

Value DesktopContextConfig::read(const std::string& key, const Name& contextName, bool (*fits)(const Value&)) {
    // An absent context name means the caller's own node. A given name is used as it is, so any
    // node can be read, even with no script calling.
    std::optional<std::string> name = contextName;
    if (!name) {
        auto* state = runtime::ScriptState::current();
        if (!state) return {};
        name = state->name();
    }
    Value v = property(*name, key);
    return fits(v) ? v : Value();
}

Value DesktopContextConfig::doGetString(const std::string& key, const Name& contextName) {
    return read(key, contextName, isString);
}
Value DesktopContextConfig::doGetNumber(const std::string& key, const Name& contextName) {
    return read(key, contextName, isNumber);
}
Value DesktopContextConfig::doGetBoolean(const std::string& key, const Name& contextName) {
    return read(key, contextName, isBoolean);
}
// Only tables pass here; a string or number under the key reads as nil. doGetUnknownTypeProperty
// returns whatever is stored.
Value DesktopContextConfig::doGetProperty(const std::string& key, const Name& contextName) {
    return read(key, contextName, isTable);
}
Value DesktopContextConfig::doGetUnknownTypeProperty(const std::string& key, const Name& contextName) {
    return read(key, contextName, anyValue);
}

void DesktopContextConfig::announce(Host& host, std::string_view prefix, const std::string& contextName,
                                    runtime::TableRef payload) {
    auto events = host.module<Events>();
    // Without an Events module the store still works; the change just goes unannounced.
    if (!events) return;
    payload->set("contextName", contextName);
    events->dispatch(eventId(prefix, contextName), Value(std::move(payload)));
}

void DesktopContextConfig::write(const std::string& contextName, const std::string& key, const Value& value) {
    // The lookup creates the node when it is new, even for a nil value. From then on the end of a
    // state with that name finds a node and sends the destroyed event.
    Node& node = store_->nodes[contextName];
    if (value.isNil()) {
        node.values.erase(key);
    } else {
        // The deep copy cuts the tie to the caller's table: changing that table later does not
        // alter the stored property or slip past the change event.
        node.values[key] = deepCopy(value);
    }
    auto counted = node.counts.find(key);
    // A key nobody listens to is stored without an event, as is one whose count has dropped back
    // to 0.
    if (counted == node.counts.end() || counted->second <= 0) return;
    // The bus hands each listener its own copy.
    auto payload = Table::record({{"key", key}});
    // For a removed property the payload carries the key and no "value" field, which is how a
    // listener tells removal from a change.
    if (!value.isNil()) payload->set("value", node.values[key]);
    announce(host_, CHANGE_EVENT_PREFIX, contextName, payload);
}

void DesktopContextConfig::doSetProperty(const std::string& key, const Value& value) {
    if (auto name = ownName("setProperty")) write(*name, key, value);
}

void DesktopContextConfig::doSetPropertyDynamic(const std::string& contextName, const std::string& key,
                                                const Value& value) {
    if (dynamicName("setPropertyDynamic", contextName)) write(contextName, key, value);
}

void DesktopContextConfig::doSetPropertyOnSpecificContext(const std::string& contextName,
                                                          const std::string& propertyName, const Value& value) {
    // Unlike setPropertyDynamic, this call takes any node name without a check.
    write(contextName, propertyName, value);
}

void DesktopContextConfig::doIncListenerCount(const std::string& key, const std::string& contextName) {
    // Both the node and the count are created on demand, so a reader can listen before the node's
    // own package has written anything.
    ++store_->nodes[contextName].counts[key];
}

void DesktopContextConfig::doDecListenerCount(const std::string& key, const std::string& contextName) {
    auto node = store_->nodes.find(contextName);
    if (node == store_->nodes.end()) return;
    auto counted = node->second.counts.find(key);
    // The count stops at 0 and its entry stays, so an unmatched decrement changes nothing. An
    // unknown node or key is not created here.
    if (counted != node->second.counts.end() && counted->second > 0) --counted->second;
}

// Nil and 0 differ. One increment and one decrement leave 0; a key with a value but no count also
// gives 0; a key with neither gives nil.
Value DesktopContextConfig::count(const std::string& contextName, const std::string& key) const {
    auto node = store_->nodes.find(contextName);
    if (node == store_->nodes.end()) return {};
    if (auto counted = node->second.counts.find(key); counted != node->second.counts.end())
        return Value(counted->second);
    return node->second.values.count(key) ? Value(0) : Value();
}

Value DesktopContextConfig::activeKeys(const std::string& contextName) const {
    auto node = store_->nodes.find(contextName);
    if (node == store_->nodes.end()) return {};
    // Keys come in the map's sorted order. When none has a count above 0 the result is nil, not an
    // empty table.
    auto keys = Table::make();
    for (const auto& [key, n] : node->second.counts)
        if (n > 0) keys->append(key);
    return keys->empty() ? Value() : Value(keys);
}

Value DesktopContextConfig::doGetListenerCount(const std::string& key) {
    auto* state = runtime::ScriptState::current();
    return state ? count(state->name(), key) : Value();
}

Value DesktopContextConfig::doGetListenerCountDynamic(const std::string& contextName, const std::string& key) {
    return count(contextName, key);
}

Value DesktopContextConfig::doGetAllActiveListenedKeys() {
    auto* state = runtime::ScriptState::current();
    return state ? activeKeys(state->name()) : Value();
}

Value DesktopContextConfig::doGetAllActiveListenedKeysDynamic(const std::string& contextName) {
    return activeKeys(contextName);
}

void DesktopContextConfig::clear(const std::string& contextName) {
    if (auto node = store_->nodes.find(contextName); node != store_->nodes.end()) node->second.values.clear();
    // The cleared event is sent even when the store has no such node, unlike the destroyed event.
    announce(host_, CLEARED_EVENT_PREFIX, contextName, Table::make());
}

void DesktopContextConfig::doClearData() {
    if (auto name = ownName("clearData")) clear(*name);
}

void DesktopContextConfig::doClearDataDynamic(const std::string& contextName) {
    if (dynamicName("clearDataDynamic", contextName)) clear(contextName);
}

Value DesktopContextConfig::property(const std::string& contextName, const std::string& propertyName) const {
    auto node = store_->nodes.find(contextName);
    if (node == store_->nodes.end()) return {};
    auto p = node->second.values.find(propertyName);
    // The copy keeps a reader from changing the stored table in place, which would bypass write
    // and its event.
    return p == node->second.values.end() ? Value() : deepCopy(p->second);
}

// Folds the nil of an unknown key into 0, so this side cannot tell the two apart.
int DesktopContextConfig::listenerCount(const std::string& contextName, const std::string& key) const {
    Value n = count(contextName, key);
    return n.isNumber() ? static_cast<int>(n.asNumber()) : 0;
}

}  // namespace host
