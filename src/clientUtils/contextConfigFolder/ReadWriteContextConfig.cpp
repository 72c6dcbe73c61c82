/*
 * Exposes the package's own node of the context-configuration store twice: as C++ functions and as
 * a script module whose closures unpack their arguments and end in the same store. Reads go
 * through ReadOnlyContextConfigBase, while writes, clearing and listener queries fetch its store()
 * on each call and keep no copy. Without a store a write is dropped and a listener query gives
 * nil.
 */
#include "clientUtils/contextConfigFolder/ReadWriteContextConfig.h"

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace orvo::ReadWriteContextConfig {

Value getString(const Value& key) { return ReadOnlyContextConfigBase::getString(key); }
Value getNumber(const Value& key) { return ReadOnlyContextConfigBase::getNumber(key); }
Value getBoolean(const Value& key) { return ReadOnlyContextConfigBase::getBoolean(key); }
Value getProperty(const Value& key) { return ReadOnlyContextConfigBase::getProperty(key); }
Value getUnknownTypeProperty(const Value& key) { return ReadOnlyContextConfigBase::getUnknownTypeProperty(key); }

// The key must already be a string: a number such as 5 is dropped, not turned into the text "5".
// The value is handed on in whatever type it has.
void setProperty(const Value& key, const Value& value) {
    if (!key.isString()) return;
    if (auto s = ReadOnlyContextConfigBase::store()) s->setProperty(key.asString(), value);
}

Value getListenerCount(const Value& key) {
    if (!key.isString()) return {};
    auto s = ReadOnlyContextConfigBase::store();
    return s ? s->getListenerCount(key.asString()) : Value();
}

Value getAllActiveListenedKeys() {
    auto s = ReadOnlyContextConfigBase::store();
    return s ? s->getAllActiveListenedKeys() : Value();
}

void clearData() {
    if (auto s = ReadOnlyContextConfigBase::store()) s->clearData();
}

// Builds a new table on each call. Neither parameter is used, so the closures share state only
// through the store.
Value loadReadWriteContextConfig(runtime::ScriptState&, const std::string&) {
    using runtime::argAt;
    using runtime::Args;
    using runtime::Function;
    auto m = runtime::Table::make();
    // The base's getters, read from the own node.
    for (const auto& [name, getter] : ReadOnlyContextConfigBase::getters())
        m->set(name, Value(Function::closure([getter](Args a) -> Value { return getter(argAt(a, 0), {}); }, name)));
    // The closure gives nil either way, so a script cannot tell a dropped write from a stored one.
    m->set("setProperty", Value(Function::closure(
                              [](Args a) -> Value {
                                  setProperty(argAt(a, 0), argAt(a, 1));
                                  return {};
                              },
                              "setProperty")));
    m->set("getListenerCount",
           Value(Function::closure([](Args a) -> Value { return getListenerCount(argAt(a, 0)); }, "getListenerCount")));
    m->set("getAllActiveListenedKeys", Value(Function::closure([](Args) -> Value { return getAllActiveListenedKeys(); },
                                                               "getAllActiveListenedKeys")));
    m->set("clearData", Value(Function::closure(
                            [](Args) -> Value {
                                clearData();
                                return {};
                            },
                            "clearData")));
    return Value(m);
}

}  // namespace orvo::ReadWriteContextConfig
