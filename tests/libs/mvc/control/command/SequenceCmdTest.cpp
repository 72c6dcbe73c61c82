/*
 * Tests sequences, commands that run a list of steps, in two kinds: one advances on queued end
 * events, the other inside the call that ends a step. Most tests run once per kind. Step lists are
 * written as short texts, which `parseStep` turns into configuration tables; `make` builds the
 * sequence of the current kind, `run` plays a script of actions on it, and the shared journal is
 * compared with the expected one. The last part times the kinds against the frames and runs them
 * from a configuration through the controller.
 */
#include "libs/mvc/control/command/SequenceCmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/CommandFixture.h"
#include "libs/mvc/control/command/ImmSequenceCmd.h"
#include "libs/mvc/registerFramework.h"
#include "runtime/ModuleCatalog.h"

using cmdtest::Journal;
using orvo::Command;
using orvo::Event;
using orvo::ImmSequenceCmd;
using orvo::SequenceCmd;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

enum class Kind { EventDriven, SameFrame };

// A step written short: "A" runs A; "A&a" runs it in the background under tag a ("A&" without a tag);
// "A>a,b" holds the sequence after A until tags a and b have ended.
Value parseStep(const std::string& text) {
    size_t amp = text.find('&');
    size_t gt = text.find('>');
    // A mark that is missing gives npos, the largest value, so the smaller of the two is where the
    // name stops; with neither mark the whole text is the name.
    auto record = Table::record({{"name", text.substr(0, std::min(amp, gt))}});
    auto params = Table::make();
    if (amp != std::string::npos) {
        params->set("runInBG", true);
        // In "A&a>a" the marks are at 1 and 3, so 3 - 1 - 1 = 1 character, "a", is the tag. The
        // "&" part has to come before the ">" part. "A&" gives an empty tag, and the key is then
        // left out.
        std::string tag = text.substr(amp + 1, gt == std::string::npos ? std::string::npos : gt - amp - 1);
        if (!tag.empty()) params->set("tag", tag);
    }
    if (gt != std::string::npos) {
        auto wait = Table::make();
        std::stringstream tags(text.substr(gt + 1));
        // "a,b" is split at the comma into two list entries.
        for (std::string tag; std::getline(tags, tag, ',');) wait->append(tag);
        params->set("waitForBGCommands", wait);
    }
    // Without marks the record has no params key at all, which makes a difference: such a step
    // receives its configured params.
    if (!params->empty()) record->set("params", params);
    return record;
}

TableRef steps(std::initializer_list<Value> list) {
    auto t = Table::make();
    // Texts are parsed and ready tables pass through, so a list can mix short steps with nested or
    // hand-written ones.
    for (const auto& v : list) t->append(v.isString() ? parseStep(v.asString()) : v);
    return t;
}

// A step that holds a command list of its own under "try". Leaving out the map gives a try step
// without handlers.
Value tryStep(std::initializer_list<Value> commands, TableRef catchMap = nullptr) {
    return Table::record({{"try", Table::record({{"commands", steps(commands)}})}, {"catch", Value(catchMap)}});
}

TableRef catches(std::initializer_list<std::pair<const char*, const char*>> handlers) {
    auto t = Table::make();
    // Maps each event id to the handler step that it starts.
    for (const auto& [eventId, name] : handlers) t->set(eventId, Table::record({{"name", name}}));
    return t;
}

struct Sequences : ::testing::TestWithParam<Kind>, cmdtest::CommandFixture {
    std::vector<std::shared_ptr<SequenceCmd>> made;

    ~Sequences() override {
        for (auto& sequence : made) sequence->kill();  // those still waiting hold their steps and vice versa
    }

    std::shared_ptr<SequenceCmd> make(TableRef commands, TableRef catchMap = nullptr) {
        auto params = Table::record({{"context", Value(context)}, {"commands", Value(commands)}});
        if (catchMap) params->set("catch", catchMap);
        std::shared_ptr<SequenceCmd> sequence;
        // The same-frame class is held as a `SequenceCmd`, so the tests drive both kinds through
        // one type.
        if (GetParam() == Kind::SameFrame) {
            sequence = runtime::make<ImmSequenceCmd>(params);
        } else {
            sequence = runtime::make<SequenceCmd>(params);
        }
        made.push_back(sequence);
        journalEnd(sequence);
        return sequence;
    }

    // Runs a script: each action ("end X", "fail X", "post E") is journalled as "|" and the action, then
    // carried out, then the frames run until no event is left.
    void run(const std::shared_ptr<SequenceCmd>& sequence, const std::vector<std::string>& actions) {
        sequence->execute(Event::make("START"));
        // Lets the steps that end by themselves run through before the first action; an empty
        // action list thus tests what happens unaided.
        settle();
        for (const auto& action : actions) {
            context->journal.push_back("|" + action);
            std::string what = action.substr(0, action.find(' '));
            std::string arg = action.substr(action.find(' ') + 1);
            if (what == "post") {
                // For "post" the argument is an event id; for the other verbs it is a step name.
                post(arg.c_str());
            } else if (auto target = this->step(arg)) {
                if (what == "end") target->complete();
                if (what == "fail") target->error();
            } else {
                // A script that names a step which has not started fails the test here, without
                // touching a null step.
                ADD_FAILURE() << "no step " << arg;
            }
            settle();
        }
    }
};

struct Script {
    const char* title;
    TableRef commands;
    TableRef catchMap;
    std::vector<std::string> actions;
    Journal expected;
    // Left empty when both kinds are to give the same journal.
    std::optional<Journal> expectedSameFrame{};  // when the kinds differ
};

void runScripts(Sequences& t, const std::vector<Script>& scripts) {
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.title);
        auto sequence = t.make(script.commands, script.catchMap);
        t.run(sequence, script.actions);
        // The second journal is used just for the same-frame kind, and just when the script has
        // one.
        const Journal& expected =
            t.GetParam() == Kind::SameFrame && script.expectedSameFrame ? *script.expectedSameFrame : script.expected;
        EXPECT_EQ(t.take(), expected);
        // Otherwise an action could find a step of an earlier script by name and hide that the
        // current one never started it.
        t.context->live.clear();
    }
}

}  // namespace

// In {"A&a", "B>a", "N"} A starts and lets the list go on, B starts, and N has to wait for both
// the end of B and the end of tag a, in either order. Background steps still running when a
// sequence ends are killed first, so "~A" stands before "=done" or "=error".
TEST_P(Sequences, ScriptsThatBothKindsRunAlike) {
    // Builds a new map for each script, so that no two scripts share a table. In these maps "E"
    // and "F" are event ids, although "F" is also the name of the failing step.
    auto onE = [] { return catches({{"E", "H"}}); };
    runScripts(
        *this,
        {
            {"an empty list completes at once", steps({}), nullptr, {}, {"=done"}},
            {"steps that end at once", steps({"N", "M", "P"}), nullptr, {}, {"N", "M", "P", "=done"}},
            {"a waiting step ends before the background one",
             steps({"A&a", "B>a", "N"}),
             nullptr,
             {"end B", "end A"},
             {"A", "B", "|end B", "|end A", "N", "=done"}},
            {"the background step ends first",
             steps({"A&a", "B>a", "N"}),
             nullptr,
             {"end A", "end B"},
             {"A", "B", "|end A", "|end B", "N", "=done"}},
            {"a background step waiting for its own tag",
             steps({"A&a>a", "N"}),
             nullptr,
             {"end A"},
             {"A", "|end A", "N", "=done"}},
            {"a background step in last place is killed at the end",
             steps({"N", "A&a"}),
             nullptr,
             {},
             {"N", "A", "~A", "=done"}},
            {"two background steps of one tag: the first end counts",
             steps({"A&t", "B&t", "N>t", "M"}),
             nullptr,
             {"end B"},
             {"A", "B", "N", "|end B", "M", "~A", "=done"}},
            {"a tag nobody carries waits for a catch",
             steps({"N>zz", "M"}),
             onE(),
             {"post E"},
             {"N", "|post E", "H", "=done"}},
            {"only the value true runs a step in the background",
             steps(
                 {Table::record({{"name", "A"}, {"params", Table::record({{"runInBG", "true"}, {"tag", "a"}})}}), "N"}),
             nullptr,
             {"end A"},
             {"A", "|end A", "N", "=done"}},
            {"a catch kills the background and the foreground step",
             steps({"A&a", "B", "N"}),
             onE(),
             {"post E"},
             {"A", "B", "|post E", "~A", "~B", "H", "=done"}},
            {"a catch after completion does nothing", steps({"N"}), onE(), {"post E"}, {"N", "=done", "|post E"}},
            {"a try step's catch runs its handler, then the list goes on",
             steps({tryStep({"A"}, catches({{"F", "H"}})), "N"}),
             nullptr,
             {"post F"},
             {"A", "|post F", "~A", "H", "N", "=done"}},
            {"the outer catch of one id wins over the nested one",
             steps({tryStep({"A"}, catches({{"E", "G"}})), "N"}),
             onE(),
             {"post E"},
             {"A", "|post E", "~A", "H", "=done"}},
            {"a try step without a catch", steps({tryStep({"N", "M"}), "P"}), nullptr, {}, {"N", "M", "P", "=done"}},
            {"a failing nested step fails the outer sequence",
             steps({tryStep({"F"}), "N"}),
             nullptr,
             {},
             {"F", "=error"}},
            {"a failing foreground step stops the background and the catch",
             steps({"A&a", "F", "N"}),
             onE(),
             {"post E"},
             {"A", "F", "~A", "=error", "|post E"}},
            {"a failing handler fails the sequence",
             steps({"A"}),
             catches({{"E", "F"}}),
             {"post E"},
             {"A", "|post E", "~A", "F", "=error"}},
            {"an unknown step name fails the sequence", steps({"N", "nope", "M"}), nullptr, {}, {"N", "=error"}},
            {"an unknown handler name fails the sequence",
             steps({"A&a", "B"}),
             catches({{"E", "nope"}}),
             {"post E"},
             {"A", "B", "|post E", "~A", "~B", "=error"}},
        });
}

// Both scripts fail the background step A, once after and once before the foreground step ends. In
// the second, "end B" still finds its step in the same-frame kind, because a killed step stays in
// `live`; ending it there has no effect.
TEST_P(Sequences, ScriptsWhereTheKindsDiffer) {
    runScripts(*this, {
                          // The event-driven kind counts a failed background step as ended; the same-frame kind fails
                          // at once, and the foreground step it kills can no longer move it on.
                          {"a failing background step",
                           steps({"A&a", "B>a", "N"}),
                           nullptr,
                           {"end B", "fail A"},
                           {"A", "B", "|end B", "|fail A", "N", "=done"},
                           Journal{"A", "B", "|end B", "|fail A", "=error"}},
                          {"a failing background step while the foreground one runs",
                           steps({"A&a", "B", "N"}),
                           nullptr,
                           {"fail A", "end B"},
                           {"A", "B", "|fail A", "|end B", "N", "=done"},
                           Journal{"A", "B", "|fail A", "~B", "=error", "|end B"}},
                      });
}

TEST_P(Sequences, UnknownNamesAlert) {
    // This sequence fails on its step, and no alert comes for "gone": a handler's name is looked
    // up when its event arrives, not when the sequence is made.
    auto sequence = make(steps({"nope"}), catches({{"E", "gone"}}));
    run(sequence, {});
    auto second = make(steps({"A"}), catches({{"E", "gone"}}));
    // The first sequence has ended and no longer catches "E", so this post gives one alert for
    // "gone" and not two.
    run(second, {"post E"});
    EXPECT_EQ(alerts(), (testutil::Alerts{{"ERROR", "No command named nope", "OK", "true"},
                                          {"ERROR", "No command named gone", "OK", "true"}}));
}

TEST_P(Sequences, StepParamsReachTheCommandAndLeaveTheConfigurationAlone) {
    auto configured = Table::record({{"x", 1}, {"y", 2}});
    addStep("K", "hold", configured);
    // The key y is in both tables, and the step's 20 must win over the configured 2. The held step
    // A keeps the sequence from ending, which would kill K.
    auto stepParams = Table::record({{"runInBG", true}, {"tag", "k"}, {"y", 20}});
    run(make(steps({Table::record({{"name", "K"}, {"params", stepParams}}), "A"})), {});
    auto got = step("K")->params;
    EXPECT_EQ(got->get("y"), Value(20));
    EXPECT_EQ(got->get("runInBG"), Value(true));
    EXPECT_EQ(got->get("tag"), Value("k"));
    EXPECT_EQ(got->get("context"), Value(context));
    // The event-driven kind writes the step's keys over a copy of the configured ones; the same-frame kind
    // gives the step's keys alone.
    EXPECT_EQ(got->get("x"), GetParam() == Kind::EventDriven ? Value(1) : Value());
    // Neither source table may be written to: the configured one keeps y = 2 and gets no tag, and
    // the step's own keeps its 3 keys, without the context that the command received.
    EXPECT_EQ(configured->get("y"), Value(2));
    EXPECT_FALSE(configured->has("tag"));
    EXPECT_EQ(stepParams->count(), 3u);
}

TEST_P(Sequences, AStepWithoutParamsGetsTheConfiguredOnes) {
    auto configured = Table::record({{"x", 1}});
    addStep("K", "now", configured);
    run(make(steps({"K"})), {});
    // With no step params there is nothing to merge, so the step gets the configured table itself.
    EXPECT_EQ(step("K")->params, configured);
}

TEST_P(Sequences, EveryStepRunsWithTheStartingEvent) {
    auto start = Event::make("START");
    // A runs inside a nested sequence, so the starting event has to be handed down through the try
    // step as well.
    auto sequence = make(steps({"N", tryStep({"A"})}));
    sequence->execute(start);
    settle();
    EXPECT_EQ(step("N")->event, start);
    EXPECT_EQ(step("A")->event, start);
}

// Runs its configured `during` inside its execute, then keeps the event it was given in `seen`.
struct MeddlingStep : Command {
    std::string_view className() const override { return "MeddlingStep"; }
    void init(const TableRef& p) override {
        Command::init(p);
        during = p->get("during").asFunction();
        seen = p->get("seen").asTable();
    }
    void execute(const TableRef& e) override {
        (*during)({});
        // `e` is a reference and is read after `during` may have ended the sequence. If the
        // sequence let go of the event it passed while the step was still executing, nil or worse
        // would be read here.
        seen->set("event", e ? Value(e) : Value());
    }
    runtime::FunctionRef during;
    TableRef seen;
};

TEST_P(Sequences, AStepThatEndsTheSequenceInsideItsExecuteKeepsItsEvent) {
    std::shared_ptr<SequenceCmd> sequence;
    std::string how;
    // Captures the locals by reference, so one configured step serves all three endings: each
    // round sets `how` and `sequence` before the step runs.
    auto during = runtime::Function::closure([&](runtime::Args) {
        if (how == "kill") sequence->kill();
        if (how == "complete") sequence->complete();
        // Pushed, not posted, since the catch has to strike while the step is still inside its
        // execute and not on a later pass.
        if (how == "catch") context->eventManager->pushEvent(Event::make("E"));
        return Value();
    });
    auto seen = Table::make();
    // Puts the class where the factory looks for the module named in the entry's "class" key.
    state.preload("test/MeddlingStep", [](runtime::ScriptState&, const std::string&) {
        return Value(runtime::Class::of<MeddlingStep>("MeddlingStep"));
    });
    auto entry = Table::record({{"name", "X"},
                                {"class", "test/MeddlingStep"},
                                {"params", Table::record({{"during", Value(during)}, {"seen", Value(seen)}})}});
    context->factory->addDynamicCommandsFromTable(Value(Table::array({Value(entry)})), true);
    for (const char* ending : {"kill", "complete", "catch"}) {
        SCOPED_TRACE(ending);
        how = ending;
        // Cleared so that a value left by the round before cannot pass for this one's.
        seen->set("event", Value());
        auto start = Event::make("START");
        sequence = make(steps({"X"}), catches({{"E", "H"}}));
        sequence->execute(start);
        EXPECT_EQ(seen->get("event"), Value(start));
        settle();
    }
    sequence = nullptr;
}

// The handler C is in "hold" mode and would run under either kind. What differs is its event: the
// caught one in the event-driven kind, the one that started the sequence in the same-frame kind.
TEST_P(Sequences, ACatchHandlerRunsWithTheCatchEventOnlyInTheEventDrivenKind) {
    auto start = Event::make("START");
    auto sequence = make(steps({"A"}), catches({{"E", "C"}}));
    sequence->execute(start);
    settle();
    auto caught = Event::make("E");
    context->eventManager->postEvent(caught);
    settle();
    EXPECT_EQ(step("C")->event, GetParam() == Kind::EventDriven ? caught : start);
}

TEST_P(Sequences, KillStopsEverythingSilently) {
    auto sequence = make(steps({"A&a", "B", "N"}), catches({{"E", "H"}}));
    // Leaves A running in the background and B in the foreground, with N not yet started, so that
    // the kill has to reach both places.
    run(sequence, {});
    auto a = step("A");
    auto b = step("B");
    sequence->kill();
    settle();
    // Both steps are killed, and neither an end of the sequence nor N shows up.
    EXPECT_EQ(take(), (Journal{"A", "B", "~A", "~B"}));
    // The sequence has to take its direct listeners off the killed steps, or their late ends below
    // would still reach it.
    EXPECT_FALSE(a->completeListener || a->errorListener || b->completeListener || b->errorListener);
    // Killed steps that end after all, and a catch event, reach nothing.
    a->complete();
    b->complete();
    post("E");
    settle();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(sequence->running());
    // Listeners for the catch event and for both end events must be gone, since each would keep
    // the sequence referenced.
    for (const char* id : {"E", Command::COMMAND_COMPLETE, Command::COMMAND_ERROR})
        for (const auto& listener : context->eventManager->listenersOf(id))
            EXPECT_NE(listener.selfReference, Value(sequence)) << id;
}

TEST_P(Sequences, DestroyingTheContextKillsItsSequencesSoThatNoneHoldsIt) {
    auto start = Event::make("START");
    start->set("context", Value(context));  // as an actor's post carries it
    auto sequence = make(steps({"A", "N"}));
    sequence->execute(start);
    // The test gives up its own reference, so from here on the event, and through it the context,
    // can be kept alive only from elsewhere, such as by the sequence.
    start = nullptr;
    auto a = step("A");
    context->destroy();
    // No "=done" or "=error" appears: destroying the context stops the sequence in the way `kill`
    // does.
    EXPECT_EQ(take(), (Journal{"A", "~A"}));
    EXPECT_FALSE(sequence->running());
    a->complete();  // a killed step that ends after all reaches nothing
    context->update(0, 0, 0);
    EXPECT_TRUE(take().empty());

    // The remaining strong references are dropped one by one. If the sequence or a step still
    // formed a cycle with the context through its params or event, the weak pointer would not
    // expire. The fixture's destructor accepts the null context.
    std::weak_ptr<cmdtest::TestContext> weak = context;
    a = nullptr;
    sequence = nullptr;
    made.clear();
    context->live.clear();
    context = nullptr;
    EXPECT_TRUE(weak.expired());
}

TEST_P(Sequences, AnUntaggedBackgroundStepRunsUntrackedWithAWarning) {
    auto sequence = make(steps({"A&", "B"}));
    // "A&" sets the background flag without a tag. No later step can wait for A, so the end of B
    // completes the sequence although A is still running, and A is killed on the way.
    run(sequence, {"end B"});
    EXPECT_EQ(take(), (Journal{"A", "B", "|end B", "~A", "=done"}));
    // The warning must name the class that is really running and end in the identity of the step
    // concerned.
    EXPECT_EQ(printedWith("[WARN] " + std::string(GetParam() == Kind::EventDriven ? "SequenceCmd" : "ImmSequenceCmd") +
                          ":executeCommand - background step without tag runs untracked\t" + step("A")->identityText()),
              1u);
}

// Without `loop` an empty list completes at once. With it there would be no step to ever wait for,
// so the sequence reports an error and does not go round.
TEST_P(Sequences, ALoopingSequenceWithAnEmptyListFails) {
    auto sequence = make(steps({}));
    sequence->loop = true;
    run(sequence, {});
    EXPECT_EQ(take(), (Journal{"=error"}));
}

TEST_P(Sequences, ALoopWhoseRoundEndsAtOnceGoesOnNextFrame) {
    // All background in the event-driven kind, steps that end at once in the same-frame kind: either round
    // ends inside the advance that began it.
    auto sequence = make(GetParam() == Kind::EventDriven ? steps({"N&n", "M&m"}) : steps({"N", "M"}));
    sequence->loop = true;
    // Calls execute directly because `run` would settle afterwards, and that may play several
    // frames in one go.
    sequence->execute(Event::make("START"));
    EXPECT_EQ(take(), (Journal{"N", "M"}));
    context->update(0, 0, 0);
    EXPECT_EQ(take(), (Journal{"N", "M"}));
    context->update(0, 0, 0);
    EXPECT_EQ(take(), (Journal{"N", "M"}));
    const char* line = GetParam() == Kind::EventDriven ? "\tSequenceCmd:executeNext\tLooping"
                                                       : "\tImmSequenceCmd:executeNext\tLooping";
    // One line per finished round: the first inside execute, then one for each of the two updates.
    EXPECT_EQ(printedEnding(line), 3u);
    // The next round is already due at this point; the two frames that follow show that the kill
    // cancels it.
    sequence->kill();
    context->update(0, 0, 0);
    context->update(0, 0, 0);
    EXPECT_TRUE(take().empty());
}

// Each "end A" finishes a round, and N and A of the next one start before the next action is
// played. The loop has no end of its own, so no "=done" appears and the fixture's destructor kills
// the sequence.
TEST_P(Sequences, ALoopWithAPendingStepStartsTheNextRoundAtOnce) {
    auto sequence = make(steps({"N", "A"}));
    sequence->loop = true;
    run(sequence, {"end A", "end A"});
    EXPECT_EQ(take(), (Journal{"N", "A", "|end A", "N", "A", "|end A", "N", "A"}));
}

// Names the two instances, so that a failing test shows which kind it ran with.
INSTANTIATE_TEST_SUITE_P(Kinds, Sequences, ::testing::Values(Kind::EventDriven, Kind::SameFrame), [](const auto& info) {
    return info.param == Kind::EventDriven ? "EventDriven" : "SameFrame";
});

namespace {

struct Timing : ::testing::Test, cmdtest::CommandFixture {};

}  // namespace

TEST_F(Timing, TheEventDrivenKindMovesOnePassPerStep) {
    auto params = Table::record({{"context", Value(context)}, {"commands", steps({"N", "M", "P"})}});
    auto sequence = runtime::make<SequenceCmd>(params);
    journalEnd(sequence);
    int pass = 0;
    // Starts the sequence from a listener, so that the start itself falls into a counted pass.
    auto go = runtime::Function::closure([&](runtime::Args args) {
        sequence->execute(args[0].asTable());
        return Value();
    });
    context->eventManager->addListener("GO", orvo::Listener{{}, go, {}, false});
    post("GO");
    std::vector<Journal> byPass;
    for (pass = 1; pass <= 5; ++pass) {
        context->update(0, 0, 0);
        byPass.push_back(take());
    }
    // Pass 1 delivers GO and starts N. N's end event waits for pass 2, which starts M, and pass 3
    // starts P in the same way. Pass 4 hears the end of P and posts the sequence's own end, which
    // the journal's listener hears in pass 5.
    EXPECT_EQ(byPass, (std::vector<Journal>{{"N"}, {"M"}, {"P"}, {}, {"=done"}}));
    // The closure refers to locals of this test, while the context lives on until the fixture is
    // torn down.
    context->eventManager->removeListener("GO", orvo::Listener{{}, go, {}, false});
}

TEST_F(Timing, TheSameFrameKindCompletesBeforeExecuteReturns) {
    auto params = Table::record({{"context", Value(context)}, {"commands", steps({"N", "M", "P"})}});
    auto sequence = runtime::make<ImmSequenceCmd>(params);
    bool done = false;
    // A direct listener is needed to see this: an end event would be heard on the next pass at the
    // earliest. The empty queue below confirms that no event took part.
    sequence->completeListener = Command::EndListener{{}, runtime::Function::closure([&](runtime::Args) {
                                                          done = true;
                                                          return Value();
                                                      })};
    sequence->execute(Event::make("START"));
    EXPECT_TRUE(done);
    EXPECT_EQ(take(), (Journal{"N", "M", "P"}));
    EXPECT_EQ(context->eventManager->queuedEvents(), 0u);
}

namespace {

// A configured sequence from the framework's catalog, mapped to an event, with nobody holding it.
struct ConfiguredSequence : ::testing::Test, cmdtest::CommandFixture {
    ConfiguredSequence() {
        auto catalog = std::make_shared<runtime::ModuleCatalog>();
        orvo::registerFramework(*catalog);
        state.mount("/fw/", catalog);
        // The "?" stands for the module name, as in a Lua search path, so a class such as
        // "libs/mvc/control/command/SequenceCmd" is found in the catalog mounted under "/fw/".
        state.setSearchPath("/fw/?.lua");
    }
};

}  // namespace

TEST_F(ConfiguredSequence, RunsFromTheControllerAndLivesThroughItsListeners) {
    for (const char* cls : {"SequenceCmd", "ImmSequenceCmd"}) {
        SCOPED_TRACE(cls);
        auto params = Table::record({{"commands", steps({"A", "N"})}});
        auto entry = Table::record(
            {{"name", "seq"}, {"class", std::string("libs/mvc/control/command/") + cls}, {"params", params}});
        context->factory->addDynamicCommandsFromTable(Value(Table::array({Value(entry)})), true);
        context->controller->mapCommand("RUN", "seq");
        // The controller makes the sequence from its configured entry, and the test keeps no
        // pointer to it. It has to survive the wait for A by being referenced from the listeners
        // it registered; if it did not, N would not start below.
        post("RUN");
        settle();
        EXPECT_EQ(take(), (Journal{"A"}));
        step("A")->complete();
        settle();
        EXPECT_EQ(take(), (Journal{"N"}));
        // Both rounds use the same event and name, so the mapping is removed before the next class
        // gets its turn; otherwise RUN would be mapped twice.
        context->controller->unmapCommand("RUN", "seq");
        context->live.clear();
    }
    // An entry whose class could not be found, or a step that could not be made, would have left
    // an alert.
    EXPECT_TRUE(alerts().empty());
}
