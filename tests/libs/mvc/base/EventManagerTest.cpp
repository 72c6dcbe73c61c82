/*
 * These tests pin down how an event manager delivers events to listeners, by comparing a running
 * log with the exact order of calls expected. Events reach listeners in two ways: a push delivers
 * before it returns, while a post queues the event until a processing pass is run. Much of the
 * code checks what happens when a callback itself adds, removes, posts, pushes, throws or closes
 * the manager in the middle of a delivery. The remaining tests cover listener identity, who keeps
 * listener objects alive, and the lifetime of interned event ids.
 */
#include "libs/mvc/base/EventManager.h"

#include <gtest/gtest.h>

#include "runtime/ScriptError.h"
#include "util/UtilFixture.h"

using orvo::Event;
using orvo::EventManager;
using orvo::Listener;
using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

// The listeners made here write to one shared log, so the order of its entries shows the order of
// calls across listeners and across managers. They capture the fixture by pointer, so they must
// not be called after it is gone.
struct Manager : ::testing::Test, testutil::UtilState {
    std::shared_ptr<EventManager> em = runtime::make<EventManager>();
    std::vector<std::string> heard;

    // A listener that logs "<tag>:<eventId>" and then runs `then`.
    Listener listener(const std::string& tag, std::function<void()> then = {}, Value dispatcher = {}) {
        // The text is logged before `then` runs, so a callback that throws or closes the manager
        // still leaves its entry. Taking the last argument finds the event whether or not an
        // object is passed ahead of it.
        auto fn = Function::closure([this, tag, then](runtime::Args args) {
            heard.push_back(tag + ":" + runtime::toText(Event::eventId(args.back().asTable())));
            if (then) then();
            return Value();
        });
        // The first value is the object passed to the callback ahead of the event, empty here. The
        // third is the dispatcher filter, where an empty value accepts events from any dispatcher.
        return Listener{{}, fn, dispatcher, false};
    }
    void post(const char* id, Value dispatcher = {}) { em->postEvent(Event::make(id, dispatcher)); }
};

}  // namespace

TEST_F(Manager, RegistrationOrderAndNoDoubles) {
    auto a = listener("a");
    em->addListener("E", a);
    em->addListener("E", listener("b"));
    // The copy carries the same callback as `a`, so adding it under "E" again is a duplicate: the
    // list stays at two and `a` keeps its place before `b`.
    auto again = a;
    again.listenOnce = true;  // takes no part in identity
    em->addListener("E", again);
    em->pushEvent(Event::make("E"));
    EXPECT_EQ(heard, (std::vector<std::string>{"a:E", "b:E"}));
    EXPECT_EQ(em->listenersOf("E").size(), 2u);
}

TEST_F(Manager, EventIdsKeepTheirKind) {
    em->addListener(5, listener("number"));
    em->addListener("5", listener("text"));
    em->addListener(true, listener("boolean"));
    em->pushEvent(Event::make(5));
    em->pushEvent(Event::make("5"));
    // The text "true" does not match the listener registered under the boolean true, so this push
    // adds nothing to the log.
    em->pushEvent(Event::make("true"));
    EXPECT_EQ(heard, (std::vector<std::string>{"number:5", "text:5"}));
    // The front listener of the number 5 is not in the list of the text "5", so the removal finds
    // no match and both lists keep their single entry.
    em->removeListener("5", em->listenersOf(5).front());  // not its id: stays
    EXPECT_EQ(em->listenersOf(5).size(), 1u);
    EXPECT_EQ(em->listenersOf("5").size(), 1u);
}

TEST_F(Manager, DispatcherFilterAndSelfReference) {
    auto d1 = Table::make(), d2 = Table::make();
    em->addListener("E", listener("only-d1", {}, Value(d1)));
    em->addListener("E", listener("any"));
    auto self = Table::record({{"name", "me"}});
    std::string selfSeen;
    em->addListener("E", Listener{Value(self),
                                  Function::closure([&](runtime::Args args) {
                                      // The listener was registered with an object, so the
                                      // arguments are that object first and the event after it.
                                      // Reading the name from the first one proves the order.
                                      selfSeen = runtime::toText(args[0].asTable()->get("name"));
                                      return Value();
                                  }),
                                  {},
                                  false});
    // The event from d2 passes only the unfiltered listener, giving "any:E". The event from d1
    // then passes both in registration order, adding "only-d1:E" and "any:E".
    em->pushEvent(Event::make("E", Value(d2)));
    em->pushEvent(Event::make("E", Value(d1)));
    EXPECT_EQ(heard, (std::vector<std::string>{"any:E", "only-d1:E", "any:E"}));
    EXPECT_EQ(selfSeen, "me");
}

TEST_F(Manager, PostedEventsWaitForThePassAndOnceListenersHearOne) {
    auto once = listener("once");
    once.listenOnce = true;
    em->addListener("E", once);
    post("E");
    // Two events are queued for a listener that may hear one. The first delivery uses up the
    // registration, so the second event finds nobody and the log ends with a single entry.
    post("E");
    EXPECT_TRUE(heard.empty());
    em->processEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"once:E"});
    EXPECT_TRUE(em->listenersOf("E").empty());
}

TEST_F(Manager, DeferralRulesDuringAPass) {
    // "first" runs the case's script on its first call. Two passes: E, E; then E, F.
    struct Listeners {
        Listener second, late;
    };
    struct Case {
        const char* name;
        std::function<void(Manager&, Listeners&)> during;
        std::vector<std::string> pass1, pass2;
    };
    // Each case gives the script and the log expected from each pass. In the first, the F posted
    // while pass one runs is left in the queue, ahead of the E and F posted afterwards, so pass
    // two begins with "f:F" and also ends with it.
    const Case cases[] = {
        {"posted during a pass waits for the next",
         [](Manager& m, Listeners&) { m.post("F"); },
         {"first:E", "second:E", "first:E", "second:E"},
         {"f:F", "first:E", "second:E", "f:F"}},
        {"pushed during a pass arrives at once",
         [](Manager& m, Listeners&) { m.em->pushEvent(Event::make("F")); },
         {"first:E", "f:F", "second:E", "first:E", "second:E"},
         {"first:E", "second:E", "f:F"}},
        {"added during a pass hears nothing in it, not even a push",
         [](Manager& m, Listeners& l) {
             // The nested push reaches "first" and "second" but not the new listener, and its two
             // entries fall between the outer "first:E" and "second:E". The second queued E
             // belongs to the same pass, so "late" is silent there too and is first heard in pass
             // two.
             m.em->addListener("E", l.late);
             m.em->pushEvent(Event::make("E"));
         },
         {"first:E", "first:E", "second:E", "second:E", "first:E", "second:E"},
         {"first:E", "second:E", "late:E", "f:F"}},
        {"removed during a pass is skipped at once",
         [](Manager& m, Listeners& l) { m.em->removeListener("E", l.second); },
         {"first:E", "first:E"},
         {"first:E", "f:F"}},
        {"clearAllEvents keeps what the pass took",
         [](Manager& m, Listeners&) {
             // The F just posted is still waiting in the queue and is dropped. The second E was
             // already taken by the running pass, so it is still delivered; the "f:F" in pass two
             // comes from the F posted before that pass.
             m.post("F");
             m.em->clearAllEvents();
         },
         {"first:E", "second:E", "first:E", "second:E"},
         {"first:E", "second:E", "f:F"}},
    };
    for (const auto& c : cases) {
        // A new manager for each case keeps registrations and leftover events from leaking into
        // the next. It also discards callbacks that refer to the previous iteration's `l` and
        // `ran`, which no longer exist.
        em = runtime::make<EventManager>();
        heard.clear();
        Listeners l{listener("second"), listener("late")};
        bool ran = false;
        em->addListener("E", listener("first", [&] {
                            // The flag is set before the script runs, so a script that pushes E
                            // and reenters this callback does not start itself again without end.
                            if (!std::exchange(ran, true)) c.during(*this, l);
                        }));
        em->addListener("E", l.second);
        em->addListener("F", listener("f"));
        post("E");
        post("E");
        em->processEvents();
        EXPECT_EQ(heard, c.pass1) << c.name;
        heard.clear();
        post("E");
        post("F");
        em->processEvents();
        EXPECT_EQ(heard, c.pass2) << c.name;
    }
}

TEST_F(Manager, RemovedAndAddedAgainDuringAPassEndsLastInItsList) {
    auto a = listener("a");
    auto b = listener("b");
    em->addListener("E", Listener{{},
                                  Function::closure([&](runtime::Args) {
                                      // This runs before `a` has had its turn. The removal takes
                                      // effect at once, while the new addition waits for the end
                                      // of the pass, which is why `a` is not heard and moves
                                      // behind `b`.
                                      em->removeListener("E", a);
                                      em->addListener("E", a);
                                      return Value();
                                  }),
                                  {},
                                  false});
    em->addListener("E", a);
    em->addListener("E", b);
    post("E");
    em->processEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"b:E"});  // silent for the rest of the pass
    // The three are the unnamed callback, `b` and the re-added `a`, in that order.
    ASSERT_EQ(em->listenersOf("E").size(), 3u);
    EXPECT_TRUE(em->listenersOf("E").back().same(a));
}

TEST_F(Manager, AddedThenRemovedDuringAPassIsNeverRegistered) {
    auto ghost = listener("ghost");
    em->addListener("E", Listener{{},
                                  Function::closure([&](runtime::Args) {
                                      em->addListener("E", ghost);
                                      // The addition is still pending here, so the removal has to
                                      // cancel it as well as search the live list. If it did not,
                                      // the ghost would be registered when the pass ends and the
                                      // size would be 2.
                                      em->removeListener("E", ghost);
                                      return Value();
                                  }),
                                  {},
                                  false});
    post("E");
    em->processEvents();
    EXPECT_EQ(em->listenersOf("E").size(), 1u);
}

TEST_F(Manager, PushOutsideAPassWalksItsCopy) {
    auto second = listener("second");
    // Outside a pass, a removal does not silence a delivery already under way. The first push
    // still calls "second" after "first" removed it; the second push starts from the shortened
    // list and logs only "first:E".
    em->addListener("E", listener("first", [&] { em->removeListener("E", second); }));
    em->addListener("E", second);
    em->pushEvent(Event::make("E"));
    em->pushEvent(Event::make("E"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first:E", "second:E", "first:E"}));
}

TEST_F(Manager, PlainRecordsAndAbsentArguments) {
    em->addListener("E", listener("a"));
    em->postEvent(Table::record({{"eventId", "E"}}));
    em->postEvent(Table::make());  // no id: reaches no one
    em->processEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"a:E"});

    em->addListener(Value(), listener("x"));
    em->addListener("E", Listener{});
    em->removeListener(Value(), listener("x"));
    em->removeListener("E", Listener{});
    // The listener has an object, so it does not count as nil and is registered. Its missing
    // callback is reported only when the event is dispatched, as the last of the five alerts,
    // which are compared in the order of the calls that caused them.
    em->addListener("N", Listener{Value(Table::make()), nullptr, {}, false});
    em->pushEvent(Event::make("N"));
    EXPECT_EQ(alerts(), (testutil::Alerts{{"ALERT", "got add listener with nil eventId.", "OK", "true"},
                                          {"ALERT", "got add listener with nil listener.", "OK", "true"},
                                          {"ALERT", "got remove listener with nil eventId.", "OK", "true"},
                                          {"ALERT", "got remove listener with nil listener.", "OK", "true"},
                                          {"ALERT", "dispatchEvent N listener callback is nil.", "OK", "true"}}));
}

TEST_F(Manager, AnErrorInACallbackLosesNothingAndLeavesNoPassOpen) {
    bool fail = true;
    em->addListener("E", listener("e", [&] {
                        // The flag is cleared before the throw, so only the first call fails. The
                        // addition made just before the throw is pending at that moment, which
                        // lets the test see that an aborted pass still applies it.
                        if (std::exchange(fail, false)) {
                            em->addListener("E", listener("added"));
                            throw runtime::ScriptError("callback failed");
                        }
                    }));
    post("E");
    post("F");
    post("G");
    em->addListener("F", listener("f"));
    EXPECT_THROW(em->processEvents(), runtime::ScriptError);
    EXPECT_FALSE(em->processing());
    EXPECT_EQ(em->queuedEvents(), 2u);           // F and G go first next time
    EXPECT_EQ(em->listenersOf("E").size(), 2u);  // the deferred addition was applied
    em->processEvents();
    // The failed E is not delivered again: its only entry dates from before the throw. The second
    // pass delivers F, and G has no listener. "added" is registered by then but no further E
    // arrives.
    EXPECT_EQ(heard, (std::vector<std::string>{"e:E", "f:F"}));
}

TEST_F(Manager, AClosedManagerHoldsNothingAndTakesNothing) {
    // Closing from inside a callback must stop the current list as well as the rest of the pass,
    // so "b" is skipped and the second E, already queued, is not delivered.
    em->addListener("E", listener("a", [&] { em->close(); }));
    em->addListener("E", listener("b"));
    post("E");
    post("E");
    em->processEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"a:E"}));  // neither b nor the second event after the close
    EXPECT_TRUE(em->listenersOf("E").empty());

    em->addListener("E", listener("c"));
    // On an open manager a nil id or a nil listener raises an alert. After the close such calls
    // are ignored before that check, so the alert list stays empty.
    em->addListener(Value(), listener("d"));  // not even the alert
    em->removeListener("E", Listener{});
    post("E");
    em->pushEvent(Event::make("E"));
    em->processEvents();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(em->queuedEvents(), 0u);
    EXPECT_TRUE(em->listenersOf("E").empty());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Manager, PushesOutsideAPassEachSeeTheListenersOfTheirOwnStart) {
    // The outer walk began with first, second; a push made after the removal and the re-addition sees
    // the list as it then was; the outer walk still calls the removed second, not the re-added one.
    auto second = listener("second");
    bool nested = true;
    em->addListener("E", listener("first", [&] {
                        // Only the first call changes the list. The nested push logs "first:E" and
                        // "second:E" from the new list, then the outer walk finishes with its own
                        // "second:E", which gives the four entries expected below.
                        if (!std::exchange(nested, false)) return;
                        em->removeListener("E", second);
                        em->addListener("E", second);
                        em->pushEvent(Event::make("E"));
                    }));
    em->addListener("E", second);
    em->pushEvent(Event::make("E"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first:E", "first:E", "second:E", "second:E"}));
    ASSERT_EQ(em->listenersOf("E").size(), 2u);
    EXPECT_TRUE(em->listenersOf("E").back().same(second));
}

namespace {
// The two methods cover both callback shapes: one receives the event table directly, the other the
// argument list. Different prefixes in the log show which one was called.
struct Counter : runtime::Object {
    std::vector<std::string> seen;
    void onTable(const runtime::TableRef& event) { seen.push_back("table:" + runtime::toText(Event::eventId(event))); }
    void onArgs(runtime::Args args) { seen.push_back("args:" + runtime::toText(Event::eventId(args[0].asTable()))); }
};
}  // namespace

TEST_F(Manager, MethodListenersAreOneListenerWhicheverWayTheyAreMade) {
    auto c = std::make_shared<Counter>();
    em->addListener("E", Listener::method<&Counter::onTable>(c));
    em->addListener("E", Listener::method<&Counter::onArgs>(c));
    // A record of the same object and member, made without the direct call, is the same listener.
    em->addListener("E", Listener{Value(c), Function::method<&Counter::onTable>(), {}, false});
    em->pushEvent(Event::make("E"));
    EXPECT_EQ(c->seen, (std::vector<std::string>{"table:E", "args:E"}));
    // The removal uses the record form although the registration was made with the other form, so
    // it works only if both compare as the same listener. Afterwards one entry per push is left,
    // bringing the log from two to three.
    em->removeListener("E", Listener{Value(c), Function::method<&Counter::onTable>(), {}, false});
    em->pushEvent(Event::make("E"));
    EXPECT_EQ(c->seen.back(), "args:E");
    EXPECT_EQ(c->seen.size(), 3u);

    std::weak_ptr<Counter> held = c;
    c.reset();
    EXPECT_FALSE(held.expired());  // the registration keeps its object
    // Dropping the manager releases its registrations and, with them, the last owner of the
    // counter. The weak pointer observes this without keeping the object alive itself.
    em = nullptr;
    EXPECT_TRUE(held.expired());
}

namespace {
// Both pointers are plain and own nothing, so the manager and the string must outlive the call.
// Writing through a member after the close needs the object to be alive until the method returns.
struct Closer : runtime::Object {
    EventManager* em = nullptr;
    std::string* seen = nullptr;
    void onEvent(const runtime::TableRef&) {
        em->close();
        *seen = "still here";  // runs after the close: the object must not be gone yet
    }
};
}  // namespace

TEST_F(Manager, ClosedByAListenerThatOnlyItsRegistrationKeeps) {
    std::string seen;
    std::weak_ptr<Closer> held;
    {
        auto closer = std::make_shared<Closer>();
        closer->em = em.get();
        closer->seen = &seen;
        held = closer;
        // When this block ends, the registration is the only owner left. The close inside the
        // callback drops it, so the delivery has to hold the object until its walk is over.
        em->addListener("E", Listener::method<&Closer::onEvent>(closer));
    }
    em->pushEvent(Event::make("E"));
    EXPECT_EQ(seen, "still here");
    EXPECT_TRUE(held.expired());  // gone once the walk ended
}

TEST_F(Manager, ARewrittenIdIsDeliveredByItsNewId) {
    auto event = Event::make("A");
    // The first dispatch goes to "A", whose listener changes the id to the number 5. The second
    // goes to 5, whose listener changes it to the text "5", and the third goes there. The key
    // given as text and the key constant write the same field.
    em->addListener("A", listener("a", [&] { event->set("eventId", 5); }));
    em->addListener(5, listener("five", [&] { event->set(Event::EVENT_ID, "5"); }));
    em->addListener("5", listener("text"));
    // One record posted three times: each dispatch reads the id as the record then has it.
    em->postEvent(event);
    em->postEvent(event);
    em->postEvent(event);
    em->processEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"a:A", "five:5", "text:5"}));
    event->set("eventId", Value());
    em->pushEvent(event);  // no id: reaches no one
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(Manager, ManagersSharingAnIdEachDeliverToTheirOwn) {
    auto other = runtime::make<EventManager>();
    em->addListener("SHARED", listener("one"));
    other->addListener("SHARED", listener("two"));
    auto event = Event::make("SHARED");
    // Each round logs "one" once and "two" twice, the second time from a plain record with the
    // same id, so two rounds give six entries. After the first manager closes, only the other
    // delivers, which makes seven.
    for (int i = 0; i < 2; ++i) {
        em->pushEvent(event);
        other->pushEvent(event);
        other->pushEvent(Table::record({{"eventId", "SHARED"}}));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"one:SHARED", "two:SHARED", "two:SHARED", "one:SHARED", "two:SHARED",
                                               "two:SHARED"}));
    em->close();
    em->pushEvent(event);
    other->pushEvent(event);
    EXPECT_EQ(heard.back(), "two:SHARED");
    EXPECT_EQ(heard.size(), 7u);
}

TEST_F(Manager, InternedIdsOutliveTheirManagerAndGoWithTheirLastHolder) {
    // The count covers ids held anywhere in the process, so the test compares against this
    // starting value and not against zero.
    const size_t before = orvo::EventId::alive();
    auto early = Event::make("MADE_BEFORE_ITS_MANAGER");
    {
        auto first = runtime::make<EventManager>();
        first->addListener("MADE_BEFORE_ITS_MANAGER", listener("first"));
        first->addListener("ONLY_A_CHANNEL", listener("unheard"));
        for (int i = 0; i < 100; ++i) first->postEvent(Event::make("NOBODY_LISTENS_" + std::to_string(i)));
        first->pushEvent(early);
        // The 102 are the id shared by the early event and its channel, the id that only has a
        // channel, and the 100 different ids of the queued events. A name interned twice counts
        // once.
        EXPECT_EQ(orvo::EventId::alive(), before + 102);
    }
    EXPECT_EQ(orvo::EventId::alive(), before + 1);  // the manager's queue and channels are gone
    EXPECT_EQ(Event::eventId(early), Value("MADE_BEFORE_ITS_MANAGER"));
    auto second = runtime::make<EventManager>();
    second->addListener("MADE_BEFORE_ITS_MANAGER", listener("second"));
    second->pushEvent(early);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:MADE_BEFORE_ITS_MANAGER", "second:MADE_BEFORE_ITS_MANAGER"}));
    // Two holders of the id remain, the event and the second manager's channel, and both have to
    // go before the count returns to its start.
    early = nullptr;
    second = nullptr;
    EXPECT_EQ(orvo::EventId::alive(), before);
}
