#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/desktop/CurlMulti.h"
#include "host/desktop/DesktopSettings.h"
#include "host/modules/DownloadManager.h"

namespace host {

// The download cache on disk, fed by libcurl in the frame's completion phase. With `persistent` on it lives in
// "downloads" under the data directory, else in a temporary folder removed with the module. A download is
// written to a hidden temporary file beside its place and renamed into place once complete, so a file in
// place is always whole. Bounded by the settings downloadMaxBytes and downloadTimeout. Redirects are followed
// with every hop checked as the URL asked for (CurlMulti).
class DesktopDownloadManager : public DownloadManager {
public:
    static constexpr size_t kMaxRunning = 4;
    static constexpr const char* kFolderName = "downloads";

    DesktopDownloadManager(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings);
    ~DesktopDownloadManager() override;

    // The runner's and the tests' side.
    std::optional<std::filesystem::path> cacheRoot();
    // Downloads under way or waiting, and a wait for network activity (false at once when none runs).
    size_t pending() const { return jobs_.size(); }
    bool wait(int ms) { return transfers_.wait(ms); }

    // Whether a text may be a bundle id, topic or version: a plain name of up to 128 characters.
    static bool plainName(const std::string& name);

private:
    std::optional<std::string> doHashResourceURL(const std::string& url) override;
    void doLoadSimpleResource(const std::string& bundleId, const std::string& url, const std::string& version,
                              const std::string& topic, const runtime::Value& owner,
                              const runtime::FunctionRef& callback, const runtime::Value& unused1,
                              const runtime::Value& unused2, const runtime::Value& priority,
                              const runtime::Value& category) override;
    bool doExistsInCache(const std::string& bundleId, const std::string& version, const std::string& topic) override;
    void doDeleteBundleAndCache(const std::string& bundleId, const std::string& topic,
                                const std::string& version) override;
    runtime::TableRef doGetBundleDetails(const std::string& bundleId) override;

    // A download goes on when its waiters' states end; they are no longer called.
    using Waiter = KeptCallback;
    struct Job {
        std::string bundleId, url, version, topic;
        std::filesystem::path folder;
        std::filesystem::path temp;
        std::vector<Waiter> waiters;
        std::optional<double> priority;
        unsigned long long seq = 0;
        int transfer = 0;
        std::FILE* file = nullptr;
        size_t bytes = 0;
        size_t maxBytes = 0;
        bool tooLarge = false;
        bool writeFailed = false;
    };

    std::optional<std::string> refusal(const std::string& bundleId, const std::string& url, const std::string& version,
                                       const std::string& topic);
    runtime::TableRef result(bool success, const std::string& url, const std::string& bundleId,
                             const std::filesystem::path& folder) const;
    void later(const Waiter& waiter, runtime::TableRef result);
    void startWaiting();
    bool start(Job& job);
    void finish(const std::string& key, const CurlMulti::Outcome& outcome);
    static size_t onData(char* data, size_t size, size_t count, void* job);

    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
    CurlMulti transfers_;
    // By "topic/bundleId/version"; the records sit at stable addresses for libcurl's write callback.
    std::map<std::string, std::unique_ptr<Job>> jobs_;
    size_t running_ = 0;
    unsigned long long nextSeq_ = 1;
    std::optional<std::filesystem::path> scratchRoot_;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
