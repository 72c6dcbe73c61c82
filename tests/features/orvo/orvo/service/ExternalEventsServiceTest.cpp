/*
 * Checks that host events about frames and popups are posted again on the context's event manager
 * under internal ids. The service comes from the factory and has to be told to add its listeners
 * before a host event is dispatched. For each pair of ids the test listens on the internal one,
 * dispatches the host one, and looks at the record that arrives.
 */
#include "features/orvo/orvo/service/ExternalEventsService.h"

#include "features/orvo/orvo/LobbyFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct ExternalEventsTest : lobbytest::LobbyFixture {
    ExternalEventsTest() { build(); }
};

}  // namespace

TEST_F(ExternalEventsTest, RepostsTheFramesAndPopupsHostEventsUnderInternalIds) {
    auto service = std::dynamic_pointer_cast<orvo::ExternalEventsService>(
        context->factory->getService("externalEventsService", Value(context)));
    ASSERT_TRUE(service);
    service->addListeners();
    for (auto [hostId, contextId] :
         std::vector<std::pair<std::string, std::string>>{{"SHOW_GAME_FRAME", "ShowGameFrameInternal"},
                                                          {"HIDE_GAME_FRAME", "HideGameFrameInternal"},
                                                          {"LAST_POPUP_CLOSED", "LastPopupClosedInternal"}}) {
        SCOPED_TRACE(hostId);
        std::vector<runtime::TableRef> seen;
        auto listener = orvo::Listener{{},
                                       runtime::Function::closure([&](runtime::Args args) {
                                           seen.push_back(runtime::argAt(args, 0).asTable());
                                           return Value();
                                       }),
                                       {},
                                       false};
        context->eventManager->addListener(contextId, listener);
        dispatch(hostId, Table::record({{"frame", "top"}}));
        frames();
        // The closure holds a reference to this turn's seen, so it must be removed before the turn
        // ends.
        context->eventManager->removeListener(contextId, listener);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0]->get("dispatcher"), Value(service));
        const auto& payload = seen[0]->get("payload").asTable();
        EXPECT_EQ(payload->get("frame"), Value("top"));
        // The payload keeps the host's event id although the listener was called under the
        // internal id.
        EXPECT_EQ(payload->get("eventId"), Value(hostId));
    }
    // No listener ids: the registrations belong to the package's state.
    for (const auto& c : host.journal().callsOf("Events", "listenTo")) {
        // The fourth argument of listenTo is the listener id. Without one, a registration can't be
        // removed by id and goes when its state ends.
        if (c.args[0] == Value("SHOW_GAME_FRAME")) {
            EXPECT_TRUE(c.args[3].isNil());
        }
    }
}
