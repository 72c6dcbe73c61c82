#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "host/desktop/DesktopComponentManager.h"
#include "host/modules/SmartAsset.h"

namespace host {

// Smart assets on the desktop. Nothing is downloaded: a key launches with the init parameters set for it
// (`setInitParams`, what the device reads from the package), in a device package state of its own, through the
// app's smart-asset runner component. Preloads and launches are carried out in the next frame's completion
// phase, then announced; a destroy is announced once it is done.
class DesktopSmartAsset : public SmartAsset {
public:
    DesktopSmartAsset(Host& host, Journal& journal, std::shared_ptr<DesktopComponentManager> components);

    // The SmartAssetInitParams the key's package starts with; the runner gets this very table, with `assetKey`
    // and the handle `this` added when it has none.
    void setInitParams(const std::string& key, runtime::TableRef params);

    bool isLaunched(std::string_view key) const;
    // The running package's state, or null.
    runtime::ScriptState* stateOf(std::string_view key) const;
    // The component key under which a package's runner is loaded.
    static std::string componentKey(std::string_view key) { return "SmartAsset:" + std::string(key); }

private:
    void doSetData(const std::string& key, const runtime::Value& asset, const runtime::Value& data,
                   const runtime::Value& version, const runtime::Value& addParams) override;
    void doSetAssetUrlPackage(const std::string& key, const runtime::Value& url,
                              const runtime::Value& version) override;
    void doSetPermContext(const std::string& key, const runtime::Value& on) override;
    void doSetOverrideParams(const std::string& key, const runtime::Value& on) override;
    void doSetResetOnScriptError(const std::string& key, const runtime::Value& on) override;
    runtime::TableRef doGetDataDetails(const std::string& key) override;
    void doPreload(const std::string& key) override;
    void doLaunch(const std::string& key, const runtime::Value& showPreloader) override;
    void doDestroy(const std::string& key) override;
    // The keys given data or init parameters, in key order.
    std::vector<std::string> doGetSmartAssetsList() override;

    struct Asset {
        runtime::TableRef record;   // what setData and setAssetUrlPackage gave
        runtime::TableRef options;  // permContext, overrideParams, resetOnScriptError
        runtime::TableRef initParams;
        bool preloaded = false;
        bool launching = false;
        runtime::StateId state = 0;  // the launched package's state, while it lives
    };
    struct Registry {
        std::map<std::string, Asset, std::less<>> assets;
    };

    // A package given by address is fetched into the download cache before it counts as preloaded.
    static constexpr const char* kPackageTopic = "SMART_ASSET_PACKAGES";
    void downloadPackage(const std::string& key, const std::string& url, const runtime::Value& version);
    void setOption(const char* call, const std::string& key, const runtime::Value& on);
    void start(const std::string& key);
    void finishDestroy(const std::string& key);
    void announce(std::string_view prefix, const std::string& key);
    runtime::ScriptState* running(const Asset& asset) const;

    Host& host_;
    std::shared_ptr<DesktopComponentManager> components_;
    // Held weakly by the state-end hook and by pending completions.
    std::shared_ptr<Registry> registry_;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
};

}  // namespace host
