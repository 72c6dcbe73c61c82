/*
 * Checks how game server events become cheque commands, and that the listener copes with a missing
 * game server service. The lobby built by the fixture already listens, so delivering an event is
 * enough to start a command and its request.
 */
#include "features/orvo/orvo/service/GameServerListener.h"

#include "features/orvo/orvo/LobbyFixture.h"
#include "features/orvo/orvo/control/StartApiAndLaunchChequeCmd.h"

using runtime::Table;
using runtime::Value;

namespace {

struct GameServerListenerTest : lobbytest::LobbyFixture {
    GameServerListenerTest() {
        build();
        host.journal().clear();
    }
};

}  // namespace

TEST_F(GameServerListenerTest, EachChequeEventRunsANewChequeCommandWithThatEvent) {
    ASSERT_TRUE(host.deliverGameServerEvent("QUOL_showChequeSmass", Value(Table::record({{"n", 1}}))));
    ASSERT_TRUE(host.deliverGameServerEvent("QUOL_showChequeSmass", Value(Table::record({{"n", 2}}))));
    ASSERT_EQ(http->requests.size(), 2u);
    // The request's owner is the command that sent it, which gives the test access to the event
    // each command holds.
    auto first = http->requests[0].owner().as<orvo::StartApiAndLaunchChequeCmd>();
    auto second = http->requests[1].owner().as<orvo::StartApiAndLaunchChequeCmd>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->event->get("n"), Value(1));
    EXPECT_EQ(second->event->get("n"), Value(2));
    EXPECT_EQ(printedWith("StartApiAndLaunchChequeCmd:execute"), 2u);
}

TEST_F(GameServerListenerTest, WithoutAGameServerServiceItRegistersAndReleasesNothing) {
    // The service must go before the listener is made, because the listener looks it up during
    // construction.
    context->factory->services.erase("gameServer");
    auto listener = runtime::make<orvo::GameServerListener>(Table::record({{"context", Value(context)}}));
    EXPECT_FALSE(listener->gameServer);
    // With no service held, destroy has nothing to release and must not touch the empty pointer.
    listener->destroy();
    EXPECT_TRUE(printed("GameServerListener:init"));
    EXPECT_TRUE(printed("GameServerListener:destroy"));
    EXPECT_TRUE(calls("GamingNetwork").empty());
}
