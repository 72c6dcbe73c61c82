/*
 * Checks that one service object passes client events and handler registrations on to the host's
 * game server connection, and that it prints an error instead when the current script state was
 * made after the host lost its GamingNetwork module.
 */
#include "libs/services/gameServerService/GameServerService.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopGamingNetwork.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;

TEST(GameServerService, PassesItsCallsToTheGameServerConnection) {
    testutil::UtilState s;
    auto service = runtime::make<orvo::GameServerService>(Table::make());
    auto params = Value(Table::record({{"a", 1}}));
    auto listener = Value(Table::make());
    std::vector<Value> heard;
    auto callback = runtime::Function::closure([&](runtime::Args args) {
        heard.assign(args.begin(), args.end());
        return Value();
    });
    service->sendClientEvent("ping", params);
    service->registerEventHandler("pong", listener, callback);
    ASSERT_TRUE(s.host.deliverGameServerEvent("pong", Value(Table::record({{"b", 2}}))));
    service->unregisterEventHandler("pong");
    EXPECT_FALSE(s.host.deliverGameServerEvent("pong"));

    auto network = s.host.module<host::DesktopGamingNetwork>();
    ASSERT_EQ(network->clientEvents().size(), 1u);
    EXPECT_EQ(network->clientEvents()[0].params, params);
    // The handler gets two arguments: first the listener it was registered with, then the
    // parameters of the event.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], listener);
    EXPECT_EQ(heard[1].asTable()->get("b"), Value(2));

    s.host.removeModule("GamingNetwork");
    // The guard makes this state, created after the module was removed, the current one, so the
    // same service object now finds no GamingNetwork.
    runtime::ScriptState& bare = s.host.createState("bare");
    runtime::CurrentState guard(bare);
    service->sendClientEvent("ping", params);
    EXPECT_EQ(s.host.printed().back(), "[ERROR] GameServerService:sendClientEvent - the host offers no GamingNetwork");
}
