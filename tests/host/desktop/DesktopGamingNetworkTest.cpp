#include "host/desktop/DesktopGamingNetwork.h"

#include <gtest/gtest.h>

#include "Loopback.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

namespace {

struct GameServer : ::testing::Test {
    host::TestHost host;
    std::shared_ptr<host::DesktopGamingNetwork> network = host.module<host::DesktopGamingNetwork>();
    testutil::Calls handled;
};

}  // namespace

TEST_F(GameServer, AnEventReachesItsHandlerWithTheListenerAndItsOwnRecord) {
    auto listener = Table::make();
    network->registerEventHandler("QUOL_showChequeSmass", Value(listener), handled.fn);
    auto payload = Table::record({{"chequeId", 42}, {"amount", "1000"}});
    EXPECT_TRUE(host.deliverGameServerEvent("QUOL_showChequeSmass", Value(payload)));
    // The return value tells whether a handler took the event; with none registered, delivery is
    // false.
    EXPECT_FALSE(host.deliverGameServerEvent("OTHER_EVENT", Value(payload)));
    ASSERT_EQ(handled.calls.size(), 1u);
    ASSERT_EQ(handled.calls[0].size(), 2u);
    EXPECT_EQ(handled.calls[0][0], Value(listener));
    auto record = handled.last();
    EXPECT_EQ(record->get("chequeId"), Value(42));
    // The handler receives a table of its own, so what it writes there does not reach the sender's
    // payload.
    EXPECT_NE(record.get(), payload.get());
    // An event without a payload still brings a table, an empty one, so a handler can index it
    // without a nil check.
    EXPECT_TRUE(host.deliverGameServerEvent("QUOL_showChequeSmass"));
    EXPECT_TRUE(handled.last()->empty());
}

TEST_F(GameServer, OneHandlerPerEventUntilUnregisteredOrItsStateEnds) {
    testutil::Calls first;
    network->registerEventHandler("A", Value(), first.fn);
    // A second registration for the same event replaces the first; the two are not both called.
    network->registerEventHandler("A", Value(), handled.fn);
    host.deliverGameServerEvent("A");
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(handled.calls.size(), 1u);
    network->unregisterEventHandler("A");
    network->unregisterEventHandler("never registered");
    EXPECT_FALSE(host.deliverGameServerEvent("A"));

    auto& state = host.createState("lobby");
    {
        // The handler is registered while "lobby" is current, which ties it to that state and
        // removes it when the state ends.
        runtime::CurrentState current(state);
        network->registerEventHandler("B", Value(), handled.fn);
    }
    host.destroyState(state);
    EXPECT_FALSE(network->hasHandler("B"));
    // Two registrations for A and one for B; the replaced one counts as a call too.
    EXPECT_EQ(host.journal().callsOf("GamingNetwork", "registerEventHandler").size(), 3u);
}

TEST_F(GameServer, AKilledConnectionCarriesNothingUntilConnectedAgain) {
    network->registerEventHandler("A", Value(), handled.fn);
    EXPECT_TRUE(network->isConnected());
    EXPECT_EQ(network->getRoomId(), "local");
    network->sendClientEvent("ping", Value(Table::record({{"n", 1}})));
    network->killConnection();
    EXPECT_FALSE(network->isConnected());
    EXPECT_EQ(network->getRoomId(), "");
    network->sendClientEvent("lost", Value());
    EXPECT_FALSE(host.deliverGameServerEvent("A"));
    EXPECT_EQ(host.printed().size(), 2u);
    network->connect("room-7");
    // The handler from before the break works again without being registered anew.
    EXPECT_TRUE(host.deliverGameServerEvent("A"));
    EXPECT_EQ(network->getRoomId(), "room-7");
    ASSERT_EQ(network->clientEvents().size(), 1u);
    EXPECT_EQ(network->clientEvents()[0].eventId, "ping");
    // Both sends are journalled, but the list of sent events holds just the one made while
    // connected.
    EXPECT_EQ(host.journal().callsOf("GamingNetwork", "sendClientEvent").size(), 2u);
}
