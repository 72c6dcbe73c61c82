#pragma once

#include <optional>
#include <string>

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "runtime/Object.h"

namespace orvo {

using runtime::TableRef;
using runtime::Value;

// One dynamic node of the context-configuration store (its name ends in "Dynamic"), shared by every instance
// made for it, in any package: what one writes the others read, and clearData of any removes what all wrote.
// Made without a name it alerts and every operation does nothing and gives nil.
class ReadWriteDynamicContextConfig
    : public runtime::Object,
      public ReadOnlyContextConfigBase::NamedNodeGetters<ReadWriteDynamicContextConfig> {
public:
    std::string_view className() const override { return "ReadWriteDynamicContextConfig"; }
    // {contextName}
    void init(const TableRef& params) override;

    // Nil deletes the key.
    void setProperty(const Value& key, const Value& value) const;
    Value getListenerCount(const Value& key) const;
    Value getAllActiveListenedKeys() const;
    void clearData() const;

    std::optional<std::string> contextName;
};

}  // namespace orvo
