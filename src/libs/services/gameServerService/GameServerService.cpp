#include "libs/services/gameServerService/GameServerService.h"

#include "host/modules/GamingNetwork.h"
#include "libs/mvc/base/Context.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo {

namespace {

std::shared_ptr<host::GamingNetwork> network(const char* caller) {
    auto* state = runtime::ScriptState::current();
    auto module = state ? std::dynamic_pointer_cast<host::GamingNetwork>(state->bindModule("GamingNetwork")) : nullptr;
    if (!module) logError(std::string(caller) + " - the host offers no GamingNetwork");
    return module;
}

}  // namespace

void GameServerService::init(const runtime::TableRef& params) {
    context = runtime::ensure<Context>(params ? params->get("context") : runtime::Value());
}

void GameServerService::sendClientEvent(const std::string& eventId, const runtime::Value& params) {
    if (auto gn = network("GameServerService:sendClientEvent")) gn->sendClientEvent(eventId, params);
}

void GameServerService::registerEventHandler(const std::string& eventId, const runtime::Value& listener,
                                             const runtime::FunctionRef& callback) {
    if (auto gn = network("GameServerService:registerEventHandler"))
        gn->registerEventHandler(eventId, listener, callback);
}

void GameServerService::unregisterEventHandler(const std::string& eventId) {
    if (auto gn = network("GameServerService:unregisterEventHandler")) gn->unregisterEventHandler(eventId);
}

}  // namespace orvo
