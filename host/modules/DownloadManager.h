#pragma once

#include <optional>
#include <string>

#include "host/HostModule.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

namespace host {

// Downloads into a cache on disk: topic, bundle id and version name a folder, and the file in it is named after
// the bundle id alone. Bundle ids, topics and versions are plain names (letters, digits, ".", "_", "-", not
// starting with "."); anything else is refused, as is every URL that is not http or https.
class DownloadManager : public HostModule {
public:
    static constexpr std::string_view kName = "DownloadManager";
    explicit DownloadManager(Journal& journal) : HostModule(kName, journal) {}
    // A bundle id derived from the URL text, the same on every run and machine; nothing for an empty or unusable
    // URL.
    std::optional<std::string> hashResourceURL(const std::string& url) {
        return journalled("hashResourceURL", &DownloadManager::doHashResourceURL, url);
    }
    // Downloads one file, or finds it in the cache. The callback gets the owner first when one was given, then a
    // record with `success`, `origUrl` (the URL asked for), `path` (the folder, ending in "/") and
    // `targetFileName`, on the main thread during a later frame. Smaller priorities start first; nil after all
    // numbers. The two unnamed arguments are accepted and unused.
    void loadSimpleResource(const std::string& bundleId, const std::string& url, const std::string& version,
                            const std::string& topic, const runtime::Value& owner, const runtime::FunctionRef& callback,
                            const runtime::Value& unused1 = {}, const runtime::Value& unused2 = {},
                            const runtime::Value& priority = {}, const runtime::Value& category = {}) {
        journalled("loadSimpleResource", &DownloadManager::doLoadSimpleResource, bundleId, url, version, topic, owner,
                   callback, unused1, unused2, priority, category);
    }
    bool existsInCache(const std::string& bundleId, const std::string& version, const std::string& topic) {
        return journalled("existsInCache", &DownloadManager::doExistsInCache, bundleId, version, topic);
    }
    // A bundle that is not there is fine.
    void deleteBundleAndCache(const std::string& bundleId, const std::string& topic, const std::string& version) {
        journalled("deleteBundleAndCache", &DownloadManager::doDeleteBundleAndCache, bundleId, topic, version);
    }
    // {isLoaded, targetFileName, path, topic, version} of a downloaded bundle, or an empty record.
    runtime::TableRef getBundleDetails(const std::string& bundleId) {
        return journalled("getBundleDetails", &DownloadManager::doGetBundleDetails, bundleId);
    }

protected:
    virtual std::optional<std::string> doHashResourceURL(const std::string& url) = 0;
    virtual void doLoadSimpleResource(const std::string& bundleId, const std::string& url, const std::string& version,
                                      const std::string& topic, const runtime::Value& owner,
                                      const runtime::FunctionRef& callback, const runtime::Value& unused1,
                                      const runtime::Value& unused2, const runtime::Value& priority,
                                      const runtime::Value& category) = 0;
    virtual bool doExistsInCache(const std::string& bundleId, const std::string& version, const std::string& topic) = 0;
    virtual void doDeleteBundleAndCache(const std::string& bundleId, const std::string& topic,
                                        const std::string& version) = 0;
    virtual runtime::TableRef doGetBundleDetails(const std::string& bundleId) = 0;
};

}  // namespace host
