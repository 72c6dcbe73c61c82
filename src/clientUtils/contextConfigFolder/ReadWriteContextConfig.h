#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// The caller's own node of the context-configuration store: the typed getters taking a key, and its writes.
// Each function that takes a key does nothing and gives nil without one (a key that is no text). It registers
// nothing, so it has nothing to destroy.
namespace orvo::ReadWriteContextConfig {

using runtime::Value;

Value getString(const Value& key);
Value getNumber(const Value& key);
Value getBoolean(const Value& key);
Value getProperty(const Value& key);
Value getUnknownTypeProperty(const Value& key);

// Nil deletes the key.
void setProperty(const Value& key, const Value& value);
// The key's subscriber count, nil for a key the host does not hold.
Value getListenerCount(const Value& key);
// The list of the node's keys with subscribers, nil when none.
Value getAllActiveListenedKeys();
void clearData();

// The module body of "contextConfigFolder/ReadWriteContextConfig": the functions above.
Value loadReadWriteContextConfig(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::ReadWriteContextConfig
