/*
 * Tests the two commands that add or remove a controller mapping from an event id to a command
 * name and then complete. `run` makes one of them, executes it with an event carrying the payload
 * and settles; a test then posts the mapped event and reads from the journal which steps ran, or
 * asks the controller what is mapped.
 */
#include "libs/mvc/control/command/MapCmd.h"

#include <gtest/gtest.h>

#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/CommandFixture.h"
#include "libs/mvc/control/command/UnmapCmd.h"

using cmdtest::Journal;
using orvo::Event;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

struct Mapping : ::testing::Test, cmdtest::CommandFixture {
    // Makes and runs a map or unmap command; `params` holds eventId and command, `payload` what the event brings.
    template <class T>
    void run(TableRef params, TableRef payload = Table::make()) {
        // Writes into the caller's table, so each call needs a table of its own.
        params->set("context", context);
        auto command = runtime::make<T>(params);
        journalEnd(command);
        command->execute(Event::make("GO", {}, Value(payload)));
        settle();
    }
    // Counts the id's listeners whoever owns them. That equals the controller's share for "E",
    // since the fixture itself listens just to the two end events.
    size_t controllerListeners(const char* id) const { return context->eventManager->listenersOf(id).size(); }
};

TableRef mapping(const char* eventId, const char* command) {
    return Table::record({{"eventId", eventId}, {"command", command}});
}

}  // namespace

TEST_F(Mapping, APayloadDispatcherLimitsTheMapping) {
    Value d(Table::make());
    run<orvo::MapCmd>(mapping("E", "N"), Table::record({{"dispatcher", d}}));
    EXPECT_EQ(take(), (Journal{"=done"}));
    // Neither a post without dispatcher nor one from another table may run N; the two posts from
    // `d` below run it twice.
    post("E");
    post("E", Value(Table::make()));
    settle();
    EXPECT_TRUE(take().empty());
    post("E", d);
    post("E", d);  // lasting, not one-shot
    settle();
    EXPECT_EQ(take(), (Journal{"N", "N"}));
}

TEST_F(Mapping, MapThenUnmapLeavesTheControllerAsItWas) {
    Value d(Table::make());
    auto payload = [&] { return Table::record({{"dispatcher", d}}); };
    run<orvo::MapCmd>(mapping("E", "N"), payload());
    EXPECT_EQ(controllerListeners("E"), 1u);
    run<orvo::UnmapCmd>(mapping("E", "N"), payload());
    EXPECT_EQ(take(), (Journal{"=done", "=done"}));
    // Removing the last mapping of an id leaves null, not an empty list, and takes the
    // controller's listener away too.
    EXPECT_EQ(context->controller->mappingsOf("E"), nullptr);
    EXPECT_EQ(controllerListeners("E"), 0u);

    // An unmap of another dispatcher's mapping leaves it mapped.
    context->controller->mapCommand("F", "N");
    run<orvo::MapCmd>(mapping("F", "M"), payload());
    // "F" now maps N for any dispatcher and M for `d`. Unmapping N for `d` matches neither, so
    // both stay.
    run<orvo::UnmapCmd>(mapping("F", "N"), payload());
    EXPECT_EQ(context->controller->mappingsOf("F")->size(), 2u);
}

TEST_F(Mapping, IdAndNameFromThePayload) {
    run<orvo::MapCmd>(Table::make(), Table::record({{"eventId", "E"}, {"command", "N"}}));
    // Params win over the payload: M is mapped to "F" although the payload says "E", so posting
    // "E" runs N alone.
    run<orvo::MapCmd>(Table::record({{"eventId", "F"}}), Table::record({{"eventId", "E"}, {"command", "M"}}));
    post("E");
    post("F");
    settle();
    EXPECT_EQ(take(), (Journal{"=done", "=done", "N", "M"}));
    EXPECT_EQ(printedEnding("\tMapCmd:execute\tF\tM\tnil"), 1u);

    run<orvo::UnmapCmd>(Table::make(), Table::record({{"eventId", "E"}, {"command", "N"}}));
    EXPECT_EQ(context->controller->mappingsOf("E"), nullptr);
    EXPECT_EQ(printedEnding("\tUnmapCmd:execute\tE\tN\tnil"), 1u);
}

TEST_F(Mapping, NothingToMapLogsAndCompletes) {
    // Each command lacks one half, the id here and the name in the next; both log an error, change
    // no mapping and still complete.
    run<orvo::MapCmd>(Table::record({{"command", "N"}}));
    run<orvo::UnmapCmd>(Table::record({{"eventId", "E"}}));
    EXPECT_EQ(take(), (Journal{"=done", "=done"}));
    EXPECT_TRUE(context->controller->commandMap.empty());
    EXPECT_EQ(printedWith("[ERROR] MapCmd:execute - no eventId or command"), 1u);
    EXPECT_EQ(printedWith("[ERROR] UnmapCmd:execute - no eventId or command"), 1u);
}
