#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Function.h"
#include "runtime/Value.h"

namespace host {

// The host's download of single files, such as another player's picture.
class SAS : public HostModule {
public:
    static constexpr std::string_view kName = "SAS";
    explicit SAS(Journal& journal) : HostModule(kName, journal) {}
    // Downloads `url`, or finds it downloaded. The callback gets the owner first when one was given, then a record
    // with `path` (the folder, ending in a separator) and `fileName`, both present only on success, once per call
    // and during a later frame; nothing once the calling state has ended. The two unnamed arguments and `mode` are
    // the engine's and only journalled.
    void download(const std::string& url, const runtime::Value& unused1, const runtime::Value& owner,
                  const runtime::FunctionRef& callback, const runtime::Value& unused2 = {},
                  const runtime::Value& mode = {}) {
        journalledPresent("download", &SAS::doDownload, url, unused1, owner, callback, unused2, mode);
    }

protected:
    virtual void doDownload(const std::string& url, const runtime::Value& unused1, const runtime::Value& owner,
                            const runtime::FunctionRef& callback, const runtime::Value& unused2,
                            const runtime::Value& mode) = 0;
};

}  // namespace host
