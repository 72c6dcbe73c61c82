/*
 * Checks the life of a Context: how it takes its settings, builds model, view and controller,
 * walks its updateables, passes events on, runs flows and lets go of it all on destroy. Posted
 * events, and those dispatched by the host, wait in the event manager's queue until update makes a
 * pass, so tests call update between cause and check. Weak pointers show where ownership ends:
 * commands and actors do not keep their context alive, while events and waits that carry it do
 * until destroy clears them.
 */
#include "libs/mvc/base/Context.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/modules/Analytics.h"
#include "host/modules/Events.h"
#include "libs/mvc/base/AnalyticsReporter.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/Command.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/Class.h"
#include "util/UtilFixture.h"

using orvo::Context;
using orvo::Event;
using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

using testutil::RecordingAnalytics;

struct TestContext : Context {
    std::vector<std::string> hooks;
    void hook(const char* name) {
        // The hooks run once model, root view and controller exist.
        hooks.push_back(std::string(name) + (model && view && controller ? "" : "!"));
    }
    void initModel() override { hook("model"); }
    void initView() override { hook("view"); }
    void initController() override { hook("controller"); }
    void initServices() override { hook("services"); }
};

// A context subclass that names its feature and host listener id before the base init.
struct LobbyLike : TestContext {
    void init(const runtime::TableRef& params) override {
        // Set before the base init, which leaves a feature that is already there alone: orvo wins
        // over the one in biParams.
        feature = "orvo";
        listenerId = "OrvoContext_listener";
        TestContext::init(params);
    }
};

// Runs: records the event it got.
struct RecordCmd : orvo::Command {
    // Static because the factory makes the command from its class, so a test has no instance to
    // hand a list to. A test that sets it must clear it before its local list goes away.
    static inline std::vector<runtime::TableRef>* seen = nullptr;
    void execute(const runtime::TableRef& event) override {
        if (seen) seen->push_back(event);
        complete();
    }
};

// Keeps the event it runs with until it is killed, as a command waiting on the host does.
struct HoldingCmd : orvo::Command {
    // An event may carry the context, which then lives at least as long as held does.
    void execute(const runtime::TableRef& event) override { held = event; }
    void kill() override { held = nullptr; }
    runtime::TableRef held;
};

struct Updater : runtime::Object, orvo::Updateable {
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Runs inside update, after the name is logged, so a test can change the list or destroy the
    // context in the middle of the walk.
    std::function<void()> during;
    void update(double, std::optional<double>, std::optional<double>) override {
        log->push_back(name);
        if (during) during();
    }
};

struct Contexts : ::testing::Test, testutil::UtilState {
    Contexts() { host.addModule(std::make_shared<RecordingAnalytics>(host.journal())); }

    // A call without an argument gets a new table, which matters because init may write biParams
    // into the one it is given.
    template <class T = TestContext>
    std::shared_ptr<T> build(runtime::TableRef params = Table::make()) {
        return runtime::make<T>(params);
    }
    std::shared_ptr<Updater> updater(const std::string& name, std::vector<std::string>& log) {
        auto u = std::make_shared<Updater>();
        u->name = name;
        u->log = &log;
        return u;
    }
    std::vector<host::HostCall> reports() const { return host.journal().callsOf("Analytics", "reportAnalytics"); }
};

}  // namespace

TEST_F(Contexts, FeatureComesFromTheSubclassOrTheAnalyticsParams) {
    auto named = build(Table::record({{"biParams", Table::record({{"feature", "guide"}})}}));
    EXPECT_EQ(named->feature, "guide");
    EXPECT_EQ(named->biLevel, Value(20));

    auto params = Table::make();
    // No feature is given here: the context still gets built, with an empty feature and a warning.
    auto unnamed = build(params);
    EXPECT_EQ(unnamed->feature, "");
    EXPECT_TRUE(params->get("biParams").isTable());  // the caller's record is changed
    EXPECT_NE(std::find(host.printed().begin(), host.printed().end(), "[WARN] Missing mandatory field: self.feature"),
              host.printed().end());

    auto lobby = build<LobbyLike>(Table::record({{"biParams", Table::record({{"feature", "other"}})}}));
    EXPECT_EQ(lobby->feature, "orvo");
}

TEST_F(Contexts, HooksRunInOrderAfterTheCoreExists) {
    auto ctx = build();
    EXPECT_EQ(ctx->hooks, (std::vector<std::string>{"model", "view", "controller", "services"}));
    EXPECT_EQ(ctx->view->context(), ctx);
    EXPECT_EQ(ctx->controller->context(), ctx);
}

TEST_F(Contexts, ServerModelMergesDeeplyIntoTheModel) {
    auto ctx = build(Table::record({{"serverModel", Table::record({{"a", Table::record({{"b", 5}})}})}}));
    EXPECT_EQ(ctx->getModel()->get("a").asTable()->get("b"), Value(5));
}

TEST_F(Contexts, BiLevelAsTextAndAnalyticsShortcuts) {
    // The text 25 works as the number: DEBUG5 is sent, DEBUG10 dropped, and the error goes out as
    // KPI, so two reports remain.
    auto ctx = build(Table::record({{"biParams", Table::record({{"feature", "f"}, {"biLevel", "25"}})}}));
    ctx->biDebug5("c", "sent");
    ctx->biDebug10("c", "dropped");
    ctx->biError("failed");
    auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].args[2], Value("sent"));
    EXPECT_EQ(sent[1].args[1], Value("error"));
    EXPECT_EQ(sent[1].args[3].asTable()->get("el"), Value("KPI"));
}

TEST_F(Contexts, UpdateablesRemovedDuringTheWalkAreSkippedAndLeaveNextFrame) {
    auto ctx = build();
    std::vector<std::string> log;
    auto a = updater("a", log), b = updater("b", log), c = updater("c", log);
    // In the first frame a logs and removes c, b logs, and c is passed over. The list keeps its
    // three entries until the next frame starts, so the running walk does not lose its place.
    a->during = [&] { ctx->removeUpdateable(c); };
    c->during = [&] { ctx->removeUpdateable(b); };  // never runs: c is skipped
    ctx->addUpdateable(a);
    ctx->addUpdateable(b);
    ctx->addUpdateable(c);
    ctx->addUpdateable(a);  // adding twice updates once
    ctx->update(0.1, 0.1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ctx->updateables().size(), 3u);  // c leaves at the start of the next frame
    ctx->update(0.1, 0.1, 1);
    EXPECT_EQ(ctx->updateables().size(), 2u);

    // Removed and added again before the next frame: still a member, updated every frame.
    log.clear();
    ctx->removeUpdateable(b);
    // Adding takes back the pending removal. Without that b would drop out at the start of the
    // next frame.
    ctx->addUpdateable(b);
    ctx->update(0.1, 0.1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    // One that joins during the walk is updated from the next frame on.
    auto d = updater("d", log);
    // From here a adds d again on each frame, which changes nothing once d is a member.
    a->during = [&] { ctx->addUpdateable(d); };
    log.clear();
    ctx->update(0.1, 0.1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    ctx->update(0.1, 0.1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
    a->during = nullptr;
}

TEST_F(Contexts, AContextDestroyedByItsOwnUpdateFreesItsMembersOnlyAfterTheWalk) {
    auto ctx = build();
    std::vector<std::string> log;
    std::weak_ptr<Updater> first, second;
    {
        auto a = updater("a", log), b = updater("b", log);
        a->during = [&] { ctx->destroy(); };  // the context holds the only references
        ctx->addUpdateable(a);
        ctx->addUpdateable(b);
        first = a;
        second = b;
    }
    // a destroys the context from inside its own update. It must live until that call returns, b
    // must get no turn, and both must be gone when this line is done.
    ctx->update(0.1, 0.1, 1);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    EXPECT_TRUE(ctx->updateables().empty());
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}

TEST_F(Contexts, AHostEventListenedToWithACommandRunsItInTheNextPass) {
    std::vector<runtime::TableRef> seen;
    RecordCmd::seen = &seen;
    auto ctx = build<LobbyLike>();
    // A command entry is its class followed by its parameters, and the event id onFailSafe selects
    // it.
    ctx->factory->commands["onFailSafe"] = {Value(runtime::Class::of<RecordCmd>("RecordCmd")), Table::make()};
    ctx->listenToExternalEvent("FAIL_SAFE_EVENT", "onFailSafe");
    auto events = host.module<host::Events>();
    events->dispatch("FAIL_SAFE_EVENT", Table::record({{"reason", "x"}}));
    // Dispatching just queues the event. The command runs when update makes a pass.
    EXPECT_TRUE(seen.empty());
    ctx->update(0.1, 0.1, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Event::dispatcher(seen[0]), Value(ctx));
    // The host's record arrives as the payload, with the id of the host event added.
    const auto& payload = Event::payload(seen[0]).asTable();
    EXPECT_EQ(payload->get("reason"), Value("x"));
    EXPECT_EQ(payload->get("eventId"), Value("FAIL_SAFE_EVENT"));
    auto listens = host.journal().callsOf("Events", "listenTo");
    ASSERT_EQ(listens.size(), 1u);
    // The id is made of the listener id, an underscore and the event id.
    EXPECT_EQ(listens[0].args[3], Value("OrvoContext_listener_FAIL_SAFE_EVENT"));

    ctx->removeExternalEventListeners();
    EXPECT_FALSE(ctx->externalEventsIds.has_value());
    EXPECT_EQ(events->listenerCount("FAIL_SAFE_EVENT"), 0u);
    ctx->destroy();
    // The pointer leads to a local vector, so it is cleared before the test ends.
    RecordCmd::seen = nullptr;
}

TEST_F(Contexts, ADestroyedContextPostsNoHostEvents) {
    auto ctx = build();
    // Without a listener id the event id stands alone.
    EXPECT_EQ(ctx->getListenerId("E"), "E");
    ctx->listenToExternalEvent("E");
    ctx->destroy();
    EXPECT_TRUE(ctx->isDestroyed);
    // Nobody removed the listener by hand, yet a dispatch after destroy must queue nothing.
    host.module<host::Events>()->dispatch("E");
    EXPECT_EQ(ctx->eventManager->queuedEvents(), 0u);
    ctx->removeExternalEventListeners();
}

TEST_F(Contexts, LatchEvents) {
    auto ctx = build();
    std::vector<std::string> calls;
    auto who = Table::record({{"n", "me"}});
    // The callback gets the self value given to waitForEvent, then the event id, so a call is
    // logged as me:ready.
    auto cb = Value(Function::closure([&](runtime::Args args) {
        calls.push_back(runtime::toText(args[0].asTable()->get("n")) + ":" + runtime::toText(args[1]));
        return Value();
    }));
    // setEvent does two things: it sets the latch and posts an event. The first wait uses up the
    // latch at once, and the posted event stays queued for the two waits that follow.
    ctx->setEvent("ready");
    ctx->waitForEvent("ready", who, cb);  // latched: at once, and the latch is cleared
    EXPECT_EQ(calls, std::vector<std::string>{"me:ready"});
    ctx->waitForEvent("ready", who, cb);
    ctx->waitForEvent("ready", who, cb);  // two waits, both answered by one event
    ctx->update(0, 0, 0);                 // the posted event of the first setEvent
    // One call from the latch and two from the event make three.
    EXPECT_EQ(calls.size(), 3u);
    ctx->update(0, 0, 0);
    EXPECT_EQ(calls.size(), 3u);  // the waits removed themselves
    EXPECT_TRUE(ctx->eventManager->listenersOf("ready").empty());
}

namespace {
// Logs its calls in order, so that a test can see parameters and end callback being set before
// start.
struct TestFlow : orvo::Flow {
    static inline std::vector<std::string>* log = nullptr;
    void setParams(const Value& p) override { log->push_back("params " + runtime::toText(p)); }
    void setEndCallback(const Value& self, const Value&) override {
        log->push_back(std::string("end ") + (self.isObject() ? "context" : runtime::toText(self)));
    }
    void start() override { log->push_back("start"); }
};
}  // namespace

TEST_F(Contexts, FlowsStartThroughTheFlowModule) {
    std::vector<std::string> log;
    TestFlow::log = &log;
    int loads = 0;
    // A flow module gives a table that maps flow ids to classes. Counting the loads shows when one
    // is read again.
    auto flowModule = [&](runtime::ScriptState&, const std::string&) -> Value {
        ++loads;
        return Table::record({{"flowIDToFlow", Table::record({{"intro", runtime::Class::of<TestFlow>("TestFlow")}})}});
    };
    state.preload("output1", flowModule);
    state.preload("other", flowModule);
    state.preload("flow_funcs_lib", [](runtime::ScriptState&, const std::string&) { return Value(); });
    auto ctx = build();
    auto cb = Value(Function::closure([](runtime::Args) { return Value(); }));
    // Without a callback setEndCallback is not called, so the first run logs two lines and the
    // second three.
    EXPECT_TRUE(ctx->runFlow("intro", "obj").isObject());
    EXPECT_TRUE(ctx->runFlow("intro", "obj", cb).isObject());
    EXPECT_EQ(log, (std::vector<std::string>{"params obj", "start", "params obj", "end context", "start"}));
    // Two failures with an alert each: an unknown id, and a nil object for a known one.
    EXPECT_TRUE(ctx->runFlow("missing", "obj").isNil());
    EXPECT_TRUE(ctx->runFlow("intro", Value()).isNil());
    EXPECT_EQ(alerts(), (testutil::Alerts{{"Context:runFlow missing", "CLSFlow is nil", "OK", "true"},
                                          {"Context:runFlow intro", "flowId or flowObject is nil", "OK", "true"}}));

    log.clear();
    // This way in accepts absent parameters, unlike runFlow, and does not use the module that
    // runFlow has loaded.
    ctx->runFlowFromParams(Table::record({{"flowName", "intro"}, {"outputFileName", "other"}}));
    ctx->runFlowFromParams(Table::record({{"flowName", "intro"}, {"outputFileName", "output1"}}));
    EXPECT_EQ(loads, 2);  // output1 once for runFlow, "other" once: the first named module is kept
    EXPECT_EQ(log, (std::vector<std::string>{"params nil", "start", "params nil", "start"}));
    TestFlow::log = nullptr;
}

TEST_F(Contexts, ActorsWithoutAContextOnlyLog) {
    // Text in place of a context gives an alert but still an actor, whose calls come to nothing.
    auto actor = runtime::make<orvo::Actor>(Table::record({{"context", "not a context"}}));
    EXPECT_EQ(alerts(), (testutil::Alerts{{"ALERT", "Actor:init - bad context", "OK", "true"}}));
    host.clearPrinted();
    actor->postEvent(Event::make("E"));
    actor->playSound("s");
    // One line for two calls: playSound without a context is silent.
    ASSERT_EQ(host.printed().size(), 1u);
    EXPECT_NE(host.printed()[0].find("\tActor:postEvent - bad context"), std::string::npos);

    // An object of another class is refused too, right after a context was taken.
    auto ctx = build();
    // A real context is taken without an alert, so the refused actor below alone brings the total
    // from one to two.
    EXPECT_EQ(runtime::make<orvo::Actor>(Table::record({{"context", Value(ctx)}}))->context(), ctx);
    auto refused = runtime::make<orvo::Actor>(Table::record({{"context", Value(actor)}}));
    EXPECT_EQ(refused->context(), nullptr);
    EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(Contexts, AnActorStampsItselfAsDispatcher) {
    auto ctx = build();
    auto actor = runtime::make<orvo::Actor>(Table::record({{"context", Value(ctx)}}));
    Value seenDispatcher, seenContext;
    ctx->eventManager->addListener("E", orvo::Listener{{},
                                                       Function::closure([&](runtime::Args a) {
                                                           seenDispatcher = Event::dispatcher(a[0].asTable());
                                                           seenContext = a[0].asTable()->get("context");
                                                           return Value();
                                                       }),
                                                       {},
                                                       false});
    // A plain record and a made event alike; a push stamps the dispatcher only.
    for (const auto& event :
         {Table::record({{"eventId", "E"}, {"dispatcher", "someone else"}}), Event::make("E", "someone else")}) {
        // Reset each time, so that the second round cannot pass on values left by the first.
        seenDispatcher = seenContext = Value();
        // Posting replaces the dispatcher the event already names and adds the context. The
        // listener sees the event after the update.
        actor->postEvent(event);
        ctx->update(0, 0, 0);
        EXPECT_EQ(seenDispatcher, Value(actor));
        EXPECT_EQ(seenContext, Value(ctx));
    }
    seenContext = Value();
    actor->pushEvent(Event::make("E", "someone else"));
    // Checked without an update in between: a push reaches the listener at once.
    EXPECT_EQ(seenDispatcher, Value(actor));
    EXPECT_TRUE(seenContext.isNil());
}

// The context lists its commands without holding them: freed ones leave the list wherever they stand, destroy
// kills the ones still held, and a command that outlives its context is freed without touching it.
TEST_F(Contexts, DestroyKillsExactlyTheCommandsStillHeld) {
    auto ctx = build();
    auto params = Table::record({{"context", Value(ctx)}});
    auto start = Event::make("GO");
    // The freed indexes below lie at both ends, side by side and in the middle, so removal is
    // tried at different places in the list.
    std::vector<std::shared_ptr<HoldingCmd>> made;
    for (int i = 0; i < 200; ++i) {
        made.push_back(runtime::make<HoldingCmd>(params));
        // Each command now holds the shared event, so a non-null held shows that it has not been
        // killed.
        made.back()->execute(start);
    }
    std::vector<std::weak_ptr<HoldingCmd>> freed;
    // exchange empties the slot and hands the pointer over as a temporary. That dies at the end of
    // the statement and frees the command, while the weak pointer stays to prove it.
    for (int i : {0, 1, 57, 100, 198, 199}) freed.push_back(std::exchange(made[i], nullptr));
    std::erase(made, nullptr);
    for (const auto& weak : freed) EXPECT_TRUE(weak.expired());

    ctx->destroy();
    for (const auto& command : made) EXPECT_FALSE(command->held);
    // Made after destroy: not listed, so a second destroy leaves it running.
    auto late = runtime::make<HoldingCmd>(params);
    late->execute(start);
    ctx->destroy();
    EXPECT_TRUE(late->held);

    std::weak_ptr<TestContext> weak = ctx;
    // params holds the context too, so both references must go before it can be freed. The
    // commands still in made do not prevent that, so they do not own it.
    params = nullptr;
    ctx = nullptr;
    EXPECT_TRUE(weak.expired());
    // Frees commands whose context is already gone, so their cleanup must manage without it.
    made.clear();
    late = nullptr;

    // Freed without destroy while a command is listed.
    ctx = build();
    weak = ctx;
    auto outliving = runtime::make<HoldingCmd>(Table::record({{"context", Value(ctx)}}));
    ctx = nullptr;
    EXPECT_TRUE(weak.expired());
    // The command can tell that its context has gone, even though destroy never ran.
    EXPECT_TRUE(outliving->contextFreed());
    outliving = nullptr;
}

TEST_F(Contexts, ADestroyedContextIsFreedWhateverWasPending) {
    auto ctx = build();
    std::weak_ptr<TestContext> weak = ctx;
    auto actor = runtime::make<orvo::Actor>(Table::record({{"context", Value(ctx)}}));
    auto cb = Value(Function::closure([](runtime::Args) { return Value(); }));
    // The two waits and the posted event sit in the context's own event manager and refer back to
    // the context, a cycle that destroy has to break.
    ctx->waitForEvent("A", Value(ctx), cb);                                     // a wait whose self is the context
    ctx->waitForEvent("B", Value(Table::record({{"owner", Value(ctx)}})), cb);  // and one whose self holds it
    actor->postEvent(Event::make("C"));                                         // an event that carries it
    auto running = runtime::make<HoldingCmd>(Table::record({{"context", Value(ctx)}}));
    auto start = Event::make("GO");
    // The running command will hold an event that holds the context. Without the kill in destroy
    // the context would live as long as the command.
    start->set("context", Value(ctx));
    running->execute(start);  // held by someone else, say the host's timer
    start = nullptr;

    ctx->destroy();
    EXPECT_EQ(ctx->eventManager->queuedEvents(), 0u);
    EXPECT_TRUE(ctx->eventManager->listenersOf("A").empty());
    EXPECT_FALSE(running->held);  // killed
    host.clearPrinted();
    actor->postEvent(Event::make("D"));
    // Further ways to post or wait follow. On a destroyed context none of them may queue or
    // register anything, or the cycle would return.
    ctx->factory->postEvent("E", Value());
    ctx->setEvent("F");
    ctx->waitForEvent("G", Value(ctx), cb);
    EXPECT_EQ(ctx->eventManager->queuedEvents(), 0u);
    EXPECT_TRUE(ctx->eventManager->listenersOf("G").empty());

    ctx = nullptr;
    EXPECT_TRUE(weak.expired());
    // The actors it leaves behind post into nothing, without a word.
    actor->postEvent(Event::make("H"));
    // complete finds no context here and has to end quietly.
    running->complete();
    EXPECT_TRUE(host.printed().empty());
    EXPECT_TRUE(alerts().empty());
}
