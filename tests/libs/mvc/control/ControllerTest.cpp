/*
 * Checks how a Controller turns events into commands: which mappings run, in what order, and when
 * its listener on the event manager comes and goes. The fixture registers the commands A, B, C and
 * R with the context's factory, and each executed command adds "tag:event id" to ran. A test maps
 * names to an event id, sends events and compares what take() returns. Events sent with push() run
 * their commands at once, while posted ones wait for context->update(), which matters for the
 * tests about changes in the middle of a pass.
 */
#include "libs/mvc/control/Controller.h"

#include <gtest/gtest.h>

#include <utility>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/command/Command.h"
#include "runtime/Class.h"
#include "util/UtilFixture.h"

using orvo::Command;
using orvo::Controller;
using orvo::Event;
using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

using Ran = std::vector<std::string>;

// Calls its configured `record` with its `tag` and the event it was executed with; completes nothing, so the
// queue stays empty.
struct RecordingCommand : Command {
    std::string_view className() const override { return "RecordingCommand"; }
    void init(const runtime::TableRef& params) override {
        Command::init(params);
        // Kept because execute needs the tag and the recorder later, when it is handed only the
        // event.
        params_ = params;
    }
    void execute(const runtime::TableRef& event) override {
        (*params_->get("record").asFunction())({params_->get("tag"), Value(event)});
    }
    runtime::TableRef params_;
};

// Changes the mappings of the id it runs for: unmaps `unmap`, maps `map`.
struct RemappingCommand : RecordingCommand {
    // Records itself first and changes the mappings afterwards, so its own entry comes before any
    // effect of the change. The unmapping names no dispatcher and therefore finds only a mapping
    // made without one.
    void execute(const runtime::TableRef& event) override {
        RecordingCommand::execute(event);
        auto controller = context()->controller;
        Value id = Event::eventId(event);
        controller->unmapCommand(id, params_->get("unmap"));
        controller->mapCommand(id, params_->get("map"));
    }
};

struct TestContext : orvo::Context {
    std::string_view className() const override { return "TestContext"; }
    void init(const runtime::TableRef& params) override {
        feature = "test";
        Context::init(params);
    }
};

template <class T>
runtime::ModuleLoader classLoader(const char* name) {
    // The loader keeps the name as a bare pointer, so the text must outlive it. The string
    // literals passed by the fixture do.
    return [name](runtime::ScriptState&, const std::string&) { return Value(runtime::Class::of<T>(name)); };
}

struct Controllers : ::testing::Test, testutil::UtilState {
    Ran ran;
    // Receives the tag and the event from RecordingCommand::execute. Tag A run for event E is
    // stored as "A:E", and the event record is kept for identity checks.
    runtime::FunctionRef recorder = Function::closure([this](runtime::Args args) {
        ran.push_back(runtime::toText(args[0]) + ":" + runtime::toText(Event::eventId(args[1].asTable())));
        lastEvent = args[1].asTable();
        return Value();
    });
    runtime::TableRef lastEvent;
    std::shared_ptr<TestContext> context;
    std::shared_ptr<Controller> controller;
    Value d = Value(Table::make());  // a dispatcher

    // The classes are preloaded under the same names that the entries give as their class, which
    // lets the factory find them when a command is created. A, B and C differ only in their tag.
    Controllers() {
        state.preload("RecordingCommand", classLoader<RecordingCommand>("RecordingCommand"));
        state.preload("RemappingCommand", classLoader<RemappingCommand>("RemappingCommand"));
        context = runtime::make<TestContext>(Table::make());
        auto entries = Table::make();
        for (const char* name : {"A", "B", "C"}) entries->append(entry(name, "RecordingCommand"));
        auto remap = entry("R", "RemappingCommand");
        // R is the one entry with extra parameters: when it runs, it swaps B for C on the id of
        // the event.
        remap.asTable()->get("params").asTable()->set("unmap", "B");
        remap.asTable()->get("params").asTable()->set("map", "C");
        entries->append(remap);
        context->factory->addDynamicCommandsFromTable(Value(entries));
        controller = context->controller;
        // Clears what the setup printed or journalled, since several tests expect exact output or
        // none.
        host.clearPrinted();
        host.journal().clear();
    }
    ~Controllers() override { context->destroy(); }

    // Builds one factory entry. The name is also used as the tag, so the text in ran shows which
    // mapping ran.
    Value entry(const char* name, const char* cls) {
        auto params = Table::record({{"tag", name}, {"record", Value(recorder)}});
        return Value(Table::record({{"name", name}, {"class", cls}, {"params", Value(params)}}));
    }
    void push(const char* id, const Value& dispatcher = {}) {
        context->eventManager->pushEvent(Event::make(id, dispatcher));
    }
    // The controller's listeners for an id on the event manager.
    size_t listeners(const char* id) const { return context->eventManager->listenersOf(id).size(); }
    // Returns the collected runs and leaves ran empty, so the next check sees only newer ones.
    Ran take() { return std::exchange(ran, {}); }
};

}  // namespace

TEST_F(Controllers, AMappedEventRunsANewCommandWithTheEvent) {
    controller->mapCommand("E", "A");
    EXPECT_EQ(listeners("E"), 1u);
    auto event = Event::make("E");
    context->eventManager->postEvent(event);
    // Posting alone runs nothing; the command has its turn in the update that follows.
    EXPECT_TRUE(ran.empty());
    context->update(0, 0, 0);
    EXPECT_EQ(take(), (Ran{"A:E"}));
    EXPECT_EQ(lastEvent, event);  // the dispatched record itself
    push("OTHER");
    EXPECT_TRUE(ran.empty());
}

TEST_F(Controllers, NoDoubleMappings) {
    controller->mapCommand("E", "A");
    controller->mapCommand("E", "A", {}, true);  // its oneshot is ignored
    controller->mapCommand("E", "B");
    // The second A is taken as the same mapping, so the id holds A and B behind one listener. Had
    // its oneshot flag been taken over, A would be missing from the second push.
    EXPECT_EQ(controller->mappingsOf("E")->size(), 2u);
    EXPECT_EQ(listeners("E"), 1u);
    push("E");
    push("E");
    EXPECT_EQ(take(), (Ran{"A:E", "B:E", "A:E", "B:E"}));
}

TEST_F(Controllers, EventIdsKeepTheirKind) {
    controller->mapCommand(5, "A");
    controller->mapCommand("5", "B");
    EXPECT_EQ(controller->mappingsOf(5)->size(), 1u);
    context->eventManager->pushEvent(Event::make(5));
    // Both ids print as 5, so the tag tells them apart: A belongs to the number and B to the text.
    EXPECT_EQ(take(), (Ran{"A:5"}));
    controller->unmapAllCommands("5");
    EXPECT_EQ(controller->mappingsOf("5"), nullptr);
    EXPECT_EQ(context->eventManager->listenersOf(5).size(), 1u);  // the number keeps its listener
    context->eventManager->pushEvent(Event::make(5));
    EXPECT_EQ(take(), (Ran{"A:5"}));
}

TEST_F(Controllers, DispatcherFilter) {
    // The same name with and without a dispatcher makes two separate mappings. An event from d
    // matches both, while one from another table or from no dispatcher runs only the unfiltered
    // one.
    controller->mapCommand("E", "A", d);
    controller->mapCommand("E", "A");
    push("E", d);
    EXPECT_EQ(take(), (Ran{"A:E", "A:E"}));
    push("E", Value(Table::make()));
    push("E");
    EXPECT_EQ(take(), (Ran{"A:E", "A:E"}));
}

TEST_F(Controllers, OneShotMappingsHaveOneTurnAndSkipNoOther) {
    controller->mapCommand("E", "A", {}, true);
    controller->mapCommand("E", "B");
    push("E");
    push("E");
    // A has its single turn in the first event and B runs in both.
    EXPECT_EQ(take(), (Ran{"A:E", "B:E", "B:E"}));

    controller->mapCommand("F", "A", {}, true);
    controller->mapCommand("F", "B", {}, true);
    controller->mapCommand("F", "C", {}, true);
    push("F");
    // Each of the three mappings goes away once it has run, and the next one must still get its
    // turn. With the last of them, the list and the listener go too.
    EXPECT_EQ(take(), (Ran{"A:F", "B:F", "C:F"}));
    EXPECT_EQ(controller->mappingsOf("F"), nullptr);
    EXPECT_EQ(listeners("F"), 0u);
}

TEST_F(Controllers, OneShotMappingsInsideAPass) {
    // The listener's removal is deferred to the pass's end; the second event must still run nothing.
    controller->mapCommand("F", "A", {}, true);
    context->eventManager->postEvent(Event::make("F"));
    context->eventManager->postEvent(Event::make("F"));
    context->update(0, 0, 0);
    EXPECT_EQ(take(), (Ran{"A:F"}));
    EXPECT_EQ(listeners("F"), 0u);
}

TEST_F(Controllers, AFilteredOneShotWaitsForItsDispatcher) {
    controller->mapCommand("E", "A", d, true);
    // Events without the right dispatcher do not use up the single turn, so the mapping is still
    // there when d sends its first event.
    push("E");
    push("E", Value(Table::make()));
    EXPECT_TRUE(ran.empty());
    EXPECT_NE(controller->mappingsOf("E"), nullptr);
    push("E", d);
    push("E", d);
    EXPECT_EQ(take(), (Ran{"A:E"}));
    EXPECT_EQ(listeners("E"), 0u);
}

TEST_F(Controllers, AnUnknownCommandAlertsAndTheOthersStillRun) {
    controller->mapCommand("E", "missing");
    controller->mapCommand("E", "gone", {}, true);
    controller->mapCommand("E", "A");
    push("E");
    push("E");
    EXPECT_EQ(take(), (Ran{"A:E", "A:E"}));
    // The first event alerts for both unknown names. The second alerts only for "missing", as the
    // one-shot "gone" has already been removed.
    EXPECT_EQ(alerts(), (testutil::Alerts{{"ERROR", "ERROR creating command missing", "OK", "true"},
                                          {"ERROR", "ERROR creating command gone", "OK", "true"},
                                          {"ERROR", "ERROR creating command missing", "OK", "true"}}));
    EXPECT_EQ(controller->mappingsOf("E")->size(), 2u);  // the one-shot went all the same
}

TEST_F(Controllers, UnmapFindsAMappingOnlyWithItsOwnDispatcher) {
    controller->mapCommand("E", "A", d, true);
    controller->mapCommand("E", "B");
    // The dispatcher is part of the match: A was mapped with d and B without, so each of these
    // calls misses. A miss returns nothing and prints nothing.
    EXPECT_FALSE(controller->unmapCommand("E", "A"));
    EXPECT_FALSE(controller->unmapCommand("E", "B", d));
    EXPECT_FALSE(controller->unmapCommand("NONE", "A"));
    EXPECT_TRUE(host.printed().empty());

    auto removed = controller->unmapCommand("E", "A", d);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->name, Value("A"));
    EXPECT_EQ(removed->dispatcher, d);
    EXPECT_TRUE(removed->oneshot);
    EXPECT_EQ(host.printed(), (testutil::Lines{"Controller:unmapCommand\tE\tA"}));
    // B still needs the listener, which goes only with the last mapping of the id.
    EXPECT_EQ(listeners("E"), 1u);
    EXPECT_TRUE(controller->unmapCommand("E", "B"));
    EXPECT_EQ(controller->mappingsOf("E"), nullptr);
    EXPECT_EQ(listeners("E"), 0u);
}

TEST_F(Controllers, StoreUnmapAllRestore) {
    controller->mapCommand("E", "A");
    controller->storeCommands("E");
    controller->mapCommand("E", "B");  // the stored list is the mapped one
    // Takes the list away from the id but does not empty it. The stored entry is that same list,
    // so A and B are still there to restore.
    controller->unmapAllCommands("E");
    EXPECT_EQ(listeners("E"), 0u);
    push("E");
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(host.printed().empty());  // unmapping all logs nothing

    controller->restoreCommands("E");
    EXPECT_EQ(listeners("E"), 1u);
    push("E");
    EXPECT_EQ(take(), (Ran{"A:E", "B:E"}));

    // Restoring over a list the id has replaces it, and keeps one listener.
    controller->unmapAllCommands("E");
    controller->mapCommand("E", "C");
    controller->restoreCommands("E");
    EXPECT_EQ(listeners("E"), 1u);
    push("E");
    // C is gone, because the restored list takes the place of the newer one and is not merged with
    // it.
    EXPECT_EQ(take(), (Ran{"A:E", "B:E"}));
}

TEST_F(Controllers, UnmappingOneByOneEmptiesTheStoredListToo) {
    controller->mapCommand("E", "A");
    controller->mapCommand("E", "B");
    controller->storeCommands("E");
    // Unlike unmapAllCommands, this removes the entry from the list itself, which the stored entry
    // shares. After both calls there is nothing left in it to bring back.
    controller->unmapCommand("E", "A");
    controller->unmapCommand("E", "B");
    controller->restoreCommands("E");
    // Restoring an empty list still adds the listener, so the id counts as mapped although no
    // command runs.
    EXPECT_EQ(listeners("E"), 1u);
    ASSERT_NE(controller->mappingsOf("E"), nullptr);
    EXPECT_TRUE(controller->mappingsOf("E")->empty());
    push("E");
    EXPECT_TRUE(ran.empty());
}

TEST_F(Controllers, NothingToUnmapOrRestoreChangesNothing) {
    controller->unmapAllCommands("E");
    controller->restoreCommands("E");
    // Storing an id without mappings leaves no empty entry behind.
    controller->storeCommands("E");
    EXPECT_TRUE(controller->commandMap.empty());
    EXPECT_TRUE(controller->storedCommandMap.empty());
    EXPECT_EQ(listeners("E"), 0u);
    EXPECT_TRUE(host.printed().empty());
}

TEST_F(Controllers, ResetAllCommandsKeepsTheStoredLists) {
    controller->mapCommand("E", "A");
    controller->mapCommand("F", "B", d);
    controller->storeCommands("F");
    controller->resetAllCommands();
    EXPECT_TRUE(controller->commandMap.empty());
    EXPECT_EQ(listeners("E") + listeners("F"), 0u);

    controller->mapCommand("E", "C");
    // Brings back F with its dispatcher filter, which is why the event below is sent from d. The
    // new mapping of E is left alone.
    controller->restoreCommands("F");
    EXPECT_EQ(listeners("E"), 1u);
    EXPECT_EQ(listeners("F"), 1u);
    push("E");
    push("F", d);
    EXPECT_EQ(take(), (Ran{"C:E", "B:F"}));
}

TEST_F(Controllers, AWalkGoesOverTheMappingsAsTheyStoodWhenItBegan) {
    // R unmaps B and maps C: B still has its turn for this event, C waits for the next.
    controller->mapCommand("E", "R");
    controller->mapCommand("E", "B");
    push("E");
    // The first walk still covers R and B, although the list is R and C by the time it ends.
    EXPECT_EQ(take(), (Ran{"R:E", "B:E"}));
    push("E");
    // R runs again, but B is already gone and C already mapped, so the list stays the same.
    EXPECT_EQ(take(), (Ran{"R:E", "C:E"}));
}

TEST_F(Controllers, ANewIdMappedDuringAPassIsHeardFromTheNextPass) {
    auto mapsNewId = Function::closure([this](runtime::Args) {
        controller->mapCommand("NEW", "A");
        EXPECT_NE(controller->mappingsOf("NEW"), nullptr);  // the mapping exists at once
        return Value();
    });
    // GO is posted ahead of NEW, so the mapping is made before NEW has its turn in the same pass.
    // The controller's new listener joins only after that pass, so this NEW runs nothing and the
    // one pushed later runs A.
    context->eventManager->addListener("GO", orvo::Listener{{}, mapsNewId, {}, false});
    context->eventManager->postEvent(Event::make("GO"));
    context->eventManager->postEvent(Event::make("NEW"));
    context->update(0, 0, 0);
    EXPECT_TRUE(ran.empty());
    push("NEW");
    EXPECT_EQ(take(), (Ran{"A:NEW"}));
}
