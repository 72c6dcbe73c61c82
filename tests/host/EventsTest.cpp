/*
 * Pins down how the event bus registers, orders, delivers and removes listeners. A registration
 * belongs to the script state that is current when it is made, and is replaced or removed by its
 * event, listener id and state together. Dispatch hands a listener its own copy of the payload
 * with the event id set, and goes on with the listeners it began with even when they change the
 * list or dispatch again. The tests mostly compare a shared call log with the expected order. Code
 * that runs outside a CurrentState guard acts as the host, which has registrations of its own.
 */
#include "host/modules/Events.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

struct Bus : ::testing::Test {
    // The members are initialised in the order they are declared, so host has to stay the first of
    // them: the other three come from it.
    Bus() : events(host.module<host::Events>()), a(host.createState("a")), b(host.createState("b")) {}

    // A listener that appends its tag (and the record's `n`) to the call log.
    runtime::FunctionRef listener(std::string tag) {
        return Function::closure([this, tag](runtime::Args args) {
            // The record is the last argument whether or not an owner comes before it, so back()
            // fits both forms.
            const auto& record = args.back().asTable();
            calls.push_back(tag + (record->has("n") ? ":" + runtime::toText(record->get("n")) : ""));
            return Value();
        });
    }
    void listenIn(runtime::ScriptState& state, const std::string& eventId, const std::string& tag,
                  const Value& listenerId = {}) {
        // The guard makes the given state the owner of the registration, and the state that was
        // current before comes back at the end of the call.
        runtime::CurrentState guard(state);
        events->listenTo(eventId, Value(), listener(tag), listenerId);
    }

    host::TestHost host;
    std::shared_ptr<host::Events> events;
    runtime::ScriptState& a;
    runtime::ScriptState& b;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Bus, DeliversInRegistrationOrderWithAPrivateCopyOfTheRecord) {
    auto owner = Table::record({{"name", "owner"}});
    std::vector<std::string> seen;
    events->listenTo("E", owner, Function::closure([&](runtime::Args args) {
                         // With an owner: (owner, record).
                         seen.push_back(runtime::toText(args[0].asTable()->get("name")));
                         args[1].asTable()->set("n", "changed");
                         args[1].asTable()->set("extra", 1);
                         return Value();
                     }),
                     "first");
    events->listenTo("E", Value(), listener("second"), "second");
    // The payload's own eventId must not reach a listener as the event's name, nor may a
    // listener's writes show up here afterwards.
    auto payload = Table::record({{"n", 7}, {"eventId", "spoofed"}});
    events->dispatch("E", payload);
    EXPECT_EQ(seen, std::vector<std::string>{"owner"});
    EXPECT_EQ(calls, std::vector<std::string>{"second:7"});  // the first listener's writes stayed in its copy
    EXPECT_EQ(payload->get("n"), Value(7));
    EXPECT_FALSE(payload->has("extra"));

    std::string eventId;
    events->listenTo("F", Value(), Function::closure([&](runtime::Args args) {
                         eventId = args[0].asTable()->get("eventId").asString();
                         return Value();
                     }));
    // Even without a payload the listener gets a record that holds the event id.
    events->dispatch("F");
    EXPECT_EQ(eventId, "F");
}

TEST_F(Bus, TheRecordNamesTheDispatchedIdOnceWhateverThePayloadHolds) {
    auto key = Table::make();
    const std::vector<runtime::TableRef> payloads = {
        Table::record({{"eventId", "spoofed"}, {"n", 7}}),
        Table::record({{"nested", Table::record({{"eventId", "inner"}})}, {"eventId", 3}}),
        Table::record({{Value(key), "a table key"}, {"eventId", "spoofed"}}),  // copied by the full walk
    };
    for (const auto& payload : payloads) {
        std::vector<std::string> seen;
        auto reader = Function::closure([&](runtime::Args args) {
            const auto& record = args[0].asTable();
            int named = 0;
            // The walk counts how often the key occurs, since get() alone would not show a
            // duplicate entry.
            record->forEach([&](const Value& k, const Value&) { named += k == Value("eventId"); });
            seen.push_back(runtime::toText(record->get("eventId")) + "/" + std::to_string(named) + "/" +
                           std::to_string(record->count()));
            // The same reader is registered twice, so a shared record would make the second call
            // report "rewritten".
            record->set("eventId", "rewritten");  // its own copy only
            return Value();
        });
        events->listenTo("E", Value(), reader, "first");
        events->listenTo("E", Value(), reader, "second");
        events->dispatch("E", payload);
        // The id replaces the payload's own entry and adds none: a payload with eventId and n has
        // 2 entries and gives "E/1/2".
        std::string expected = "E/1/" + std::to_string(payload->count());
        EXPECT_EQ(seen, (std::vector<std::string>{expected, expected}));
        EXPECT_NE(payload->get("eventId"), Value("E"));
        events->removeEventListener("E", "first");
        events->removeEventListener("E", "second");
    }
}

TEST_F(Bus, NestedTablesAreCopiedForEachListenerAndCyclesAreSafe) {
    auto inner = Table::record({{"n", 1}});
    // The same inner table sits under two keys, which checks that a copy keeps the sharing instead
    // of making two tables.
    auto payload = Table::record({{"inner", inner}, {"again", inner}, {"owner", Value(events)}});
    payload->set("self", payload);
    std::vector<Value> seen;
    // The writer changes its nested table after noting n, so a copy shared between the listeners
    // would show 2 in the second call.
    auto writer = Function::closure([&](runtime::Args args) {
        const auto& record = args[0].asTable();
        const auto& nested = record->get("inner").asTable();
        seen.push_back(nested->get("n"));
        EXPECT_NE(nested, inner);
        EXPECT_EQ(record->get("again"), Value(nested));  // held twice, copied once
        EXPECT_EQ(record->get("self"), Value(payload));  // a cycle is handed on, not copied
        EXPECT_EQ(record->get("owner"), Value(events));  // objects are not copied
        nested->set("n", 2);
        nested->set("added", true);
        return Value();
    });
    events->listenTo("E", Value(), writer, "first");
    events->listenTo("E", Value(), writer, "second");
    events->dispatch("E", payload);
    // Both listeners read 1, though the first had already set its copy to 2.
    EXPECT_EQ(seen, (std::vector<Value>{1, 1}));
    EXPECT_EQ(inner->get("n"), Value(1));
    EXPECT_FALSE(inner->has("added"));
    payload->set("self", Value());  // break the test's own cycle
}

TEST_F(Bus, SameEventAndListenerIdReplacesInPlace) {
    events->listenTo("E", Value(), listener("x1"), "x");
    events->listenTo("E", Value(), listener("y"), "y");
    events->listenTo("E", Value(), listener("x2"), "x");
    events->dispatch("E");
    // The new x takes the old one's place in the order; had it been removed and added again, y
    // would come first.
    EXPECT_EQ(calls, (std::vector<std::string>{"x2", "y"}));
}

TEST_F(Bus, RemovalByIdTouchesOnlyThatEventAndIdlessRemovalOnlyTheCallersState) {
    events->listenTo("E", Value(), listener("id-E"), "id");
    events->listenTo("G", Value(), listener("id-G"), "id");
    listenIn(a, "E", "a-anon");
    listenIn(b, "E", "b-anon");
    // Only the registration under E goes; the one under G has the same id but stays.
    events->removeEventListener("E", "id");
    {
        // Without a listener id the current state decides what is removed, so a loses its
        // anonymous listener and b keeps its own.
        runtime::CurrentState guard(a);
        events->removeEventListener("E");
    }
    events->dispatch("E");
    events->dispatch("G");
    EXPECT_EQ(calls, (std::vector<std::string>{"b-anon", "id-G"}));
}

TEST_F(Bus, RemoveAllDropsEveryEventAndButtonListenersUnderTheId) {
    events->listenTo("E", Value(), listener("E"), "obj");
    events->listenTo("G", Value(), listener("G"), "obj");
    // Button listeners share the id with event listeners, and removeAllEventListeners has to reach
    // them too.
    events->listenToButton("scene/btn", Value(), listener("button"), "obj");
    events->listenTo("E", Value(), listener("other"), "other");
    events->removeAllEventListeners("obj");
    events->dispatch("E");
    events->dispatch("G");
    // Pressing a button whose listener has gone does nothing, so "button" is missing from the log.
    events->pressButton("scene/btn", Value());
    EXPECT_EQ(calls, std::vector<std::string>{"other"});
    EXPECT_FALSE(events->hasButtonListener("scene/btn"));
}

TEST_F(Bus, ThirdArgumentAddressesOneListener) {
    events->listenTo("E", Value(), listener("x"), "x");
    events->listenTo("E", Value(), listener("y"), "y");
    // The third argument is a listener id, so x is passed over although it listens to the same
    // event.
    events->dispatch("E", Value(), "y");
    EXPECT_EQ(calls, std::vector<std::string>{"y"});
}

TEST_F(Bus, ChangesDuringDispatch) {
    // The first listener removes the second and adds a third: neither is called in this dispatch.
    bool added = false;
    events->listenTo("E", Value(), Function::closure([&](runtime::Args) {
                         calls.push_back("first");
                         events->removeEventListener("E", "second");
                         // The flag lets the third listener be added in the first dispatch only;
                         // adding it again would replace it.
                         if (!std::exchange(added, true)) events->listenTo("E", Value(), listener("third"), "third");
                         return Value();
                     }),
                     "first");
    events->listenTo("E", Value(), listener("second"), "second");
    // The removal takes effect at once, before second has its turn, but the addition waits for the
    // next dispatch.
    events->dispatch("E");
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    calls.clear();
    events->dispatch("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(Bus, ChangesDuringANestedDispatch) {
    // The first listener replaces the second, removes the third and adds a fourth, then dispatches again: the
    // inner dispatch sees the list as it then stands, the outer one goes on with the list it began with.
    bool nested = false;
    events->listenTo("E", Value(), Function::closure([&](runtime::Args) {
                         calls.push_back("first");
                         // The inner dispatch calls this listener again, and returning here stops
                         // it from recursing further.
                         if (std::exchange(nested, true)) return Value();
                         events->listenTo("E", Value(), listener("second2"), "second");
                         events->removeEventListener("E", "third");
                         events->listenTo("E", Value(), listener("fourth"), "fourth");
                         events->dispatch("E");
                         return Value();
                     }),
                     "first");
    auto second = listener("second");
    // A weak pointer shows whether the bus has let go of the replaced function without keeping it
    // alive.
    std::weak_ptr<Function> replaced = second;
    events->listenTo("E", Value(), second, "second");
    // The test gives up its own reference, so from here on the bus alone decides how long the
    // function lives.
    second.reset();
    events->listenTo("E", Value(), listener("third"), "third");
    events->dispatch("E");
    // The outer dispatch logs "first", then the inner one logs "first", "second2" and "fourth".
    // Back in the outer one nothing more is called: its second was replaced, its third was
    // removed, and the fourth came after it began.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "second2", "fourth"}));
    EXPECT_TRUE(replaced.expired());  // let go once the dispatches ended
    // What remains is first, the replaced second and fourth.
    EXPECT_EQ(events->listenerCount("E"), 3u);
    calls.clear();
    events->dispatch("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second2", "fourth"}));
}

TEST_F(Bus, ANestedDispatchStopsAtTheDepthLimitWithAnError) {
    // A listener that dispatches its own event would recurse until the stack gives out.
    int deepest = 0;
    int depth = 0;
    events->listenTo("E", Value(), Function::closure([&](runtime::Args) {
                         // Counts the calls that are open at the same time, and deepest keeps the
                         // highest count.
                         ++depth;
                         deepest = std::max(deepest, depth);
                         events->dispatch("E");
                         // Reached at the limit too, because a refused dispatch prints its error
                         // and returns normally instead of throwing.
                         --depth;
                         return Value();
                     }));
    // Buttons go through the same limit, and their events appear in the message with "button:"
    // before the path.
    events->listenToButton("scene/btn", Value(), Function::closure([&](runtime::Args) {
                               events->pressButton("scene/btn", Value());
                               return Value();
                           }),
                           "btn");
    events->dispatch("E");
    EXPECT_EQ(deepest, host::Events::kMaxDispatchDepth);
    events->pressButton("scene/btn", Value());
    // There is one error per chain: each level has a single listener, so only the innermost
    // dispatch is refused and the others simply return.
    EXPECT_EQ(host.printed(),
              (std::vector<std::string>{"[ERROR] Events: dispatch of \"E\" nested deeper than 200, not delivered",
                                        "[ERROR] Events: dispatch of \"button:scene/btn\" nested deeper than 200, "
                                        "not delivered"}));
    host.clearPrinted();
    deepest = 0;
    events->dispatch("E");  // the depth unwound: the next dispatch reaches as deep again
    EXPECT_EQ(deepest, host::Events::kMaxDispatchDepth);
}

TEST_F(Bus, AListenerThatRemovesItselfAndReplacesItselfIsSafe) {
    events->listenTo("E", Value(), Function::closure([&](runtime::Args) {
                         // The closure goes on using what it captured after its registration has
                         // gone, so the bus must hold the function until the call returns.
                         events->removeAllEventListeners("self");  // frees the registration under our feet
                         calls.push_back("ran");
                         return Value();
                     }),
                     "self");
    events->dispatch("E");
    // The second dispatch finds no listener, which leaves a single "ran" in the log.
    events->dispatch("E");
    EXPECT_EQ(calls, std::vector<std::string>{"ran"});
}

TEST_F(Bus, EndingAStateDropsItsRegistrations) {
    listenIn(a, "E", "a-id", "a");
    listenIn(a, "E", "a-anon");
    listenIn(b, "E", "b");
    // Both of a's registrations go, the one with an id and the one without. A listener left behind
    // would be called for a state that has ended.
    host.destroyState(a);
    events->dispatch("E");
    EXPECT_EQ(calls, std::vector<std::string>{"b"});
}

TEST_F(Bus, ListenersRunInTheirOwnStateAndAnErrorStopsOnlyThatListener) {
    std::vector<std::string> states;
    auto where = Function::closure([&](runtime::Args) {
        // Notes the state that is current during the call. The same function is registered three
        // times, so the difference comes from the registration and not from the closure.
        states.push_back(runtime::ScriptState::current() ? runtime::ScriptState::current()->name() : "none");
        return Value();
    });
    {
        runtime::CurrentState guard(a);
        // Registered first, so that its error would keep the other listeners from running if the
        // bus let it through.
        events->listenTo(
            "E", Value(),
            Function::closure([](runtime::Args) -> Value { throw runtime::ScriptError("listener failed"); }), "bad");
        events->listenTo("E", Value(), where, "a");
    }
    {
        runtime::CurrentState guard(b);
        events->listenTo("E", Value(), where, "b");
    }
    events->listenTo("E", Value(), where, "host");  // the host's own: no package state, not the sender's
    {
        runtime::CurrentState guard(a);
        events->dispatch("E");
        // Delivery switches from state to state, and afterwards the sender's state has to be
        // current again.
        EXPECT_EQ(runtime::ScriptState::current(), &a);
    }
    // The host's listener sees no state even though the dispatch came from a.
    EXPECT_EQ(states, (std::vector<std::string>{"a", "b", "none"}));
    EXPECT_EQ(host.printed(), std::vector<std::string>{"[ERROR] listener failed"});
}

TEST_F(Bus, DispatchRecordsTheSenderInTheJournal) {
    {
        runtime::CurrentState guard(a);
        events->dispatch("E", Table::record({{"k", 1}}));
    }
    // This local list hides the fixture's call log, which the test doesn't use.
    auto calls = host.journal().callsOf("Events", "dispatch");
    ASSERT_EQ(calls.size(), 1u);
    // The fourth journal argument is the name of the state that dispatched, beside the arguments
    // the caller gave.
    EXPECT_EQ(calls[0].args[3], Value("a"));
}

TEST_F(Bus, RegistrationsAreKeyedByStateSoTwoPackagesUnderOneIdAreTwoListeners) {
    listenIn(a, "E", "a", "shared");
    listenIn(b, "E", "b", "shared");
    events->listenTo("E", Value(), listener("host"), "shared");  // the host's own group
    listenIn(a, "E", "a2", "shared");                            // replaces a's own in place
    events->dispatch("E");
    // "a2" comes first because it took over the place of a's earlier registration, while b and the
    // host keep theirs under the same id.
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b", "host"}));

    calls.clear();
    events->dispatch("E", Value(), "shared");  // addressed: that id in every state
    EXPECT_EQ(calls.size(), 3u);

    {
        // The removal runs as b, so a and the host keep their listeners although the id is the
        // same.
        runtime::CurrentState guard(b);
        events->removeEventListener("E", "shared");
    }
    calls.clear();
    events->dispatch("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "host"}));

    // removeAllEventListeners, button listeners included, only in the calling state.
    listenIn(b, "F", "bF", "shared");
    {
        runtime::CurrentState guard(a);
        events->listenToButton("btn", Value(), listener("aButton"), "shared");
    }
    {
        runtime::CurrentState guard(b);
        // The same button and id as above but in another state, so this is a second listener and
        // does not replace a's.
        events->listenToButton("btn", Value(), listener("bButton"), "shared");
        // Takes b's listener for F and its button listener. The ones that a and the host hold
        // under the id are left alone.
        events->removeAllEventListeners("shared");
    }
    calls.clear();
    events->dispatch("F");
    events->pressButton("btn", Value());
    events->dispatch("E");
    // F adds nothing to the log, the button reaches a's listener only, and E still calls a2 and
    // the host.
    EXPECT_EQ(calls, (std::vector<std::string>{"aButton", "a2", "host"}));

    // A state's end drops only its own; the host's stay.
    listenIn(b, "E", "b", "shared");
    host.destroyState(a);
    calls.clear();
    events->dispatch("E");
    // b registered again after its earlier removal, so it now stands behind the host's listener.
    EXPECT_EQ(calls, (std::vector<std::string>{"host", "b"}));
}
