#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/HostModule.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace host {

// Downloadable packages (smart assets), by asset key. A launched package runs in a script state of its own,
// started through the smart-asset runner component with the package's init parameters. Each operation ends
// with its completion event on the bus: the prefix followed by the key.
class SmartAsset : public HostModule {
public:
    static constexpr std::string_view PRELOAD_COMPLETE = "SMAS_PRELOAD_COMPLETE_";
    static constexpr std::string_view LAUNCH_COMPLETE = "SMAS_LAUNCH_COMPLETE_";
    static constexpr std::string_view DESTROY_COMPLETE = "SMAS_DESTROY_COMPLETE_";

    static constexpr std::string_view kName = "SmartAsset";
    explicit SmartAsset(Journal& journal) : HostModule(kName, journal) {}
    void setData(const std::string& key, const runtime::Value& asset, const runtime::Value& data,
                 const runtime::Value& version, const runtime::Value& addParams = {}) {
        journalled("setData", &SmartAsset::doSetData, key, asset, data, version, addParams);
    }
    // The package form's address (after setData with an empty asset).
    void setAssetUrlPackage(const std::string& key, const runtime::Value& url, const runtime::Value& version = {}) {
        journalled("setAssetUrlPackage", &SmartAsset::doSetAssetUrlPackage, key, url, version);
    }
    // Launch options: keep the package's context, let the server's params override, reset it on a script error.
    void setPermContext(const std::string& key, const runtime::Value& on) {
        journalled("setPermContext", &SmartAsset::doSetPermContext, key, on);
    }
    void setOverrideParams(const std::string& key, const runtime::Value& on) {
        journalled("setOverrideParams", &SmartAsset::doSetOverrideParams, key, on);
    }
    void setResetOnScriptError(const std::string& key, const runtime::Value& on) {
        journalled("setResetOnScriptError", &SmartAsset::doSetResetOnScriptError, key, on);
    }
    // The asset's model, or null when nothing was set for the key.
    runtime::TableRef getDataDetails(const std::string& key) {
        return journalled("getDataDetails", &SmartAsset::doGetDataDetails, key);
    }
    void preload(const std::string& key) { journalled("preload", &SmartAsset::doPreload, key); }
    void launch(const std::string& key, const runtime::Value& showPreloader = {}) {
        journalled("launch", &SmartAsset::doLaunch, key, showPreloader);
    }
    // Asked from inside the package itself, it is carried out at the end of the frame.
    void destroy(const std::string& key) { journalled("destroy", &SmartAsset::doDestroy, key); }
    // The keys of the smart assets the host knows, in its order; each is also the name of that asset's
    // context-configuration node.
    std::vector<std::string> getSmartAssetsList() {
        return journalled("getSmartAssetsList", &SmartAsset::doGetSmartAssetsList);
    }

protected:
    virtual void doSetData(const std::string& key, const runtime::Value& asset, const runtime::Value& data,
                           const runtime::Value& version, const runtime::Value& addParams) = 0;
    virtual void doSetAssetUrlPackage(const std::string& key, const runtime::Value& url,
                                      const runtime::Value& version) = 0;
    virtual void doSetPermContext(const std::string& key, const runtime::Value& on) = 0;
    virtual void doSetOverrideParams(const std::string& key, const runtime::Value& on) = 0;
    virtual void doSetResetOnScriptError(const std::string& key, const runtime::Value& on) = 0;
    virtual runtime::TableRef doGetDataDetails(const std::string& key) = 0;
    virtual void doPreload(const std::string& key) = 0;
    virtual void doLaunch(const std::string& key, const runtime::Value& showPreloader) = 0;
    virtual void doDestroy(const std::string& key) = 0;
    virtual std::vector<std::string> doGetSmartAssetsList() = 0;
};

// What a package's init parameters hold as `this`: the package's handle.
class SmartAssetHandle : public runtime::Object {
public:
    explicit SmartAssetHandle(std::string key = {}) : key_(std::move(key)) {}
    std::string_view className() const override { return "SmartAssetHandle"; }
    bool isHostData() const override { return true; }
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

}  // namespace host
