#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/modules/GamingNetwork.h"

namespace host {

// The desktop has no game server: the connection stands in for one. It starts connected to the room "local";
// events come from the runner's events file or a test, and the client's events are kept.
class DesktopGamingNetwork : public GamingNetwork {
public:
    struct ClientEvent {
        std::string eventId;
        runtime::Value params;
    };

    DesktopGamingNetwork(Host& host, Journal& journal);

    // The runner's and the tests' side, not journalled. A game-server event reaches its handler at once, with
    // the handler's listener and its own copy of the payload's fields; false when there is no handler or no
    // connection (with a log line for the latter).
    bool deliverEvent(const std::string& eventId, const runtime::Value& payload = {});
    void connect(std::string roomId = "local");
    bool hasHandler(const std::string& eventId) const {
        auto it = handlers_.find(eventId);
        return it != handlers_.end() && it->second.pending();
    }
    const std::vector<ClientEvent>& clientEvents() const { return clientEvents_; }

private:
    void doRegisterEventHandler(const std::string& eventId, const runtime::Value& listener,
                                const runtime::FunctionRef& callback) override;
    void doUnregisterEventHandler(const std::string& eventId) override;
    void doSendClientEvent(const std::string& eventId, const runtime::Value& params) override;
    void doKillConnection() override;
    bool doIsConnected() override;
    std::string doGetRoomId() override;

    Host& host_;
    // A handler whose callback is no longer pending (its state ended) is gone.
    std::map<std::string, KeptCallback> handlers_;
    std::vector<ClientEvent> clientEvents_;
    bool connected_ = true;
    std::string roomId_ = "local";
};

}  // namespace host
