#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ModuleCatalog.h"
#include "runtime/ScriptState.h"
#include "runtime/Value.h"

namespace host {

// The app as the host holds it: catalogs of compiled modules, each answering for a folder on disk (the source
// tree, whose data files lie there too). The first mount is the app package itself, which the device road
// reaches under "main/" through androidSearcher and androidLoader.
class AppPackage {
public:
    static constexpr std::string_view kDeviceRoot = "main/";
    // Where the app package keeps what the host runs itself.
    std::string deviceSetupModule = "initAndroid/initAndroid";
    std::string runnerFolder = "libs/mvc/smartAsset";
    std::string runnerName = "SmartAssetLauncher";
    // The folder of the popup scripts, one module per script named after it.
    std::string popupFolder = "popups";

    struct Mount {
        std::string root;  // normalised, ends with "/"
        std::shared_ptr<const runtime::ModuleCatalog> catalog;
    };
    void mount(std::string root, std::shared_ptr<const runtime::ModuleCatalog> catalog);
    const std::vector<Mount>& mounts() const { return mounts_; }
    // Whether a mounted catalog holds the compiled module at that path of the layout.
    bool hasCompiled(std::string_view path) const;

    // A desktop package state: every catalog mounted, and a search path over all their folders.
    void setUpDesktopState(runtime::ScriptState& state) const;
    // A device package state: nothing mounted; the host functions androidSearcher and androidLoader, a search
    // path over the app package's folders under "main/", and the app's device set-up module run (it installs
    // the on-device searcher). Raises what the set-up module raises.
    void setUpDeviceState(runtime::ScriptState& state) const;

    // Templates "F/?;F/?.lua;" for each folder, root first, then the folders walked in sorted pre-order.
    std::string desktopSearchPath() const;
    std::string deviceSearchPath() const;

    // True when the app package holds, for the search-path entry, the module of that name: a compiled module
    // or a data file of the source tree. Entries outside "main/" hold nothing.
    bool androidSearcher(const std::string& name, const std::string& entry) const;
    // The module's chunk, a function that runs it and gives its value; nil when there is none.
    runtime::Value androidLoader(const std::string& name, const std::string& entry) const;

    // The platform's directory listing, over disk folders and the catalogs' folders alike: the sub-directory
    // names and the names of the files with the extension (".lua") directly in a directory, sorted, each once.
    std::vector<std::string> listDirectories(const std::string& dir) const;
    std::vector<std::string> listFiles(const std::string& dir, const std::string& extension) const;

private:
    // The catalog answering for a path, with the path inside it.
    std::vector<std::pair<const runtime::ModuleCatalog*, std::string>> catalogsFor(const std::string& dir) const;
    std::optional<std::string> deviceRelative(const std::string& name, const std::string& entry) const;

    std::vector<Mount> mounts_;
};

}  // namespace host
