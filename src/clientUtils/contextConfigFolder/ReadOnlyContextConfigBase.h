#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/modules/ContextConfig.h"
#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// The typed getters of the context-configuration store: one key of a named node, or of the caller's own node
// without a name. Absent (nil) when the key is missing or of another type, and without a key, in which case the
// host is not asked. A key or a name that is no text counts as missing.
namespace orvo::ReadOnlyContextConfigBase {

using runtime::Value;

Value getString(const Value& key, const Value& contextName = {});
Value getNumber(const Value& key, const Value& contextName = {});
Value getBoolean(const Value& key, const Value& contextName = {});
Value getProperty(const Value& key, const Value& contextName = {});
Value getUnknownTypeProperty(const Value& key, const Value& contextName = {});

// The store as the calling package binds it, or null.
std::shared_ptr<host::ContextConfig> store();

// The five getters by name, for the function tables of the classes that offer them.
using Getter = Value (*)(const Value& key, const Value& contextName);
const std::array<std::pair<const char*, Getter>, 5>& getters();

// The `contextName` of a class's construction record; without one (or one that is no text) the alert `alert`,
// default title, and nothing.
std::optional<std::string> contextNameOf(const runtime::TableRef& params, const char* alert);

// The getters of the classes made for one named node (`contextName`, absent when made without one): the base
// functions for that node, or nil without a name. Shared code only; the classes have no base class of the store.
template <class Self>
class NamedNodeGetters {
public:
    Value getString(const Value& key) const { return read(ReadOnlyContextConfigBase::getString, key); }
    Value getNumber(const Value& key) const { return read(ReadOnlyContextConfigBase::getNumber, key); }
    Value getBoolean(const Value& key) const { return read(ReadOnlyContextConfigBase::getBoolean, key); }
    Value getProperty(const Value& key) const { return read(ReadOnlyContextConfigBase::getProperty, key); }
    Value getUnknownTypeProperty(const Value& key) const {
        return read(ReadOnlyContextConfigBase::getUnknownTypeProperty, key);
    }

private:
    Value read(Getter getter, const Value& key) const {
        const auto& name = static_cast<const Self*>(this)->contextName;
        return name ? getter(key, Value(*name)) : Value();
    }
};

// The module body of "contextConfigFolder/ReadOnlyContextConfigBase": the five getters as functions.
Value loadReadOnlyContextConfigBase(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::ReadOnlyContextConfigBase
