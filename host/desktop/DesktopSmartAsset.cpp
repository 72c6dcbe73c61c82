/*
 * Assets are set up, preloaded, launched and destroyed by key, with one registry entry holding
 * what is known of each. Preload and launch need an entry made by an earlier setter and finish
 * later, in a posted task or a download callback; announce then tells the listeners. A launch
 * creates a package state, loads the app's runner into it with the init params and keeps the
 * state's id. Deferred work holds the registry weakly and locks it before it uses the module,
 * because a failed lock means the module is gone.
 */
#include "host/desktop/DesktopSmartAsset.h"

#include "host/modules/DownloadManager.h"
#include "host/modules/Events.h"
#include "runtime/Text.h"

namespace host {

using runtime::Table;
using runtime::Value;

DesktopSmartAsset::DesktopSmartAsset(Host& host, Journal& journal, std::shared_ptr<DesktopComponentManager> components)
    : SmartAsset(journal), host_(host), components_(std::move(components)), registry_(std::make_shared<Registry>()) {}

// The id is resolved through the host on each call, so a state that ended by another road reads as
// not running without any update here.
runtime::ScriptState* DesktopSmartAsset::running(const Asset& asset) const {
    return asset.state ? host_.stateOf(asset.state) : nullptr;
}

void DesktopSmartAsset::doSetData(const std::string& key, const Value& asset, const Value& data, const Value& version,
                                  const Value& addParams) {
    // The whole record is replaced, which also drops a package address set before;
    // doSetAssetUrlPackage therefore belongs after this call. Options, init params and the running
    // state are kept.
    registry_->assets[key].record = Table::record(
        {{"assetKey", key}, {"asset", asset}, {"data", data}, {"version", version}, {"addParams", addParams}});
}

void DesktopSmartAsset::doSetAssetUrlPackage(const std::string& key, const Value& url, const Value& version) {
    auto& asset = registry_->assets[key];
    if (!asset.record) asset.record = Table::record({{"assetKey", key}});
    asset.record->set("assetUrlPackage", url);
    asset.record->set("assetUrlPackageVer", version);
}

// Needs an entry made by one of the other setters. The name in call must start with "set", since
// its first three characters are cut off to form the option's name.
void DesktopSmartAsset::setOption(const char* call, const std::string& key, const Value& on) {
    auto it = registry_->assets.find(key);
    if (it == registry_->assets.end()) {
        host_.write(std::string("[WARN] SmartAsset.") + call + ": nothing was set for " + key);
        return;
    }
    if (!it->second.options) it->second.options = Table::make();
    // "setPermContext" keeps "permContext".
    std::string option(call + 3);
    option[0] = runtime::toLower(option[0]);
    it->second.options->set(option, on.truthy());
}

void DesktopSmartAsset::doSetPermContext(const std::string& key, const Value& on) {
    setOption("setPermContext", key, on);
}
void DesktopSmartAsset::doSetOverrideParams(const std::string& key, const Value& on) {
    setOption("setOverrideParams", key, on);
}
void DesktopSmartAsset::doSetResetOnScriptError(const std::string& key, const Value& on) {
    setOption("setResetOnScriptError", key, on);
}

// Makes the entry when the key is new. A launch needs these params, and start writes missing
// fields into the same table.
void DesktopSmartAsset::setInitParams(const std::string& key, runtime::TableRef params) {
    registry_->assets[key].initParams = std::move(params);
}

runtime::TableRef DesktopSmartAsset::doGetDataDetails(const std::string& key) {
    auto it = registry_->assets.find(key);
    if (it == registry_->assets.end()) return nullptr;
    const Asset& asset = it->second;
    // Works on a copy, so the fields added below do not end up in the stored record.
    auto details = asset.record ? asset.record->copy() : Table::make();
    if (asset.record) {
        // The version appears under both "version" and "assetVer". Init params are read only for
        // an asset that has no record.
        details->set("assetVer", asset.record->get("version"));
    } else if (asset.initParams) {
        for (const char* field : {"assetKey", "assetName", "assetVer", "assetUrl", "scriptUrl", "scriptName"})
            details->set(field, asset.initParams->get(field));
        if (details->get("assetKey").isNil()) details->set("assetKey", key);
    }
    // Options go in after the record's fields and win over equal names; the two flags follow, so
    // they reflect the asset's present state.
    if (asset.options) asset.options->forEach([&](const Value& k, const Value& v) { details->set(k, v); });
    details->set("isPreloaded", asset.preloaded);
    details->set("isLaunched", running(asset) != nullptr);
    return details;
}

void DesktopSmartAsset::doPreload(const std::string& key) {
    if (registry_->assets.find(key) == registry_->assets.end()) {
        host_.write("[WARN] SmartAsset.preload: nothing was set for " + key);
        return;
    }
    std::weak_ptr<Registry> weak = registry_;
    const auto& record = registry_->assets[key].record;
    Value url = record ? record->get("assetUrlPackage") : Value();
    // Without a package address there is nothing to fetch. Completion is then posted instead of
    // announced at once, so it arrives as a separate task, much as it does after a download.
    if (url.isString() && !url.asString().empty()) {
        downloadPackage(key, url.asString(), record->get("assetUrlPackageVer"));
        return;
    }
    host_.post(nullptr, [this, weak, key] {
        auto registry = weak.lock();
        if (!registry) return;
        registry->assets[key].preloaded = true;
        announce(PRELOAD_COMPLETE, key);
    });
}

void DesktopSmartAsset::downloadPackage(const std::string& key, const std::string& url, const Value& version) {
    auto downloads = host_.module<DownloadManager>();
    // A host without a DownloadManager ends in the same warning as an address that yields no
    // bundle id; in both cases no completion is announced.
    auto bundleId = downloads ? downloads->hashResourceURL(url) : std::nullopt;
    if (!bundleId) {
        host_.write("[WARN] SmartAsset.preload: the package address of " + key + " cannot be downloaded: " + url);
        return;
    }
    std::weak_ptr<Registry> weak = registry_;
    auto done = runtime::Function::closure([this, weak, key](runtime::Args args) -> Value {
        auto registry = weak.lock();
        if (!registry) return {};
        Value result = runtime::argAt(args, 0);
        // A failed download leaves the preloaded flag as it was and sends no event, so listeners
        // for completion hear nothing.
        if (!runtime::field(result, "success").truthy()) {
            host_.write("[WARN] SmartAsset.preload: the package of " + key + " could not be downloaded");
            return {};
        }
        auto& asset = registry->assets[key];
        // Path and file name are joined without a separator: "pkg/" and "a.zip" give "pkg/a.zip".
        // An asset without a record is still marked as preloaded.
        if (asset.record)
            asset.record->set("packageFile", runtime::toText(runtime::field(result, "path")) +
                                                 runtime::toText(runtime::field(result, "targetFileName")));
        asset.preloaded = true;
        announce(PRELOAD_COMPLETE, key);
        return {};
    });
    // A package set without a version is requested as version "1".
    std::string ver = version.isNil() ? std::string("1") : runtime::toText(version);
    downloads->loadSimpleResource(*bundleId, url, ver, kPackageTopic, Value(), done);
}

void DesktopSmartAsset::doLaunch(const std::string& key, const Value& /*showPreloader*/) {
    auto it = registry_->assets.find(key);
    if (it == registry_->assets.end()) {
        host_.write("[WARN] SmartAsset.launch: nothing was set for " + key);
        return;
    }
    if (running(it->second) || it->second.launching) {
        host_.write("SmartAsset.launch: " + key + " is already launched");
        return;
    }
    // Set before the task is posted, so a second launch in the meantime is turned away by the
    // check above. start clears it again, even when it then cannot start the asset.
    it->second.launching = true;
    std::weak_ptr<Registry> weak = registry_;
    host_.post(nullptr, [this, weak, key] {
        if (weak.lock()) start(key);
    });
}

void DesktopSmartAsset::start(const std::string& key) {
    auto it = registry_->assets.find(key);
    if (it == registry_->assets.end() || !it->second.launching) return;
    it->second.launching = false;
    runtime::TableRef params = it->second.initParams;
    if (!params) {
        host_.write("[WARN] SmartAsset.launch: " + key + " has no entry class in this build; it is not started");
        return;
    }
    // Filled in only where missing, so the values of whoever set the params stay. A later launch
    // with the same table finds the handle made here.
    if (params->get("assetKey").isNil()) params->set("assetKey", key);
    if (params->get("this").isNil()) params->set("this", Value(std::make_shared<SmartAssetHandle>(key)));

    auto* state = components_->createPackageState(key, DesktopComponentManager::Road::Device);
    if (!state) return;
    const auto& app = components_->app();
    std::string dir = std::string(AppPackage::kDeviceRoot) + app.runnerFolder;
    if (!components_->load(*state, true, componentKey(key), app.runnerName, dir, true, params)) return;
    // Its start may have ended the package already.
    if (!components_->isLoaded(componentKey(key))) return;
    // Kept only after a successful load, so isLaunched is false until then. The entry is looked up
    // again because the load may run code that changes the registry.
    registry_->assets[key].state = state->id();
    announce(LAUNCH_COMPLETE, key);
}

std::vector<std::string> DesktopSmartAsset::doGetSmartAssetsList() {
    std::vector<std::string> keys;
    // Lists each key with an entry, including assets that were set but not launched.
    for (const auto& [key, asset] : registry_->assets) keys.push_back(key);
    return keys;
}

void DesktopSmartAsset::doDestroy(const std::string& key) {
    auto it = registry_->assets.find(key);
    if (it == registry_->assets.end() || !running(it->second)) {
        host_.write("[WARN] SmartAsset.destroy: " + key + " is not running");
        return;
    }
    if (runtime::ScriptState::current() == running(it->second)) {
        // Never tear a package down under its own callbacks.
        std::weak_ptr<Registry> weak = registry_;
        host_.requestTeardown([this, weak, key] {
            if (weak.lock()) finishDestroy(key);
        });
        return;
    }
    finishDestroy(key);
}

void DesktopSmartAsset::finishDestroy(const std::string& key) {
    auto it = registry_->assets.find(key);
    runtime::ScriptState* state = it == registry_->assets.end() ? nullptr : running(it->second);
    // The package may have ended between the request and the teardown, or two requests may be
    // waiting; the later one finds no running state and announces nothing.
    if (!state) return;
    // When the manager does not unload the component, the state is ended directly so that it does
    // not outlive the asset.
    if (!components_->unload(componentKey(key))) host_.destroyState(*state);
    registry_->assets[key].state = 0;
    announce(DESTROY_COMPLETE, key);
}

void DesktopSmartAsset::announce(std::string_view prefix, const std::string& key) {
    // The topic is the prefix followed by the key, so a listener can follow a single asset.
    // Without an Events module the change stands and nobody is told.
    if (auto events = host_.module<Events>())
        events->dispatch(std::string(prefix) + key, Value(Table::record({{"assetKey", key}})));
}

bool DesktopSmartAsset::isLaunched(std::string_view key) const {
    auto it = registry_->assets.find(key);
    return it != registry_->assets.end() && running(it->second);
}

// Null stands both for an unknown key and for an asset that has no live state.
runtime::ScriptState* DesktopSmartAsset::stateOf(std::string_view key) const {
    auto it = registry_->assets.find(key);
    return it == registry_->assets.end() ? nullptr : running(it->second);
}

}  // namespace host
