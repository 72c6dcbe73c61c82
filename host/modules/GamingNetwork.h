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
    virtual void registerEventHandler(const std::string& eventId, const runtime::Value& listener,
                                      const runtime::FunctionRef& callback) = 0;
    virtual void unregisterEventHandler(const std::string& eventId) = 0;
    virtual void sendClientEvent(const std::string& eventId, const runtime::Value& params) = 0;
    virtual void killConnection() = 0;
    virtual bool isConnected() = 0;
    virtual std::string getRoomId() = 0;
};

}  // namespace host
