/*
 * Downloads files while keeping the host's recently-used list, the download cache and the saved
 * copy of the list in step. A URL is hashed to a bundle id, which serves as the key in both the
 * list and the cache. `updateLRU` puts that key, deletes what the list pushes out and saves the
 * list; only then does the download start. Its completion comes back to `onScriptBundleLoaded`,
 * which posts it on the event manager taken in `init`.
 */
#include "features/orvo/orvo/service/LruResourcesService.h"

#include "host/modules/DownloadManager.h"
#include "host/modules/LRU.h"
#include "host/modules/LocalCache.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/EventManager.h"
#include "util/hostModule.h"

namespace orvo {

void LRUResourcesService::init(const runtime::TableRef& params) {
    auto context = runtime::ensure<Context>(params ? params->get("context") : Value());
    // With no event manager the pointer stays empty; downloads are not held back by that, but
    // their completions are dropped.
    if (context && context->eventManager) eventManager = context->eventManager;
}

bool LRUResourcesService::ready(const char* caller) const {
    if (!lru) logError(std::string(caller) + " - no list: initLRU comes first");
    return lru != nullptr;
}

void LRUResourcesService::initLRU(double maxSize, double percentage, const std::string& cacheKey,
                                  const std::string& topic) {
    // The settings are stored before the host is asked, so they hold the new values even when no
    // list can be created.
    lruMaxSize = maxSize;
    clearPercentage = percentage;
    localCacheKey = cacheKey;
    cacheTopic = topic;
    auto lruModule = hostModule<host::LRU>("LRUResourcesService:initLRU");
    if (!lruModule) return;
    lru = lruModule->createInstance(maxSize, percentage);
    if (!lru) return;
    if (auto cache = hostModule<host::LocalCache>("LRUResourcesService:initLRU")) {
        // The saved text replaces nothing if there is none: the list then stays as it was created.
        if (auto saved = cache->readFromLocalCache(localCacheKey)) lru->fromString(*saved);
    }
}

void LRUResourcesService::releaseLRU() {
    if (!lru) return;
    if (auto lruModule = hostModule<host::LRU>("LRUResourcesService:releaseLRU")) lruModule->release(lru);
    // Makes a second release do nothing and sends later list operations into the error in `ready`.
    lru.reset();
}

void LRUResourcesService::updateLRU(const std::string& key) {
    if (!ready("LRUResourcesService:updateLRU")) return;
    // A table in return holds the keys that have to leave; null means there is nothing to delete.
    runtime::TableRef removed = lru->put(key);
    if (removed) {
        auto downloads = hostModule<host::DownloadManager>("LRUResourcesService:updateLRU");
        removed->forEach([&](const Value&, const Value& evicted) {
            std::string id = runtime::toText(evicted);
            if (downloads) downloads->deleteBundleAndCache(id, cacheTopic, kBundleVersion);
            // Does not depend on the download manager, so the list drops the key even when the
            // cached file could not be deleted.
            lru->eraseItem(id);
        });
    }
    // Saved after the evictions, so the stored text reflects the erased keys.
    if (auto cache = hostModule<host::LocalCache>("LRUResourcesService:updateLRU"))
        cache->writeToLocalCache(localCacheKey, lru->toString());
}

void LRUResourcesService::downloadResource(const std::string& url, const Value& priority, const Value& category) {
    if (!ready("LRUResourcesService:downloadResource")) return;
    auto downloads = hostModule<host::DownloadManager>("LRUResourcesService:downloadResource");
    if (!downloads) return;
    auto bundleId = downloads->hashResourceURL(url);
    // Without an id there is no key for the list or the cache, so the URL is neither recorded nor
    // downloaded.
    if (!bundleId) return;
    // Put before the download starts, so a file that arrives is always known to the list.
    updateLRU(*bundleId);
    downloads->loadSimpleResource(
        *bundleId, url, kBundleVersion, cacheTopic, Value(self<LRUResourcesService>()),
        runtime::Function::method<&LRUResourcesService::onScriptBundleLoaded>("onScriptBundleLoaded"), {}, {}, priority,
        category);
}

void LRUResourcesService::downloadZippedResource(const std::string& url, const Value&) {
    if (!ready("LRUResourcesService:downloadZippedResource")) return;
    logError("LRUResourcesService:downloadZippedResource - this host downloads no zipped resources: " + url);
}

// Takes a URL and asks the download cache, whereas `existsInLru` asks the list and needs the key,
// which for a download is the hashed id.
bool LRUResourcesService::existsInCache(const std::string& url) {
    auto downloads = hostModule<host::DownloadManager>("LRUResourcesService:existsInCache");
    if (!downloads) return false;
    auto bundleId = downloads->hashResourceURL(url);
    return bundleId && downloads->existsInCache(*bundleId, kBundleVersion, cacheTopic);
}

bool LRUResourcesService::existsInLru(const std::string& key) const {
    return ready("LRUResourcesService:existsInLru") && lru->exists(key);
}

double LRUResourcesService::getLruSize() const { return ready("LRUResourcesService:getLruSize") ? lru->getSize() : 0; }

void LRUResourcesService::onScriptBundleLoaded(const Value& result) {
    // The lock fails once the event manager is gone, and a late completion is then dropped.
    auto manager = eventManager.lock();
    if (!manager) return;
    // The original URL becomes the event id, so a listener can wait for one file by its URL. A
    // result that is no table gives a nil id and a nil "success".
    Value origUrl = result.isTable() ? result.asTable()->get("origUrl") : Value();
    auto event = Event::make(origUrl, Value(self<LRUResourcesService>()), result);
    event->set("success", result.isTable() ? result.asTable()->get("success") : Value());
    manager->postEvent(event);
}

}  // namespace orvo
