/*
 * Routes game-server events to script callbacks, with one kept callback per event id that
 * deliverEvent looks up and calls directly. The connection flag gates both directions: after
 * doKillConnection, events are dropped with a warning until connect() is called, while registered
 * handlers stay in place.
 */
#include "host/desktop/DesktopGamingNetwork.h"

#include "runtime/Table.h"

namespace host {

using runtime::Value;

DesktopGamingNetwork::DesktopGamingNetwork(Host& host, Journal& journal) : GamingNetwork(journal), host_(host) {}

void DesktopGamingNetwork::doRegisterEventHandler(const std::string& eventId, const Value& listener,
                                                  const runtime::FunctionRef& callback) {
    // Each registration first sweeps out handlers whose state has ended, so stale ids do not pile
    // up. Registering an id again replaces its handler.
    std::erase_if(handlers_, [](const auto& entry) { return !entry.second.pending(); });
    handlers_[eventId] = host_.keepCurrent(listener, callback);
}

void DesktopGamingNetwork::doUnregisterEventHandler(const std::string& eventId) { handlers_.erase(eventId); }

void DesktopGamingNetwork::doSendClientEvent(const std::string& eventId, const Value& params) {
    if (!connected_) {
        host_.write("[WARN] GamingNetwork: not connected, the client event " + eventId + " is dropped");
        return;
    }
    clientEvents_.push_back({eventId, params});
}

void DesktopGamingNetwork::doKillConnection() {
    connected_ = false;
    roomId_.clear();
}

bool DesktopGamingNetwork::doIsConnected() { return connected_; }

std::string DesktopGamingNetwork::doGetRoomId() { return roomId_; }

void DesktopGamingNetwork::connect(std::string roomId) {
    connected_ = true;
    roomId_ = std::move(roomId);
}

bool DesktopGamingNetwork::deliverEvent(const std::string& eventId, const Value& payload) {
    if (!connected_) {
        host_.write("[WARN] GamingNetwork: not connected, the game-server event " + eventId + " is dropped");
        return false;
    }
    auto it = handlers_.find(eventId);
    if (it == handlers_.end() || !it->second.pending()) return false;
    // A copy: the handler may unregister itself.
    KeptCallback handler = it->second;
    // A payload that is no table becomes an empty one, so the handler receives a table in either
    // case and its changes stay out of the caller's fields.
    auto eventRecord = payload.isTable() ? payload.asTable()->copy() : runtime::Table::make();
    host_.callBack(handler, {Value(eventRecord)});
    return true;
}

}  // namespace host
