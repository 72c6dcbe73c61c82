/*
 * Checks what the host's journal remembers of a call made on a module. Calls go through the Events
 * module, and the test then looks up the entries by module and method name and compares their
 * arguments. Tables are recorded as copies of their contents at the time of the call, while
 * objects, functions and cycles are recorded as identity texts. That is why an entry neither
 * changes with later edits nor keeps its arguments alive.
 */
#include "host/Journal.h"

#include <gtest/gtest.h>

#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/Table.h"

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

struct Journalled : ::testing::Test {
    host::TestHost host;
    std::shared_ptr<host::Events> events = host.module<host::Events>();
};

struct Owner : runtime::Object {
    std::string_view className() const override { return "Owner"; }
};

}  // namespace

TEST_F(Journalled, AnEntryShowsTheArgumentsAsTheyStoodAtTheCall) {
    auto nested = Table::record({{"n", 1}});
    auto payload = Table::record({{"nested", nested}, {"k", "before"}});
    // The table now contains itself, so a copy that simply followed its fields would not end.
    payload->set("self", payload);
    events->dispatch("E", payload);
    payload->set("k", "after");
    payload->set("added", true);
    nested->set("n", 2);

    // Argument 0 is the event name, so the payload is argument 1.
    Value recorded = host.journal().callsOf("Events", "dispatch").at(0).args[1];
    ASSERT_TRUE(recorded.isTable());
    EXPECT_EQ(recorded.asTable()->get("k"), Value("before"));
    EXPECT_FALSE(recorded.asTable()->has("added"));
    EXPECT_EQ(recorded.asTable()->get("nested").asTable()->get("n"), Value(1));
    EXPECT_EQ(recorded.asTable()->get("self"), host::Journal::ref(payload));  // a cycle by its identity text
    EXPECT_FALSE(host::Journal::matches(recorded, payload));
    payload->set("k", "before");
    // Setting nil takes the key out again; with the other two values put back, the payload equals
    // its recorded copy once more.
    payload->set("added", Value());
    nested->set("n", 1);
    EXPECT_TRUE(host::Journal::matches(recorded, payload));
    // Breaks the cycle, since a reference-counted table that holds itself would not be freed.
    payload->set("self", Value());
}

TEST_F(Journalled, AnEntryKeepsNoOwnerOrCallbackAlive) {
    auto owner = std::make_shared<Owner>();
    auto tableOwner = Table::record({{"object", Value(owner)}});
    auto callback = Function::closure([](runtime::Args) { return Value(); });
    std::weak_ptr<Owner> ownerAlive = owner;
    std::weak_ptr<Table> tableAlive = tableOwner;
    std::weak_ptr<Function> callbackAlive = callback;
    // The identity texts are taken while the objects are alive, for comparison with the entries
    // after they are gone.
    Value ownerText = host::Journal::ref(owner);
    Value callbackText = host::Journal::ref(callback);

    events->listenTo("E", owner, callback, "id");
    events->listenTo("F", tableOwner, callback, "id");
    owner.reset();
    tableOwner.reset();
    callback.reset();
    events->removeAllEventListeners("id");  // the system lets go of all three
    EXPECT_TRUE(ownerAlive.expired());
    EXPECT_TRUE(tableAlive.expired());
    EXPECT_TRUE(callbackAlive.expired());

    auto listens = host.journal().callsOf("Events", "listenTo");
    ASSERT_EQ(listens.size(), 2u);
    EXPECT_EQ(listens[0].args, (runtime::Values{"E", ownerText, callbackText, "id"}));
    EXPECT_EQ(ownerText.asString().rfind("Owner: ", 0), 0u);
    // The table argument was copied as a table, but the object inside it became the same text as
    // when passed directly.
    EXPECT_EQ(listens[1].args[1].asTable()->get("object"), ownerText);
}
