/*
 * Serves script downloads and the app's file root through other host modules, which are looked up
 * at each call. A download turns its URL into a bundle id and hands it to the download manager
 * with a closure that reshapes the result for the script's callback. A failure reaches the script
 * as an empty table.
 */
#include "host/desktop/DesktopRewardModules.h"

#include "host/modules/DownloadManager.h"
#include "host/scene/FrameGameScene.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

void DesktopSAS::doDownload(const std::string& url, const Value&, const Value& owner,
                            const runtime::FunctionRef& callback, const Value&, const Value&) {
    // The answer holds the host and the kept callback rather than `this`, so a late result does
    // not touch this module.
    Host* host = &host_;
    auto kept = Callback::current(owner, callback);
    auto answer = [host, kept](const TableRef& result) { host->callBack(kept, {Value(result)}); };
    auto downloads = host_.module<DownloadManager>();
    auto bundleId = downloads ? downloads->hashResourceURL(url) : std::nullopt;
    if (!bundleId) {
        host_.write("[WARN] SAS: " + url + " cannot be downloaded");
        host_.post(runtime::ScriptState::current(), [answer] { answer(Table::make()); });
        return;
    }
    auto done = runtime::Function::closure(
        [answer](runtime::Args args) -> Value {
            const Value& result = runtime::argAt(args, 0);
            Value path = runtime::field(result, "path");
            Value file = runtime::field(result, "targetFileName");
            auto out = Table::make();
            // `success` must be the boolean true and both fields strings; the script gets path and
            // file name together or neither.
            if (runtime::field(result, "success") == Value(true) && path.isString() && file.isString()) {
                out->set("path", path);
                out->set("fileName", file);
            }
            answer(out);
            return {};
        },
        "SAS.download");
    downloads->loadSimpleResource(*bundleId, url, "1", kTopic, Value(), done);
}

std::string DesktopVindelFileUtils::doGetMainBundleDirectory() {
    auto scenes = host_.module<FrameGameScene>();
    std::string root = scenes ? scenes->assetRoot().string() : std::string();
    // "/data/app" becomes "/data/app/", while an empty root stays empty, since a lone "/" would
    // name the file system's root.
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}

}  // namespace host
