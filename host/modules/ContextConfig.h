#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// The context-configuration store, bound as "_ContextConfig": one node of properties per context, with a
// listener count per key. A package's own node is the one named after its script state (the smart-asset key the
// host launched it under; a machine's UI name); nodes whose names end in "Dynamic" belong to no package. The
// store keeps its own copy of every value and hands out copies. Changes of a key whose count is above 0, and the
// clearing and destruction of a node, are announced on the bus under the lower-cased node name; the records
// also carry the exact name as `contextName`, so that names differing in letter case stay apart.
class ContextConfig : public HostModule {
public:
    static constexpr std::string_view CHANGE_EVENT_PREFIX = "CONTEXT_CONFIG_CHANGE_";
    static constexpr std::string_view DESTROYED_EVENT_PREFIX = "CONTEXT_CONFIG_DESTROYED_";
    static constexpr std::string_view CLEARED_EVENT_PREFIX = "CONTEXT_CONFIG_CLEARED_";
    static constexpr std::string_view DYNAMIC_SUFFIX = "Dynamic";

    // The event id of a node's news: the prefix and the name lower-cased (ASCII only, as the engine does).
    static std::string eventId(std::string_view prefix, std::string_view contextName) {
        std::string id(prefix);
        for (char c : contextName) id += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return id;
    }
    static bool isDynamicName(std::string_view contextName) { return contextName.ends_with(DYNAMIC_SUFFIX); }

    static constexpr std::string_view kName = "_ContextConfig";
    explicit ContextConfig(Journal& journal) : HostModule(kName, journal) {}

    // Typed reads of the named node, or of the caller's own node without a name: nil when the key is missing or
    // its value is of another type. getUnknownTypeProperty gives any type.
    using Name = std::optional<std::string>;
    runtime::Value getString(const std::string& key, const Name& contextName = std::nullopt) {
        return journalledPresent("getString", &ContextConfig::doGetString, key, contextName);
    }
    runtime::Value getNumber(const std::string& key, const Name& contextName = std::nullopt) {
        return journalledPresent("getNumber", &ContextConfig::doGetNumber, key, contextName);
    }
    runtime::Value getBoolean(const std::string& key, const Name& contextName = std::nullopt) {
        return journalledPresent("getBoolean", &ContextConfig::doGetBoolean, key, contextName);
    }
    runtime::Value getProperty(const std::string& key, const Name& contextName = std::nullopt) {
        return journalledPresent("getProperty", &ContextConfig::doGetProperty, key, contextName);
    }
    runtime::Value getUnknownTypeProperty(const std::string& key, const Name& contextName = std::nullopt) {
        return journalledPresent("getUnknownTypeProperty", &ContextConfig::doGetUnknownTypeProperty, key, contextName);
    }

    // Writes into the caller's own node; nil deletes the key.
    void setProperty(const std::string& key, const runtime::Value& value) {
        journalled("setProperty", &ContextConfig::doSetProperty, key, value);
    }
    // Writes into a dynamic node.
    void setPropertyDynamic(const std::string& contextName, const std::string& key, const runtime::Value& value) {
        journalled("setPropertyDynamic", &ContextConfig::doSetPropertyDynamic, contextName, key, value);
    }
    // Writes a property of a named context; the lobby's path into the "ProductEvents" and "MatchAsset" nodes.
    void _setPropertyOnSpecificContext(const std::string& contextName, const std::string& propertyName,
                                       const runtime::Value& value) {
        journalled("_setPropertyOnSpecificContext", &ContextConfig::doSetPropertyOnSpecificContext, contextName,
                   propertyName, value);
    }

    void incListenerCount(const std::string& key, const std::string& contextName) {
        journalled("incListenerCount", &ContextConfig::doIncListenerCount, key, contextName);
    }
    void decListenerCount(const std::string& key, const std::string& contextName) {
        journalled("decListenerCount", &ContextConfig::doDecListenerCount, key, contextName);
    }
    // The key's count, nil for a key the node does not hold.
    runtime::Value getListenerCount(const std::string& key) {
        return journalled("getListenerCount", &ContextConfig::doGetListenerCount, key);
    }
    runtime::Value getListenerCountDynamic(const std::string& contextName, const std::string& key) {
        return journalled("getListenerCountDynamic", &ContextConfig::doGetListenerCountDynamic, contextName, key);
    }
    // The list of the node's keys whose count is above 0, nil when there are none.
    runtime::Value getAllActiveListenedKeys() {
        return journalled("getAllActiveListenedKeys", &ContextConfig::doGetAllActiveListenedKeys);
    }
    runtime::Value getAllActiveListenedKeysDynamic(const std::string& contextName) {
        return journalled("getAllActiveListenedKeysDynamic", &ContextConfig::doGetAllActiveListenedKeysDynamic,
                          contextName);
    }

    // Removes every key of the node; only the cleared event is sent.
    void clearData() { journalled("clearData", &ContextConfig::doClearData); }
    void clearDataDynamic(const std::string& contextName) {
        journalled("clearDataDynamic", &ContextConfig::doClearDataDynamic, contextName);
    }

protected:
    virtual runtime::Value doGetString(const std::string& key, const Name& contextName) = 0;
    virtual runtime::Value doGetNumber(const std::string& key, const Name& contextName) = 0;
    virtual runtime::Value doGetBoolean(const std::string& key, const Name& contextName) = 0;
    virtual runtime::Value doGetProperty(const std::string& key, const Name& contextName) = 0;
    virtual runtime::Value doGetUnknownTypeProperty(const std::string& key, const Name& contextName) = 0;
    virtual void doSetProperty(const std::string& key, const runtime::Value& value) = 0;
    virtual void doSetPropertyDynamic(const std::string& contextName, const std::string& key,
                                      const runtime::Value& value) = 0;
    virtual void doSetPropertyOnSpecificContext(const std::string& contextName, const std::string& propertyName,
                                                const runtime::Value& value) = 0;
    virtual void doIncListenerCount(const std::string& key, const std::string& contextName) = 0;
    virtual void doDecListenerCount(const std::string& key, const std::string& contextName) = 0;
    virtual runtime::Value doGetListenerCount(const std::string& key) = 0;
    virtual runtime::Value doGetListenerCountDynamic(const std::string& contextName, const std::string& key) = 0;
    virtual runtime::Value doGetAllActiveListenedKeys() = 0;
    virtual runtime::Value doGetAllActiveListenedKeysDynamic(const std::string& contextName) = 0;
    virtual void doClearData() = 0;
    virtual void doClearDataDynamic(const std::string& contextName) = 0;
};

}  // namespace host
