#pragma once

#include <string>
#include <string_view>

#include "host/Journal.h"
#include "runtime/Object.h"

namespace host {

// Base of the host's named modules: host data to the runtime, named as the system names them, and journalled.
// Each interface names itself once, as `kName`, which typed lookups (`Host::module<T>()`,
// `ScriptState::bind<T>()`) use.
class HostModule : public runtime::Object {
public:
    HostModule(std::string_view name, Journal& journal) : name_(name), journal_(&journal) {}

    std::string_view className() const override { return name_; }
    bool isHostData() const override { return true; }
    std::string_view moduleName() const { return name_; }

protected:
    void record(std::string_view call, const runtime::Values& args = {}) const { journal_->record(name_, call, args); }
    // For hot calls: their arguments are only built while the journal is on.
    bool journalling() const { return journal_->enabled(); }

private:
    std::string_view name_;
    Journal* journal_;
};

}  // namespace host
