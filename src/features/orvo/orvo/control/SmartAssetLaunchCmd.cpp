/*
 * Runs a feature's launch in three steps: gate, request, answer. execute tests the switch and the
 * memory, then either shows the button as coming soon or fills a request from feature() and passes
 * it to HttpRequestCmd. A good answer returns through onComplete, which walks the feature's
 * records and launches the marked ones. What differs between features comes from feature().
 */
#include "features/orvo/orvo/control/SmartAssetLaunchCmd.h"

#include "features/orvo/orvo/OrvoContext.h"
#include "host/modules/AppConfig.h"
#include "host/modules/GameFrame.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/SmartAsset.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::field;
using runtime::Table;
using runtime::toText;

void SmartAssetLaunchCmd::execute(const TableRef&) {
    // Held by reference, so the object that feature() returns must outlive this call.
    const Feature& f = feature();
    std::string caller = std::string(className()) + ":execute";
    log(caller);
    auto utils = hostModule<host::ScriptUtils>(caller.c_str());
    auto config = hostModule<host::AppConfig>(caller.c_str());
    // Missing modules count differently: without ScriptUtils memory is taken as sufficient,
    // without AppConfig the feature is off. Past the gate, config is therefore never null.
    bool memoryLow = utils && utils->isMemoryLow();
    bool on = config && config->getBoolean(f.featureSwitch);
    if (!on || memoryLow) {
        showComingSoon(f.frameEntity);
        // Never in the live set: its end is only announced.
        Command::complete();
        return;
    }
    auto addParams = Table::make();
    if (auto platform = hostModule<host::PlatformAppData>(caller.c_str()))
        addParams->set("formFactor", platform->getGraphicFormFactor());
    // The setting's name doubles as the request parameter's name: "acsId" is read from the
    // configuration and sent as acsId. An unset id is left out.
    if (auto id = config->getString(f.idParam)) addParams->set(f.idParam, *id);
    // The live set is joined inside this call. isHttps is not passed, so the base class leaves the
    // URL's scheme alone, and a null requestMethod becomes nil, which puts addParams in the query.
    HttpRequestCmd::execute(Table::record({{"api", f.api},
                                           {"action", f.action},
                                           {"subDomain", f.subDomain},
                                           {"idForBI", f.idForBI},
                                           {"requestMethod", f.requestMethod ? Value(f.requestMethod) : Value()},
                                           {"addParams", Value(addParams)}}));
}

void SmartAssetLaunchCmd::onComplete(const Value& envelope) {
    const Feature& f = feature();
    log(std::string(className()) + ":onComplete");
    std::string alert = f.alertName;
    std::string report = f.reportPrefix;
    // The argument is already the HTTP answer's payload; it is an envelope with its own success,
    // errorCode and payload, so the assets sit one level deeper.
    Value payload = field(envelope, "payload");
    // An HTTP answer that passed isGoodAnswer can still carry a failure here, which a prefix of
    // "error_avatars_acs_api" reports as "error_avatars_acs_api_failed".
    if (!field(envelope, "success").truthy()) {
        logAlert("ErrorCode: " + toText(field(envelope, "errorCode")), alert + " api failed");
        biUsage(report + "_failed", "client_error");
    } else if (!payload.truthy()) {
        logAlert("no payload from the server", alert + " api payload failed");
        biUsage(report + "_missing_payload", "client_error");
    } else {
        // A missing record does not keep the others from being handled.
        for (const Record& r : f.records) {
            auto record = assetRecord(payload, r.name);
            if (!record) {
                logAlert(std::string("no ") + r.name + " in the payload from the server", alert + " api error");
                // With that same prefix, a missing "Closet" record whose reportName is "closet"
                // reports "error_avatars_acs_api_missing_closet".
                biUsage(report + "_missing_" + r.reportName, "client_error");
                continue;
            }
            record->set("assetKey", r.name);
            if (r.launched) registerAndLaunch(context(), r.name, record, payload, f.packageOnly);
        }
    }
    // Failed envelopes and missing records also end here as completed; they show only in the
    // alerts and reports.
    complete();
}

void SmartAssetLaunchCmd::showComingSoon(const char* entityId) {
    auto frame = hostModule<host::GameFrame>("showComingSoon");
    if (!frame) return;
    auto scene = frame->getScene();
    if (!scene) return;
    auto entity = scene->get(entityId);
    // The state is tested first, so an entity without "coming_soon" keeps the state it has.
    if (entity && entity->hasState("coming_soon")) entity->setState("coming_soon");
}

runtime::TableRef SmartAssetLaunchCmd::assetRecord(const Value& payload, const char* name) {
    Value record = field(field(payload, "assets"), name);
    return record.isTable() ? record.asTable() : nullptr;
}

void SmartAssetLaunchCmd::registerAndLaunch(const std::shared_ptr<Context>& context, const char* key,
                                            const runtime::TableRef& record, const Value& payload, bool packageOnly) {
    // A record with both "asset" and "assetUrlPackage" takes the single form, or the package form
    // when packageOnly is set. The caller must pass a record that is not null.
    bool single = !packageOnly && record->has("asset");
    bool package = !single && record->has("assetUrlPackage");
    if (!single && !package) return;
    auto smartAsset = hostModule<host::SmartAsset>("registerAndLaunch");
    if (!smartAsset) return;
    // The whole payload goes along under "params", not just this record.
    auto extra = Value(Table::record({{"params", payload}}));
    if (single) {
        smartAsset->setData(key, record->get("asset"), record->get("data"), record->get("version"), extra);
    } else {
        smartAsset->setData(key, "", record->get("data"), record->get("version"), extra);
        // The package address and its version follow in a second call under the same key, before
        // the launch.
        smartAsset->setAssetUrlPackage(key, record->get("assetUrlPackage"), record->get("assetUrlPackageVer"));
    }
    if (auto lobby = std::dynamic_pointer_cast<OrvoContext>(context)) {
        lobby->launchSmartAsset(key);
    } else {
        logError(std::string("registerAndLaunch - no lobby context to launch ") + key);
    }
}

}  // namespace orvo
