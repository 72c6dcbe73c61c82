/*
 * Exercises a command that wraps another one and decides from two lists of event conditions
 * whether it has completed or failed. `make` builds a wrapper and has its end written to the
 * shared journal; `run` executes it and plays actions on the wrapped step or the event queue,
 * settling the frames after each. The journal then shows in one sequence when the step started,
 * what was done and where the wrapper ended.
 */
#include "libs/mvc/control/command/CompleteConditionCmd.h"

#include <gtest/gtest.h>

#include "libs/mvc/control/command/CommandFixture.h"

using cmdtest::Journal;
using orvo::CompleteConditionCmd;
using orvo::Event;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// A list of conditions on event ids from any dispatcher.
Value on(std::initializer_list<const char*> ids) {
    // An empty id list still gives a table, which the wrapper treats differently from a list that
    // is absent.
    auto t = Table::make();
    for (const char* id : ids) t->append(Table::record({{"eventId", id}}));
    return t;
}

// Nil, for a list that is not configured. With both lists absent the wrapper follows its command;
// with both empty it completes at once.
const Value kAbsent;

struct Conditions : ::testing::Test, cmdtest::CommandFixture {
    std::vector<std::shared_ptr<CompleteConditionCmd>> made;
    // This destructor runs before the one of `CommandFixture`, so the wrappers are killed while
    // the context still exists.
    ~Conditions() override {
        for (auto& c : made) c->kill();
    }

    // The default "A" is a step in "hold" mode, so it ends when an action says so and not by
    // itself.
    std::shared_ptr<CompleteConditionCmd> make(const Value& complete, const Value& error, const char* wrapped = "A") {
        auto params = Table::record({{"context", Value(context)},
                                     {"command", Table::record({{"name", wrapped}})},
                                     {"complete", complete},
                                     {"error", error}});
        auto c = runtime::make<CompleteConditionCmd>(params);
        made.push_back(c);
        journalEnd(c);
        return c;
    }
    // As in the sequence scripts: "end A", "fail A" or "post X", each journalled with "|" first.
    Journal run(const std::shared_ptr<CompleteConditionCmd>& c, const std::vector<std::string>& actions) {
        c->execute(Event::make("GO"));
        // Settling before the first action lets an end that needs no action show up ahead of the
        // first "|" mark, as in {"A", "=done", "|end A"}.
        settle();
        for (const auto& action : actions) {
            context->journal.push_back("|" + action);
            // Takes what follows the first space: "post X" gives "X".
            std::string arg = action.substr(action.find(' ') + 1);
            if (action.rfind("post", 0) == 0) post(arg.c_str());
            // `step` gives null for a name that has not started, so an action may end or fail only
            // a step that ran.
            if (action.rfind("end", 0) == 0) step(arg)->complete();
            if (action.rfind("fail", 0) == 0) step(arg)->error();
            // Settling after each action keeps its effects between its own "|" mark and the next
            // one.
            settle();
        }
        return take();
    }
};

}  // namespace

TEST_F(Conditions, ShapesOfTheConditionLists) {
    struct Row {
        const char* title;
        Value complete;
        Value error;
        std::vector<std::string> actions;
        Journal expected;
    };
    // Nil stands for the default and {} for an empty list. With complete {X} and error nil, "end
    // A" leaves no trace and "post X" gives "=done", while "fail A" would still give "=error".
    std::vector<Row> rows = {
        {"no lists: completes with the command", kAbsent, kAbsent, {"end A"}, {"A", "|end A", "=done"}},
        {"no lists: fails with the command", kAbsent, kAbsent, {"fail A"}, {"A", "|fail A", "=error"}},
        {"a complete list replaces the command's completion",
         on({"X"}),
         kAbsent,
         {"end A", "post X"},
         {"A", "|end A", "|post X", "=done"}},
        {"a complete list keeps the default failure", on({"X"}), kAbsent, {"fail A"}, {"A", "|fail A", "=error"}},
        {"both lists empty: completes at once, the command runs on",
         on({}),
         on({}),
         {"end A"},
         {"A", "=done", "|end A"}},
        {"an empty complete list with the default failure completes with the command",
         on({}),
         kAbsent,
         {"end A"},
         {"A", "|end A", "=done"}},
        {"an empty complete list and an error list: the command's completion",
         on({}),
         on({"Y"}),
         {"end A"},
         {"A", "|end A", "=done"}},
        {"an empty complete list and an error list: the error",
         on({}),
         on({"Y"}),
         {"post Y"},
         {"A", "|post Y", "=error"}},
        {"an id in both lists completes", on({"X"}), on({"X"}), {"post X"}, {"A", "|post X", "=done"}},
        {"the first condition ends it for good",
         on({"X"}),
         on({"Y"}),
         {"post Y", "post X", "end A"},
         {"A", "|post Y", "=error", "|post X", "|end A"}},
    };
    // Each row brings its wrapper to an end. One left waiting would stay alive in `made` and could
    // write into the journal of a later row that posts the same id.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(run(make(row.complete, row.error), row.actions), row.expected);
        context->live.clear();
    }
}

TEST_F(Conditions, ADispatcherLimitsACondition) {
    Value d(Table::make());
    auto list = Table::array({Value(Table::record({{"eventId", "X"}, {"dispatcher", d}}))});
    auto c = make(list, on({}));
    run(c, {});
    post("X");
    // Another empty table is still another dispatcher, so this post must not match `d`.
    post("X", Value(Table::make()));
    settle();
    EXPECT_EQ(take(), (Journal{}));
    post("X", d);
    settle();
    EXPECT_EQ(take(), (Journal{"=done"}));
    // Completing through a condition leaves the wrapped command running.
    EXPECT_FALSE(step("A")->killed);
}

// The fixture configures no "nope", so nothing starts: the journal holds the error end alone, and
// the alert names the command.
TEST_F(Conditions, AWrappedCommandThatCannotBeMadeAlertsAndFails) {
    EXPECT_EQ(run(make(kAbsent, kAbsent, "nope"), {}), (Journal{"=error"}));
    EXPECT_EQ(alerts(), (testutil::Alerts{{"ERROR", "No command named nope", "OK", "true"}}));
}

TEST_F(Conditions, AKilledWrapperStopsItsCommandAndNeverAnnounces) {
    auto c = make(on({"X"}), kAbsent);
    run(c, {});
    c->kill();
    post("X");
    // The killed step is still in `live`, so the test can end it late and check that its error no
    // longer reaches the wrapper.
    step("A")->error();
    settle();
    EXPECT_EQ(take(), (Journal{"~A"}));
    // No listener may be left with the wrapper as self reference, neither for its condition nor
    // for the two end events.
    for (const char* id : {"X", orvo::Command::COMMAND_COMPLETE, orvo::Command::COMMAND_ERROR})
        for (const auto& listener : context->eventManager->listenersOf(id)) EXPECT_NE(listener.selfReference, Value(c));
}

TEST_F(Conditions, LogsWhatItListensTo) {
    auto c = make(on({}), on({"Y"}));
    // Cleared after `make`, so the lines counted below come from the run.
    host.clearPrinted();
    run(c, {"post Y"});
    // The first text is also the beginning of the second and third lines; matching line ends keeps
    // its count at 1.
    for (const char* line :
         {"\tCompleteConditionCmd:execute", "\tCompleteConditionCmd:execute\terror on\tY",
          "\tCompleteConditionCmd:execute\tAdding default complete listener", "\tCompleteConditionCmd:error\tnil"})
        EXPECT_EQ(printedEnding(line), 1u) << line;
}
