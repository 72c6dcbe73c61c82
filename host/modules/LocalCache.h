#pragma once

#include <optional>
#include <string>

#include "host/HostModule.h"

namespace host {

// Persistent texts by key, kept across app runs.
class LocalCache : public HostModule {
public:
    static constexpr std::string_view kName = "LocalCache";
    explicit LocalCache(Journal& journal) : HostModule(kName, journal) {}
    // The text stored under the key, or nothing when none was stored.
    std::optional<std::string> readFromLocalCache(const std::string& key) {
        return journalled("readFromLocalCache", &LocalCache::doReadFromLocalCache, key);
    }
    void writeToLocalCache(const std::string& key, const std::string& text) {
        journalled("writeToLocalCache", &LocalCache::doWriteToLocalCache, key, text);
    }

protected:
    virtual std::optional<std::string> doReadFromLocalCache(const std::string& key) = 0;
    virtual void doWriteToLocalCache(const std::string& key, const std::string& text) = 0;
};

}  // namespace host
