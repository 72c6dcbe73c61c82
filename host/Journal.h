#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/Value.h"

namespace host {

// One call the system made on a host module.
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

    void record(std::string_view module, std::string_view call, runtime::Values args) {
        if (enabled_) calls_.push_back({std::string(module), std::string(call), std::move(args)});
    }
    const std::vector<HostCall>& calls() const { return calls_; }
    std::vector<HostCall> callsOf(std::string_view module, std::string_view call) const {
        std::vector<HostCall> out;
        for (const auto& c : calls_)
            if (c.module == module && c.call == call) out.push_back(c);
        return out;
    }
    void clear() { calls_.clear(); }

private:
    bool enabled_ = false;
    std::vector<HostCall> calls_;
};

}  // namespace host
