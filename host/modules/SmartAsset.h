#pragma once

#include <string>
#include <string_view>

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
    virtual void setData(const std::string& key, const runtime::Value& asset, const runtime::Value& data,
                         const runtime::Value& version, const runtime::Value& addParams = {}) = 0;
    // The package form's address (after setData with an empty asset).
    virtual void setAssetUrlPackage(const std::string& key, const runtime::Value& url,
                                    const runtime::Value& version = {}) = 0;
    // Launch options: keep the package's context, let the server's params override, reset it on a script error.
    virtual void setPermContext(const std::string& key, const runtime::Value& on) = 0;
    virtual void setOverrideParams(const std::string& key, const runtime::Value& on) = 0;
    virtual void setResetOnScriptError(const std::string& key, const runtime::Value& on) = 0;
    // The asset's model, or null when nothing was set for the key.
    virtual runtime::TableRef getDataDetails(const std::string& key) = 0;
    virtual void preload(const std::string& key) = 0;
    virtual void launch(const std::string& key, const runtime::Value& showPreloader = {}) = 0;
    // Asked from inside the package itself, it is carried out at the end of the frame.
    virtual void destroy(const std::string& key) = 0;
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
