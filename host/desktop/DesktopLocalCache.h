#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/desktop/SqliteStore.h"
#include "host/modules/LocalCache.h"

namespace host {

// The local cache, kept in memory and saved to the store on every write (without a store, for this run only).
class DesktopLocalCache : public LocalCache {
public:
    DesktopLocalCache(Journal& journal, std::shared_ptr<SqliteStore> store)
        : LocalCache(journal), store_(std::move(store)) {}

    // The runner's and the tests' side: not journalled.
    const std::map<std::string, std::string, std::less<>>& entries();

private:
    std::optional<std::string> doReadFromLocalCache(const std::string& key) override;
    void doWriteToLocalCache(const std::string& key, const std::string& text) override;

    void load();

    std::shared_ptr<SqliteStore> store_;
    std::map<std::string, std::string, std::less<>> entries_;
    bool loaded_ = false;
};

}  // namespace host
