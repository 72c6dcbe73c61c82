#pragma once

#include "host/HostModule.h"
#include "runtime/Function.h"
#include "runtime/Value.h"

namespace host {

// The avatar outfits the host keeps, by outfit id. Each request is answered once, on the main thread during a
// later frame, and never after the asking script state ended: the callback gets the owner first when one was
// given, then the record.
class CostumesCacheManager : public HostModule {
public:
    static constexpr std::string_view kName = "CostumesCacheManager";
    explicit CostumesCacheManager(Journal& journal) : HostModule(kName, journal) {}
    // {`paths` = {[kind] = the outfit's list of files of that kind ("pics"), empty when it has none}, `id`}.
    void getPath(const runtime::Value& id, const std::string& kind, const runtime::Value& owner,
                 const runtime::FunctionRef& callback) {
        journalled("getPath", &CostumesCacheManager::doGetPath, id, kind, owner, callback);
    }
    // {`metaData` = the outfit's data of that kind ("externalData"), or nothing, `id`}.
    void getMetaData(const runtime::Value& id, const std::string& kind, const runtime::Value& owner,
                     const runtime::FunctionRef& callback) {
        journalled("getMetaData", &CostumesCacheManager::doGetMetaData, id, kind, owner, callback);
    }

protected:
    virtual void doGetPath(const runtime::Value& id, const std::string& kind, const runtime::Value& owner,
                           const runtime::FunctionRef& callback) = 0;
    virtual void doGetMetaData(const runtime::Value& id, const std::string& kind, const runtime::Value& owner,
                               const runtime::FunctionRef& callback) = 0;
};

}  // namespace host
