/*
 * Passes client events to the host's GamingNetwork module and registers or unregisters handlers
 * for the events it delivers. The host module is looked up anew on each call, under a label naming
 * the calling method, and when the lookup gives nothing the call returns without a sign to the
 * caller.
 */
#include "libs/services/gameServerService/GameServerService.h"

#include "host/modules/GamingNetwork.h"
#include "libs/mvc/base/Context.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

void GameServerService::init(const runtime::TableRef& params) {
    // A null params table gives an empty value here instead of being dereferenced.
    context = runtime::ensure<Context>(params ? params->get("context") : runtime::Value());
}

void GameServerService::sendClientEvent(const std::string& eventId, const runtime::Value& params) {
    if (auto gn = hostModule<host::GamingNetwork>("GameServerService:sendClientEvent"))
        gn->sendClientEvent(eventId, params);
}

void GameServerService::registerEventHandler(const std::string& eventId, const runtime::Value& listener,
                                             const runtime::FunctionRef& callback) {
    if (auto gn = hostModule<host::GamingNetwork>("GameServerService:registerEventHandler"))
        gn->registerEventHandler(eventId, listener, callback);
}

void GameServerService::unregisterEventHandler(const std::string& eventId) {
    if (auto gn = hostModule<host::GamingNetwork>("GameServerService:unregisterEventHandler"))
        gn->unregisterEventHandler(eventId);
}

}  // namespace orvo
