/*
 * Finds the app's modules and data files in compiled catalogs and on disk, and prepares script
 * states to load them. A desktop state gets the catalogs mounted and a search path over their
 * folders. A device state gets a path under "main/" and two host functions, which turn a module
 * name and a path entry into a path inside the first mount and look in its catalog before the
 * disk. Mounts must be added before a state is set up: its search path is built then, and the
 * device functions work on a copy of the package.
 */
#include "host/core/AppPackage.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "runtime/ConfigReader.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"

namespace host {

using runtime::Value;

namespace {

// An empty path stays empty: a slash there would turn it into the file system's root.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// The closing ";" lets results be joined directly, and lets a state's earlier search path follow.
std::string templates(const std::string& folder) { return folder + "?;" + folder + "?.lua;"; }

// The folders of a catalog below `folder`, walked in sorted pre-order (the catalog lists them sorted).
void walk(const runtime::ModuleCatalog& catalog, const std::string& folder,
          const std::function<void(const std::string&)>& visit) {
    // A folder comes before its sub-folders: "a" holding "b", next to "c", gives "", "a/", "a/b/",
    // "c/".
    visit(folder);
    for (const auto& sub : catalog.foldersIn(folder)) walk(catalog, folder + sub + "/", visit);
}

bool regularFile(const std::string& path) {
    // The error_code overload gives false for a path that cannot be examined, where the other one
    // would throw.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void AppPackage::mount(std::string root, std::shared_ptr<const runtime::ModuleCatalog> catalog) {
    // No null catalog gets into mounts_, so the other methods use m.catalog unchecked.
    if (!catalog) return;
    // The closing slash makes catalogsFor's prefix test stop at a folder boundary: "src/" does not
    // answer for "src2/".
    mounts_.push_back({withSlash(runtime::normalisePath(root)), std::move(catalog)});
}

bool AppPackage::hasCompiled(std::string_view path) const {
    return std::any_of(mounts_.begin(), mounts_.end(),
                       [&](const Mount& m) { return m.catalog->find(path) != nullptr; });
}

std::string AppPackage::desktopSearchPath() const {
    std::string path;
    // Folders follow mounting order, so an earlier mount's templates come first. A root "src/"
    // with a folder "ui" gives "src/?;src/?.lua;src/ui/?;src/ui/?.lua;".
    for (const auto& m : mounts_)
        walk(*m.catalog, "", [&](const std::string& folder) { path += templates(m.root + folder); });
    return path;
}

std::string AppPackage::deviceSearchPath() const {
    if (mounts_.empty()) return {};
    std::string path;
    // The folders get "main/" in place of the mount's root; deviceRelative takes it off again.
    walk(*mounts_.front().catalog, "",
         [&](const std::string& folder) { path += templates(std::string(kDeviceRoot) + folder); });
    return path;
}

void AppPackage::setUpDesktopState(runtime::ScriptState& state) const {
    for (const auto& m : mounts_) state.mount(m.root, m.catalog);
    // The app's templates go ahead of the path the state already has.
    state.setSearchPath(desktopSearchPath() + state.searchPath());
}

void AppPackage::setUpDeviceState(runtime::ScriptState& state) const {
    // The functions keep a copy of the package, so they stay valid whatever holds them.
    auto package = std::make_shared<const AppPackage>(*this);
    state.setGlobal("androidSearcher", Value(runtime::Function::closure(
                                           [package](runtime::Args args) -> Value {
                                               return package->androidSearcher(
                                                   runtime::toText(runtime::argAt(args, 0)),
                                                   runtime::toText(runtime::argAt(args, 1)));
                                           },
                                           "androidSearcher")));
    state.setGlobal("androidLoader", Value(runtime::Function::closure(
                                         [package](runtime::Args args) -> Value {
                                             return package->androidLoader(runtime::toText(runtime::argAt(args, 0)),
                                                                           runtime::toText(runtime::argAt(args, 1)));
                                         },
                                         "androidLoader")));
    state.setSearchPath(deviceSearchPath() + state.searchPath());
    if (mounts_.empty()) return;
    // Without a compiled set-up module the state keeps the functions and the path, and nothing is
    // raised.
    const auto* setUp = mounts_.front().catalog->find(deviceSetupModule);
    if (!setUp) return;
    // "initAndroid/initAndroid" becomes "initAndroid". With no slash, npos + 1 wraps to 0 and the
    // whole name is kept.
    std::string name = deviceSetupModule.substr(deviceSetupModule.rfind('/') + 1);
    // Nothing is mounted in a device state, so the loader is registered under the short name
    // before require asks for it.
    state.preload(name, *setUp);
    state.require(name);
}

std::optional<std::string> AppPackage::deviceRelative(const std::string& name, const std::string& entry) const {
    // Gives nothing without a mount, which is what lets both callers use mounts_.front() after
    // checking the result.
    if (mounts_.empty() || entry.rfind(kDeviceRoot, 0) != 0 || entry.find('?') == std::string::npos)
        return std::nullopt;
    std::string file = name;
    std::replace(file.begin(), file.end(), '.', '/');
    std::string candidate;
    // Every "?" takes the name with its dots as slashes: "ui.menu" in "main/libs/?.lua" gives
    // "libs/ui/menu.lua".
    for (char c : entry.substr(kDeviceRoot.size())) candidate += c == '?' ? file : std::string(1, c);
    return runtime::normalisePath(candidate);
}

bool AppPackage::androidSearcher(const std::string& name, const std::string& entry) const {
    auto rel = deviceRelative(name, entry);
    if (!rel) return false;
    const auto& app = mounts_.front();
    // The same two places in the same order as in androidLoader, so the two agree on what exists.
    return app.catalog->find(*rel) || regularFile(app.root + *rel);
}

Value AppPackage::androidLoader(const std::string& name, const std::string& entry) const {
    auto rel = deviceRelative(name, entry);
    if (!rel) return {};
    const auto& app = mounts_.front();
    if (const auto* compiled = app.catalog->find(*rel)) {
        // Copied into the closure, so the chunk does not point into the catalog.
        runtime::ModuleLoader loader = *compiled;
        return Value(runtime::Function::closure([loader, name](runtime::Args) -> Value {
            // Looked up when the chunk is called, not when it is made: the module runs in the
            // state current at that moment.
            auto* state = runtime::ScriptState::current();
            if (!state) throw runtime::ScriptError("module '" + name + "' loaded outside a script state");
            return loader(*state, name);
        }));
    }
    std::string file = app.root + *rel;
    if (!regularFile(file)) return {};
    // A data file of the app package is read, never run, as on the path.
    return Value(runtime::Function::closure([file, name](runtime::Args) -> Value {
        auto* state = runtime::ScriptState::current();
        if (!state) throw runtime::ScriptError("module '" + name + "' loaded outside a script state");
        std::vector<runtime::TableRef> records;
        try {
            // The whole file is read before the first record is handed over, so a file that fails
            // to read calls `entry` for none of them.
            records = runtime::readEntryFile(file);
        } catch (const runtime::ScriptError& e) {
            throw runtime::ScriptError("error loading module '" + name + "' from file '" + file + "':\n\t" + e.what());
        }
        for (const auto& record : records) {
            // Fetched anew for each record, so a handler that replaces the global takes effect
            // from the next one.
            Value fn = state->global("entry");
            if (!fn.isFunction()) throw runtime::ScriptError("attempt to call a nil value (global 'entry')");
            (*fn.asFunction())({Value(record)});
        }
        return {};
    }));
}

std::vector<std::pair<const runtime::ModuleCatalog*, std::string>> AppPackage::catalogsFor(
    const std::string& dir) const {
    // With the slash added, "src" matches a root "src/" and leaves "", the catalog's top folder;
    // "src/ui" leaves "ui/". Several mounts may match. The catalog pointers are borrowed from
    // mounts_.
    std::string path = withSlash(runtime::normalisePath(dir));
    std::vector<std::pair<const runtime::ModuleCatalog*, std::string>> out;
    for (const auto& m : mounts_)
        if (path.compare(0, m.root.size(), m.root) == 0) out.emplace_back(m.catalog.get(), path.substr(m.root.size()));
    return out;
}

std::vector<std::string> AppPackage::listDirectories(const std::string& dir) const {
    std::set<std::string> names;
    std::error_code ec;
    // A missing folder sets `ec` and skips the loop, and the catalogs can still supply names.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A code of its own, so one entry whose type cannot be read does not end the listing.
        std::error_code typeError;
        if (it->is_directory(typeError)) names.insert(it->path().filename().string());
    }
    for (const auto& [catalog, rel] : catalogsFor(dir))
        for (auto& folder : catalog->foldersIn(rel)) names.insert(std::move(folder));
    return {names.begin(), names.end()};
}

std::vector<std::string> AppPackage::listFiles(const std::string& dir, const std::string& extension) const {
    // "lua" and ".lua" ask for the same files; an empty extension matches every name.
    std::string ext = extension.empty() || extension[0] == '.' ? extension : "." + extension;
    auto matches = [&](const std::string& name) {
        // Strictly longer, so a file named just ".lua" is not listed.
        return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    };
    std::set<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        std::string name = it->path().filename().string();
        if (it->is_regular_file(typeError) && matches(name)) names.insert(name);
    }
    for (const auto& [catalog, rel] : catalogsFor(dir))
        for (auto& file : catalog->filesIn(rel))
            if (matches(file)) names.insert(std::move(file));
    return {names.begin(), names.end()};
}

}  // namespace host
