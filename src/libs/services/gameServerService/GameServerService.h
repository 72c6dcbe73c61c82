#pragma once

#include <memory>
#include <string>

#include "runtime/Function.h"
#include "runtime/Object.h"

namespace orvo {

class Context;

// The package's way to the game server: the host's GamingNetwork, call for call.
class GameServerService : public runtime::Object {
public:
    std::string_view className() const override { return "GameServerService"; }
    void init(const runtime::TableRef& params) override;

    void sendClientEvent(const std::string& eventId, const runtime::Value& params);
    // The host calls `callback(listener, eventRecord)` on the main thread.
    void registerEventHandler(const std::string& eventId, const runtime::Value& listener,
                              const runtime::FunctionRef& callback);
    void unregisterEventHandler(const std::string& eventId);

    std::weak_ptr<Context> context;
};

}  // namespace orvo
