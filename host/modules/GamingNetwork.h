#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Function.h"

namespace host {

// The connection to the game server. One handler per event id: a second registration replaces the first, and
// a handler goes when the script state that registered it ends. A handler is called with its listener and the
// event record.
class GamingNetwork : public HostModule {
public:
    static constexpr std::string_view kName = "GamingNetwork";
    explicit GamingNetwork(Journal& journal) : HostModule(kName, journal) {}
    void registerEventHandler(const std::string& eventId, const runtime::Value& listener,
                              const runtime::FunctionRef& callback) {
        journalled("registerEventHandler", &GamingNetwork::doRegisterEventHandler, eventId, listener, callback);
    }
    void unregisterEventHandler(const std::string& eventId) {
        journalled("unregisterEventHandler", &GamingNetwork::doUnregisterEventHandler, eventId);
    }
    void sendClientEvent(const std::string& eventId, const runtime::Value& params) {
        journalled("sendClientEvent", &GamingNetwork::doSendClientEvent, eventId, params);
    }
    void killConnection() { journalled("killConnection", &GamingNetwork::doKillConnection); }
    bool isConnected() { return journalled("isConnected", &GamingNetwork::doIsConnected); }
    std::string getRoomId() { return journalled("getRoomId", &GamingNetwork::doGetRoomId); }

protected:
    virtual void doRegisterEventHandler(const std::string& eventId, const runtime::Value& listener,
                                        const runtime::FunctionRef& callback) = 0;
    virtual void doUnregisterEventHandler(const std::string& eventId) = 0;
    virtual void doSendClientEvent(const std::string& eventId, const runtime::Value& params) = 0;
    virtual void doKillConnection() = 0;
    virtual bool doIsConnected() = 0;
    virtual std::string doGetRoomId() = 0;
};

}  // namespace host
