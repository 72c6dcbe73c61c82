#pragma once

#include <optional>
#include <string>

#include "libs/mvc/smartAsset/SmartAssetEntry.h"
#include "runtime/Function.h"
#include "runtime/Object.h"

namespace orvo {

// What the two smart-game shells share: the package's staging module (a table of plain functions), loaded
// under protection into the state's global `_staging`, started with the init parameters and passed the frames.
class StagingShell : public runtime::Object, public EntryUpdate, public EntryDestroy {
public:
    // Passes the frame values on as received, when the staging module has `update`.
    void update(const FrameTime& frame) override;
    // Passes the call on; `_staging` stays as it is.
    void destroy() override;

    // The error's text without any double quote, line feed or carriage return, in one double quote at each end.
    static std::string errorMessage(const std::string& error);

    runtime::Value assetName;
    bool destroyed = false;

protected:
    // Loads the module named by `params.stagingFile` under protection. When it yields a table, that becomes
    // `_staging` and its `run` gets the init parameters, unprotected. Otherwise `_staging` is cleared and the
    // error message (or, for a module that yields no table, the text of what it yielded) comes back.
    std::optional<std::string> loadStaging(const runtime::TableRef& initParams);
    // The load-failure report: feature "error", context "client", with errorMessage and assetName.
    void reportLoadFailure(const char* action, const std::string& errorMessage) const;
    // The staging module's function of that name, or null.
    static runtime::FunctionRef stagingFunction(const char* name);
    static runtime::Value stagingFileOf(const runtime::TableRef& initParams);
};

}  // namespace orvo
