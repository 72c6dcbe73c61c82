#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/Value.h"

namespace host {

// One call the system made on a host module, as its arguments stood at the call: tables are copies and objects
// and functions (owners, callbacks, handles) their identity text, so an entry shows no later change and keeps
// nothing alive.
struct HostCall {
    std::string module;
    std::string call;
    runtime::Values args;
};

// The record of host calls that tests assert on. Off unless a host turns it on.
class Journal {
public:
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    void record(std::string_view module, std::string_view call, const runtime::Values& args);
    const std::vector<HostCall>& calls() const { return calls_; }
    std::vector<HostCall> callsOf(std::string_view module, std::string_view call) const;
    void clear() { calls_.clear(); }

    // How a value that is no table stands in an entry: objects and functions as their identity text, the others
    // as they are. A table that holds itself stands there by its identity text where it recurs.
    static runtime::Value ref(const runtime::Value& v);
    // Whether a recorded argument shows `v` as it stands now: tables compared by their contents, in order.
    static bool matches(const runtime::Value& recorded, const runtime::Value& v);

private:
    bool enabled_ = false;
    std::vector<HostCall> calls_;
};

}  // namespace host
