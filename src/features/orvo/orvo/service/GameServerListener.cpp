/*
 * Connects the game server's cheque event to a command of the lobby. `init` gets the service from
 * the context's factory and subscribes only if there is one, and the same pointer later decides
 * whether there is anything to unsubscribe. Each event asks the factory for the command by its id
 * and executes it with the event's table.
 */
#include "features/orvo/orvo/service/GameServerListener.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/command/Command.h"
#include "libs/services/gameServerService/GameServerService.h"
#include "util/globalsBase.h"

namespace orvo {

void GameServerListener::init(const TableRef& params) {
    // Comes first because it stores the context that `context()` returns below.
    Actor::init(params);
    log("GameServerListener:init");
    auto ctx = context();
    if (ctx && ctx->factory)
        gameServer = std::dynamic_pointer_cast<GameServerService>(ctx->factory->getService("gameServer", Value(ctx)));
    if (gameServer) addListeners();
}

void GameServerListener::addListeners() {
    if (!gameServer) return;
    gameServer->registerEventHandler(SHOW_CHEQUE_EVENT, Value(self<GameServerListener>()),
                                     runtime::Function::method<&GameServerListener::onShowCheque>("onShowCheque"));
}

void GameServerListener::onShowCheque(const Value& event) {
    auto ctx = context();
    if (!ctx || !ctx->factory) return;
    auto cmd = std::dynamic_pointer_cast<Command>(ctx->factory->getCommand("startApiAndLaunchCheque", ctx));
    if (cmd) cmd->execute(event.asTable());
}

void GameServerListener::removeListeners() {
    // The event id alone identifies the handler to remove; the listener is not passed.
    if (gameServer) gameServer->unregisterEventHandler(SHOW_CHEQUE_EVENT);
}

void GameServerListener::destroy() {
    log("GameServerListener:destroy");
    if (gameServer) removeListeners();
}

}  // namespace orvo
