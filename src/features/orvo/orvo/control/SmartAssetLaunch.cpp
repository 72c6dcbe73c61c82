/*
 * Helpers that carry a server-described smart asset from the answer's payload to its launch.
 * assetRecord finds the record, and registerAndLaunch gives its data to the host and then has the
 * lobby context launch it under the same key. They keep no state of their own.
 */
#include "features/orvo/orvo/control/SmartAssetLaunch.h"

#include "features/orvo/orvo/OrvoContext.h"
#include "features/orvo/orvo/OrvoHost.h"
#include "host/modules/GameFrame.h"
#include "host/modules/SmartAsset.h"

namespace orvo::smartAssetLaunch {

using runtime::Table;
using runtime::Value;

void showComingSoon(const char* entityId) {
    auto frame = hostModule<host::GameFrame>("GameFrame", "showComingSoon");
    if (!frame) return;
    auto scene = frame->getScene();
    if (!scene) return;
    auto entity = scene->get(entityId);
    if (entity && entity->hasState("coming_soon")) entity->setState("coming_soon");
}

runtime::TableRef assetRecord(const Value& payload, const char* name) {
    Value assets = payload.isTable() ? payload.asTable()->get("assets") : Value();
    // A value that is no table, at either level, falls through to null, so callers have one
    // pointer to test.
    Value record = assets.isTable() ? assets.asTable()->get(name) : Value();
    return record.isTable() ? record.asTable() : nullptr;
}

void registerAndLaunch(const std::shared_ptr<Context>& context, const char* key, const runtime::TableRef& record,
                       const Value& payload, bool packageOnly) {
    // The record must not be null. When it has both forms the single asset wins; with packageOnly,
    // a record that has only "asset" launches nothing.
    bool single = !packageOnly && record->has("asset");
    bool package = !single && record->has("assetUrlPackage");
    if (!single && !package) return;
    auto smartAsset = hostModule<host::SmartAsset>("SmartAsset", "registerAndLaunch");
    if (!smartAsset) return;
    auto extra = Value(Table::record({{"params", payload}}));
    if (single) {
        smartAsset->setData(key, record->get("asset"), record->get("data"), record->get("version"), extra);
    } else {
        smartAsset->setData(key, "", record->get("data"), record->get("version"), extra);
        smartAsset->setAssetUrlPackage(key, record->get("assetUrlPackage"), record->get("assetUrlPackageVer"));
    }
    // Launching comes after registration, so a context of another type leaves the asset registered
    // but not launched, with an error line.
    if (auto lobby = std::dynamic_pointer_cast<OrvoContext>(context)) {
        lobby->launchSmartAsset(key);
    } else {
        logError(std::string("registerAndLaunch - no lobby context to launch ") + key);
    }
}

}  // namespace orvo::smartAssetLaunch
