/*
 * Turns a list of outfit ids into one CostumesCacheManager request per id. Both public methods
 * share one loop and differ only in the cache method, passed as a member pointer, and in the kind
 * text that goes with it. Owner and callback are handed on with each request, and nothing is kept
 * here.
 */
#include "clientUtils/CostumeUtils.h"

#include "host/modules/CostumesCacheManager.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

namespace {

using Request = void (host::CostumesCacheManager::*)(const runtime::Value&, const std::string&, const runtime::Value&,
                                                     const runtime::FunctionRef&);

// The count is logged before the checks, so a call that then asks for nothing still leaves a
// trace. Ids that are no table end it without a callback.
void forEachId(const char* caller, const runtime::Value& ids, Request request, const char* kind,
               const runtime::Value& owner, const runtime::FunctionRef& callback) {
    log(std::string("CostumeUtils:") + caller + " ids count = " + std::to_string(tableLength(ids)));
    auto cache = hostModule<host::CostumesCacheManager>(std::string("CostumeUtils:") + caller);
    if (!cache || !ids.isTable()) return;
    const auto& list = ids.asTable();
    // Positions run from 1 up to and including the length: {7, 9} asks for 7, then 9. A repeated
    // id is requested again, so its callback is passed on twice.
    for (size_t i = 1; i <= list->length(); ++i)
        ((*cache).*request)(list->get(static_cast<double>(i)), kind, owner, callback);
}

}  // namespace

void CostumeUtils::getCostumesPictures(const runtime::Value& ids, const runtime::Value& owner,
                                       const runtime::FunctionRef& callback) {
    forEachId("getCostumesPictures", ids, &host::CostumesCacheManager::getPath, "pics", owner, callback);
}

void CostumeUtils::getCostumesMetaData(const runtime::Value& ids, const runtime::Value& owner,
                                       const runtime::FunctionRef& callback) {
    forEachId("getCostumesMetaData", ids, &host::CostumesCacheManager::getMetaData, "externalData", owner, callback);
}

runtime::TableRef CostumeUtils::methods() {
    return runtime::Table::record(
        {{"getCostumesPictures", runtime::Function::method<&CostumeUtils::getCostumesPictures>("getCostumesPictures")},
         {"getCostumesMetaData",
          runtime::Function::method<&CostumeUtils::getCostumesMetaData>("getCostumesMetaData")}});
}

}  // namespace orvo
