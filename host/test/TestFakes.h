#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/modules/Http.h"
#include "host/modules/SmartAsset.h"
#include "runtime/Table.h"

namespace host {

// An Http whose requests wait for the test's answer. Base URLs are "http://<key>.test/" unless `baseUrl` says
// otherwise; the closet and cheque addresses are fixed test ones.
class FakeHttp : public Http {
public:
    struct Request {
        std::string url;
        KeptCallback callback;  // with the owner; the host lets go of it when the sender's state ends
        runtime::Value method;
        runtime::Value params;
        const runtime::Value& owner() const { return callback.owner(); }
    };
    FakeHttp(Host& host, Journal& journal) : Http(journal), host_(host) {}

    // Answers the oldest request whose URL starts with `prefix` and forgets it; false when there is none.
    bool answer(const std::string& prefix, const runtime::TableRef& response);

    std::function<std::string(const std::string& key)> baseUrl = [](const std::string& key) {
        return "http://" + key + ".test/";
    };
    std::vector<Request> requests;

protected:
    std::string doGetUrlForSubDomain(const std::string& key) override { return baseUrl(key); }
    std::string doGetClosetApiUrl() override { return "http://closet.test/"; }
    std::string doGetChequeUrl() override { return "http://cheque.test/cheque"; }
    void doSendRequestNew(const std::string& url, const runtime::Value& owner, const runtime::FunctionRef& callback,
                          const runtime::Value& method, const runtime::Value& params) override {
        requests.push_back({url, host_.keepCurrent(owner, callback), method, params});
    }

private:
    Host& host_;
};

// A SmartAsset that keeps what is set by key and launches nothing: `running` marks the assets whose package
// runs (a launch adds its key), and getDataDetails answers `isLaunched` for the keys set.
class FakeSmartAsset : public SmartAsset {
public:
    using SmartAsset::SmartAsset;
    // What setData gave: `asset`, `data` and `version`.
    std::map<std::string, runtime::TableRef> assets;
    std::set<std::string> running;

protected:
    void doSetData(const std::string& key, const runtime::Value& asset, const runtime::Value& data,
                   const runtime::Value& version, const runtime::Value& /*addParams*/) override {
        assets[key] = runtime::Table::record({{"asset", asset}, {"data", data}, {"version", version}});
    }
    void doSetAssetUrlPackage(const std::string&, const runtime::Value&, const runtime::Value&) override {}
    void doSetPermContext(const std::string&, const runtime::Value&) override {}
    void doSetOverrideParams(const std::string&, const runtime::Value&) override {}
    void doSetResetOnScriptError(const std::string&, const runtime::Value&) override {}
    runtime::TableRef doGetDataDetails(const std::string& key) override {
        if (!assets.count(key)) return nullptr;
        return runtime::Table::record({{"isLaunched", running.count(key) > 0}});
    }
    void doPreload(const std::string&) override {}
    void doLaunch(const std::string& key, const runtime::Value&) override { running.insert(key); }
    void doDestroy(const std::string&) override {}
    // The keys set, in key order.
    std::vector<std::string> doGetSmartAssetsList() override {
        std::vector<std::string> keys;
        for (const auto& [key, record] : assets) keys.push_back(key);
        return keys;
    }
};

}  // namespace host
