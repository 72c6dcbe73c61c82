#pragma once

#include <memory>

#include "libs/mvc/base/Actor.h"
#include "runtime/Function.h"

namespace orvo {

class GameServerService;

// Listens to the game server for the lobby: each cheque event runs a new cheque command.
class GameServerListener : public Actor {
public:
    static constexpr const char* SHOW_CHEQUE_EVENT = "QUOL_showChequeSmass";

    std::string_view className() const override { return "GameServerListener"; }
    void init(const TableRef& params) override;
    void addListeners();
    void onShowCheque(const Value& event);
    void removeListeners();
    void destroy();

    std::shared_ptr<GameServerService> gameServer;
};

}  // namespace orvo
