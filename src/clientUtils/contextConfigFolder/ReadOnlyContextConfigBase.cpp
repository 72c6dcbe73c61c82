/*
 * Reads typed values from the host's context store, by key and optional node name, for native code
 * and for scripts. The five public getters differ only in the host method they hand to one shared
 * helper, which checks the arguments and fetches the store. The same five are listed by name in
 * one table, from which the script module is built, so a getter added there reaches scripts too.
 */
#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"

#include "runtime/Function.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::ReadOnlyContextConfigBase {

namespace {

using HostGetter = Value (host::ContextConfig::*)(const std::string&, const host::ContextConfig::Name&);

// `getter` is a pointer to a host method and is called on the store bound at that moment. Nil is
// the answer for bad arguments and for an absent store alike.
Value get(HostGetter getter, const Value& key, const Value& contextName) {
    if (!key.isString()) return {};
    host::ContextConfig::Name name;
    if (contextName.isString()) {
        name = contextName.asString();
    } else if (!contextName.isNil()) {
        // A name of the wrong kind must not fall through with `name` unset, or the caller's own
        // node would be read instead: asking for a key with the name 5 gives nil.
        return {};
    }
    auto s = store();
    return s ? (s.get()->*getter)(key.asString(), name) : Value();
}

}  // namespace

std::shared_ptr<host::ContextConfig> store() { return orvo::hostModule<host::ContextConfig>(); }

Value getString(const Value& key, const Value& contextName) {
    return get(&host::ContextConfig::getString, key, contextName);
}
Value getNumber(const Value& key, const Value& contextName) {
    return get(&host::ContextConfig::getNumber, key, contextName);
}
Value getBoolean(const Value& key, const Value& contextName) {
    return get(&host::ContextConfig::getBoolean, key, contextName);
}
Value getProperty(const Value& key, const Value& contextName) {
    return get(&host::ContextConfig::getProperty, key, contextName);
}
Value getUnknownTypeProperty(const Value& key, const Value& contextName) {
    return get(&host::ContextConfig::getUnknownTypeProperty, key, contextName);
}

// Only the kind is checked, so an empty text passes as a name. A null record is treated like one
// without the field.
std::optional<std::string> contextNameOf(const runtime::TableRef& params, const char* alert) {
    Value name = params ? params->get("contextName") : Value();
    if (name.isString()) return name.asString();
    logAlert(alert);
    return std::nullopt;
}

// Built on the first call and shared from then on, so the returned reference stays valid for
// callers.
const std::array<std::pair<const char*, Getter>, 5>& getters() {
    static const std::array<std::pair<const char*, Getter>, 5> all{
        {{"getString", getString},
         {"getNumber", getNumber},
         {"getBoolean", getBoolean},
         {"getProperty", getProperty},
         {"getUnknownTypeProperty", getUnknownTypeProperty}}};
    return all;
}

Value loadReadOnlyContextConfigBase(runtime::ScriptState&, const std::string&) {
    auto m = runtime::Table::make();
    // Each closure passes on its first two arguments as key and context name; with a nil second
    // one the caller's own node is read.
    for (const auto& [name, getter] : getters())
        m->set(name,
               Value(runtime::Function::closure(
                   [getter](runtime::Args a) -> Value { return getter(runtime::argAt(a, 0), runtime::argAt(a, 1)); },
                   name)));
    return Value(m);
}

}  // namespace orvo::ReadOnlyContextConfigBase
