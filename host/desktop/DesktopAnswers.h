#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "runtime/Value.h"

namespace host {

// The answers a player or the system would give on the desktop, by kind ("alert", "share", "permission"), handed
// in by the runner's events file and taken in order by the modules that ask.
class DesktopAnswers {
public:
    void give(const std::string& kind, runtime::Value value) { queues_[kind].push_back(std::move(value)); }
    std::optional<runtime::Value> take(const std::string& kind) {
        auto it = queues_.find(kind);
        if (it == queues_.end() || it->second.empty()) return std::nullopt;
        runtime::Value v = std::move(it->second.front());
        it->second.pop_front();
        return v;
    }
    size_t waiting(const std::string& kind) const {
        auto it = queues_.find(kind);
        return it == queues_.end() ? 0 : it->second.size();
    }

private:
    std::map<std::string, std::deque<runtime::Value>> queues_;
};

}  // namespace host
