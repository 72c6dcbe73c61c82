#pragma once

#include <string>

#include "host/Host.h"
#include "host/modules/RewardsStore.h"
#include "host/modules/SAS.h"
#include "host/modules/VindelFileUtils.h"

namespace host {

// SAS downloads through the host's DownloadManager, into the cache topic "SAS" with the version "1", so the file
// is one the scenes show; a URL the download manager takes no bundle id for fails.
class DesktopSAS : public SAS {
public:
    static constexpr const char* kTopic = "SAS";
    DesktopSAS(Host& host, Journal& journal) : SAS(journal), host_(host) {}

protected:
    void doDownload(const std::string& url, const runtime::Value& unused1, const runtime::Value& owner,
                    const runtime::FunctionRef& callback, const runtime::Value& unused2,
                    const runtime::Value& mode) override;

private:
    Host& host_;
};

// The app's own files are those the scene module finds pictures and scenes under (its asset root).
class DesktopVindelFileUtils : public VindelFileUtils {
public:
    DesktopVindelFileUtils(Host& host, Journal& journal) : VindelFileUtils(journal), host_(host) {}

protected:
    std::string doGetMainBundleDirectory() override;
    void doShareFilteredLogcatByMail(const std::string& filter) override {
        host_.write("VindelFileUtils: the log filtered by \"" + filter + "\" mailed");
    }

private:
    Host& host_;
};

// The desktop has no rewards store: opening it is a log line.
class DesktopRewardsStore : public RewardsStore {
public:
    DesktopRewardsStore(Host& host, Journal& journal) : RewardsStore(journal), host_(host) {}

protected:
    void doShowStore() override { host_.write("RewardsStore: the rewards store asked for; the desktop has none"); }

private:
    Host& host_;
};

}  // namespace host
