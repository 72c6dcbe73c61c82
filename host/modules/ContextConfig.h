#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Value.h"

namespace host {

// The context-configuration store, bound as "_ContextConfig": properties by context name, shared by the packages.
class ContextConfig : public HostModule {
public:
    static constexpr std::string_view kName = "_ContextConfig";
    explicit ContextConfig(Journal& journal) : HostModule(kName, journal) {}
    // Writes a property of a context; the context's owners are told of the change.
    virtual void _setPropertyOnSpecificContext(const std::string& contextName, const std::string& propertyName,
                                               const runtime::Value& value) = 0;
};

}  // namespace host
