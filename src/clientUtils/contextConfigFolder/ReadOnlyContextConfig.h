#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "host/modules/ContextConfig.h"
#include "runtime/Function.h"
#include "runtime/Object.h"

namespace orvo {

using runtime::TableRef;
using runtime::Value;

// What a reader calls back; a subscriber overrides what it wants, the rest is not called. A table subscriber
// serves too: its function fields `onKeyChange` and `onContextDestroyed` are called with the table first.
class ContextConfigSubscriber {
public:
    virtual ~ContextConfigSubscriber() = default;
    // A subscribed key changed; nil: deleted or cleared.
    virtual void onKeyChange(const std::string& /*contextName*/, const std::string& /*key*/, const Value& /*value*/) {}
    virtual void onContextDestroyed(const std::string& /*contextName*/) {}
};

// Reads one context's node and subscribes to changes of single keys of it. It is registered for the node's
// destroyed and cleared events from construction, and for its change event only while a key is subscribed; the
// host's listener count of each subscribed key is raised once. The subscriber is not owned: the reader holds
// it weakly, and its owner calls `destroy` when it goes. An event that names another `contextName` (one that
// differs only in letter case shares the event ids) is not this reader's news.
class ReadOnlyContextConfig : public runtime::Object,
                              public ReadOnlyContextConfigBase::NamedNodeGetters<ReadOnlyContextConfig> {
public:
    static constexpr std::string_view CONTEXT_CONFIG_CHANGE_EVENT_PREFIX = host::ContextConfig::CHANGE_EVENT_PREFIX;
    static constexpr std::string_view CONTEXT_CONFIG_DESTROYED_EVENT_PREFIX =
        host::ContextConfig::DESTROYED_EVENT_PREFIX;
    static constexpr std::string_view CONTEXT_CONFIG_CLEARED_EVENT_PREFIX = host::ContextConfig::CLEARED_EVENT_PREFIX;

    std::string_view className() const override { return "ReadOnlyContextConfig"; }
    // {contextName, callbackSelfReference}
    void init(const TableRef& params) override;

    // Subscribes to the key and gives its current value (also when no subscription was made).
    Value registerOnKey(const Value& key);
    void unRegisterOnKey(const Value& key);
    // Ends every subscription and registration; the getters keep working.
    void destroy();

    // The bus's handlers.
    void onKeyChange(const TableRef& event);
    void onContextDestroyed(const TableRef& event);
    void onContextCleared(const TableRef& event);

    // The subscriber while it lives, else nil.
    Value callbackSelfReference() const;

    std::optional<std::string> contextName;
    std::string listenerId;
    std::string contextNameLowered;
    std::string eventIdkeyChange;
    std::string eventIdContextDestroyed;
    std::string eventIdContextCleared;
    // Absent after destroy (and for a reader made without a name).
    std::optional<std::set<std::string>> _registeredKeysMap;

private:
    void startListeningOnKeyChangeEvent();
    void stopListeningOnKeyChangeEvent();
    bool isMapEmpty() const;
    void unRegisterFromAllKeys();
    void listen(const std::string& eventId, const runtime::FunctionRef& handler);
    void stopListening(const std::string& eventId) const;
    bool isOwnNews(const TableRef& event) const;
    bool hasSubscriber() const;
    void tellKeyChange(const std::string& key, const Value& value) const;

    void onKeyChangeEvent(runtime::Args args);
    void onContextDestroyedEvent(runtime::Args args);
    void onContextClearedEvent(runtime::Args args);

    std::weak_ptr<runtime::Object> subscriberObject_;
    std::weak_ptr<runtime::Table> subscriberTable_;
};

}  // namespace orvo
