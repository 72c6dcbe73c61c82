#include "features/orvo/orvo/control/StartApiAndLaunchACSCmd.h"

#include "features/orvo/orvo/OrvoHost.h"
#include "features/orvo/orvo/control/SmartAssetLaunch.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Http.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/ScriptUtils.h"

namespace orvo {

using runtime::Table;

namespace {

Value field(const Value& t, const char* key) { return t.isTable() ? t.asTable()->get(key) : Value(); }

}  // namespace

void StartApiAndLaunchACSCmd::execute(const TableRef&) {
    log("StartApiAndLaunchACSCmd:execute");
    auto utils = hostModule<host::ScriptUtils>("ScriptUtils", "StartApiAndLaunchACSCmd:execute");
    auto config = hostModule<host::AppConfig>("AppConfig", "StartApiAndLaunchACSCmd:execute");
    bool memoryLow = utils && utils->isMemoryLow();
    bool on = config && config->getBoolean("enableAvatarFeature");
    if (!on || memoryLow) {
        smartAssetLaunch::showComingSoon("closet_ent");
        // Never in the live set: its end is only announced.
        Command::complete();
        return;
    }
    auto addParams = Table::make();
    if (auto platform = hostModule<host::PlatformAppData>("PlatformAppData", "StartApiAndLaunchACSCmd:execute"))
        addParams->set("formFactor", platform->getGraphicFormFactor());
    if (auto acsId = config->getString("acsId")) addParams->set("acsId", *acsId);
    HttpRequestCmd::execute(Table::record({{"api", "closet"},
                                           {"action", "acs"},
                                           {"subDomain", "closetweb"},
                                           {"idForBI", "ACS"},
                                           {"addParams", Value(addParams)}}));
}

std::string StartApiAndLaunchACSCmd::getUrl() {
    std::string base;
    if (auto http = hostModule<host::Http>("Http", "StartApiAndLaunchACSCmd:getUrl")) base = http->getClosetApiUrl();
    return base + runtime::toText(api) + "/" + runtime::toText(action);
}

void StartApiAndLaunchACSCmd::onComplete(const Value& envelope) {
    log("StartApiAndLaunchACSCmd:onComplete");
    Value payload = field(envelope, "payload");
    if (!field(envelope, "success").truthy()) {
        logAlert("ErrorCode: " + runtime::toText(field(envelope, "errorCode")), "ACS api failed");
        biUsage("error_avatars_acs_api_failed", "client_error");
    } else if (!payload.truthy()) {
        logAlert("no payload from the server", "ACS api payload failed");
        biUsage("error_avatars_acs_api_missing_payload", "client_error");
    } else {
        if (auto closet = smartAssetLaunch::assetRecord(payload, "Closet")) {
            closet->set("assetKey", "Closet");
        } else {
            logAlert("no Closet in the payload from the server", "ACS api error");
            biUsage("error_avatars_acs_api_missing_closet", "client_error");
        }
        if (auto acs = smartAssetLaunch::assetRecord(payload, "ACS")) {
            acs->set("assetKey", "ACS");
            smartAssetLaunch::registerAndLaunch(context(), "ACS", acs, payload, false);
        } else {
            logAlert("no ACS in the payload from the server", "ACS api error");
            biUsage("error_avatars_acs_api_missing_acs", "client_error");
        }
    }
    complete();
}

void StartApiAndLaunchACSCmd::onFailed(const Value&) {
    logDebug("StartApiAndLaunchACSCmd:onFailed");
    error();
}

}  // namespace orvo
