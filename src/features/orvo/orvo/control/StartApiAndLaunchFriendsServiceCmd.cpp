#include "features/orvo/orvo/control/StartApiAndLaunchFriendsServiceCmd.h"

#include "features/orvo/orvo/OrvoHost.h"
#include "features/orvo/orvo/control/SmartAssetLaunch.h"
#include "host/modules/AppConfig.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/ScriptUtils.h"

namespace orvo {

using runtime::Table;

namespace {

Value field(const Value& t, const char* key) { return t.isTable() ? t.asTable()->get(key) : Value(); }

}  // namespace

void StartApiAndLaunchFriendsServiceCmd::execute(const TableRef&) {
    log("StartApiAndLaunchFriendsServiceCmd:execute");
    const char* caller = "StartApiAndLaunchFriendsServiceCmd:execute";
    auto utils = hostModule<host::ScriptUtils>("ScriptUtils", caller);
    auto config = hostModule<host::AppConfig>("AppConfig", caller);
    bool memoryLow = utils && utils->isMemoryLow();
    bool on = config && config->getBoolean("enableSocialGraphFeature");
    if (!on || memoryLow) {
        smartAssetLaunch::showComingSoon("friends_ent");
        // Never in the live set: its end is only announced.
        Command::complete();
        return;
    }
    auto addParams = Table::make();
    if (auto platform = hostModule<host::PlatformAppData>("PlatformAppData", caller))
        addParams->set("formFactor", platform->getGraphicFormFactor());
    if (auto id = config->getString("socialGraphId")) addParams->set("socialGraphId", *id);
    HttpRequestCmd::execute(Table::record({{"api", "api/social"},
                                           {"action", "configurations"},
                                           {"subDomain", "socialfe"},
                                           {"idForBI", "friendsServiceConfiguration"},
                                           {"requestMethod", "GET"},
                                           {"addParams", Value(addParams)}}));
}

void StartApiAndLaunchFriendsServiceCmd::onComplete(const Value& envelope) {
    log("StartApiAndLaunchFriendsServiceCmd:onComplete");
    Value payload = field(envelope, "payload");
    if (!field(envelope, "success").truthy()) {
        logAlert("ErrorCode: " + runtime::toText(field(envelope, "errorCode")), "FriendsService api failed");
        biUsage("error_FriendsService_api_failed", "client_error");
    } else if (!payload.truthy()) {
        logAlert("no payload from the server", "FriendsService api payload failed");
        biUsage("error_FriendsService_api_missing_payload", "client_error");
    } else if (auto friends = smartAssetLaunch::assetRecord(payload, "FriendsService")) {
        friends->set("assetKey", "FriendsService");
        smartAssetLaunch::registerAndLaunch(context(), "FriendsService", friends, payload, true);
    } else {
        logAlert("no FriendsService in the payload from the server", "FriendsService api error");
        biUsage("error_FriendsService_api_missing_FriendsService", "client_error");
    }
    complete();
}

}  // namespace orvo
