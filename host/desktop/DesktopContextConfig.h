#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/Host.h"
#include "host/modules/ContextConfig.h"

namespace host {

// The context-configuration store, in memory. The caller's own node is named after the calling script state; a
// call with no package calling writes nothing and reads nil. When a package's state ends, its node's values go
// and the destroyed event is sent (for a node the store holds); listener counts belong to the readers and stay. A write
// is announced even when the value equals the stored one. Dynamic calls that would write into a node whose name does
// not end in "Dynamic" are refused with an error line, so that no package writes into another's node that way.
class DesktopContextConfig : public ContextConfig {
public:
    DesktopContextConfig(Host& host, Journal& journal);

    // The runner's and the tests' side, not journalled: the property's value (a copy), nil when unset; the
    // key's listener count.
    runtime::Value property(const std::string& contextName, const std::string& propertyName) const;
    int listenerCount(const std::string& contextName, const std::string& key) const;

private:
    runtime::Value doGetString(const std::string& key, const Name& contextName) override;
    runtime::Value doGetNumber(const std::string& key, const Name& contextName) override;
    runtime::Value doGetBoolean(const std::string& key, const Name& contextName) override;
    runtime::Value doGetProperty(const std::string& key, const Name& contextName) override;
    runtime::Value doGetUnknownTypeProperty(const std::string& key, const Name& contextName) override;
    void doSetProperty(const std::string& key, const runtime::Value& value) override;
    void doSetPropertyDynamic(const std::string& contextName, const std::string& key,
                              const runtime::Value& value) override;
    void doSetPropertyOnSpecificContext(const std::string& contextName, const std::string& propertyName,
                                        const runtime::Value& value) override;
    void doIncListenerCount(const std::string& key, const std::string& contextName) override;
    void doDecListenerCount(const std::string& key, const std::string& contextName) override;
    runtime::Value doGetListenerCount(const std::string& key) override;
    runtime::Value doGetListenerCountDynamic(const std::string& contextName, const std::string& key) override;
    runtime::Value doGetAllActiveListenedKeys() override;
    runtime::Value doGetAllActiveListenedKeysDynamic(const std::string& contextName) override;
    void doClearData() override;
    void doClearDataDynamic(const std::string& contextName) override;

    struct Node {
        std::map<std::string, runtime::Value> values;
        std::map<std::string, int> counts;
    };
    struct Store {
        std::map<std::string, Node> nodes;
    };

    runtime::Value read(const std::string& key, const Name& contextName, bool (*fits)(const runtime::Value&));
    // The caller's own node name, or nothing after an error line naming the call.
    std::optional<std::string> ownName(const char* call) const;
    bool dynamicName(const char* call, const std::string& contextName) const;
    void write(const std::string& contextName, const std::string& key, const runtime::Value& value);
    void clear(const std::string& contextName);
    static void announce(Host& host, std::string_view prefix, const std::string& contextName,
                         runtime::TableRef payload);
    runtime::Value count(const std::string& contextName, const std::string& key) const;
    runtime::Value activeKeys(const std::string& contextName) const;

    Host& host_;
    // The state-end hook holds it weakly: a store replaced in the host is never reached again.
    std::shared_ptr<Store> store_;
    Host::Registration stateEnd_;
};

}  // namespace host
