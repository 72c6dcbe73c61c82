#pragma once

#include "features/orvo/orvo/control/HttpRequestCmd.h"

namespace orvo {

// Opens a server cheque's popup when the game server announces one: asks the fixed cheque address for the
// cheque, merges the game-server event over its smart asset and shows the popup "sp_<chequeId>". It keeps out
// of the live-command set; an answer that comes after the lobby context went down is dropped.
class StartApiAndLaunchChequeCmd : public HttpRequestCmd {
public:
    std::string_view className() const override { return "StartApiAndLaunchChequeCmd"; }
    // `event` is the game-server event.
    void execute(const TableRef& event) override;
    // With the whole answer.
    void onComplete(const Value& response) override;
    void onFailed(const Value& response) override;

    TableRef event;
};

}  // namespace orvo
