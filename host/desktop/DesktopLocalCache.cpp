/*
 * Serves the local cache from a map filled from the store at first access, and passes each write
 * on to the store.
 */
#include "host/desktop/DesktopLocalCache.h"

namespace host {

void DesktopLocalCache::load() {
    if (loaded_) return;
    loaded_ = true;
    if (!store_) return;
    for (auto& [key, value] : store_->load(SqliteStore::Section::LocalCache))
        if (value.isString()) entries_[key] = value.asString();
}

const std::map<std::string, std::string, std::less<>>& DesktopLocalCache::entries() {
    load();
    return entries_;
}

std::optional<std::string> DesktopLocalCache::doReadFromLocalCache(const std::string& key) {
    load();
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void DesktopLocalCache::doWriteToLocalCache(const std::string& key, const std::string& text) {
    // Loading comes first, since a later load would put the stored text back over the new one.
    load();
    entries_[key] = text;
    if (store_) store_->put(SqliteStore::Section::LocalCache, key, runtime::Value(text));
}

}  // namespace host
