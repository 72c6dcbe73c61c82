#pragma once

#include <memory>
#include <string>

#include "runtime/Function.h"
#include "runtime/Object.h"

namespace host {
class LruList;
}

namespace orvo {

class EventManager;

// Downloads files into one topic of the host's download cache and bounds their number with the host's
// least-recently-used list, saved in the local cache across runs. Built for a context, it posts each finished
// download on the context's queue under the URL asked for. `initLRU` comes before every other operation.
class LRUResourcesService : public runtime::Object {
public:
    static constexpr const char* kBundleVersion = "1";

    std::string_view className() const override { return "LRUResourcesService"; }
    void init(const runtime::TableRef& params) override;

    void initLRU(double maxSize, double clearPercentage, const std::string& localCacheKey,
                 const std::string& cacheTopic);
    void releaseLRU();
    void updateLRU(const std::string& key);
    void downloadResource(const std::string& url, const runtime::Value& priority = {},
                          const runtime::Value& category = {});
    void downloadZippedResource(const std::string& url, const runtime::Value& priority = {});
    bool existsInCache(const std::string& url);
    bool existsInLru(const std::string& key) const;
    double getLruSize() const;
    void onScriptBundleLoaded(const runtime::Value& result);

    double lruMaxSize = 0;
    double clearPercentage = 0;
    std::string localCacheKey;
    std::string cacheTopic;
    std::shared_ptr<host::LruList> lru;
    // Weak: a posted completion names the service as its dispatcher, and the queue must not keep the two alive.
    std::weak_ptr<EventManager> eventManager;

private:
    bool ready(const char* caller) const;
};

}  // namespace orvo
