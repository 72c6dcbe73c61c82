/*
 * Checks which command a SwitchCmd picks for a value in the context's model and how the switch
 * then ends. A test writes the model, builds a switch from a path of keys, a table of cases and an
 * optional default, executes it and compares the fixture's journal. There a letter stands for the
 * command that ran, =done or =error for the end of the switch, and ~ before a letter for a command
 * that was stopped.
 */
#include "libs/mvc/control/command/SwitchCmd.h"

#include <gtest/gtest.h>

#include "libs/mvc/control/command/CommandFixture.h"

using cmdtest::Journal;
using orvo::Event;
using orvo::SwitchCmd;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

Value caseOf(const char* name) { return Table::record({{"name", name}}); }

struct Switches : ::testing::Test, cmdtest::CommandFixture {
    std::vector<std::shared_ptr<SwitchCmd>> made;
    // This body runs before members and bases are destroyed, so a switch whose command is still
    // running ends while the fixture exists. One test has already killed its switch, so a second
    // kill must do no harm.
    ~Switches() override {
        for (auto& s : made) s->kill();
    }

    std::shared_ptr<SwitchCmd> make(std::initializer_list<Value> path, TableRef cases, Value fallback = {}) {
        auto params = Table::record(
            {{"context", Value(context)}, {"path", Table::array(path)}, {"commands", cases}, {"default", fallback}});
        auto s = runtime::make<SwitchCmd>(params);
        made.push_back(s);
        // Hooked up before the switch runs, because one without a matching case can end within its
        // first run.
        journalEnd(s);
        return s;
    }
    Journal run(const std::shared_ptr<SwitchCmd>& s) {
        s->execute(Event::make("GO"));
        settle();
        // Taking the entries also empties the journal, so a second run in the same test is
        // compared on its own.
        return take();
    }
};

}  // namespace

TEST_F(Switches, CaseKeys) {
    auto boolCases = [] { return Table::record({{"trueCmd", caseOf("N")}, {"falseCmd", caseOf("M")}}); };
    auto numberCase = [] {
        // The key is the number 1, set directly, where the record below has the text 1; the rows
        // need both to show that the two do not match each other.
        auto t = Table::make();
        t->set(1, caseOf("N"));
        return t;
    };
    auto stringOneCase = [] { return Table::record({{"1", caseOf("N")}}); };
    struct Row {
        const char* title;
        Value value;
        TableRef cases;
        Value fallback;
        Journal expected;
    };
    // Booleans are turned into the names trueCmd and falseCmd, and other values must equal a key
    // in type as well as content. The default is for a missing case only: in the last row x is
    // found but its command name is unknown, so P does not run.
    std::vector<Row> rows = {
        {"true selects trueCmd", true, boolCases(), {}, {"N", "=done"}},
        {"false selects falseCmd", false, boolCases(), {}, {"M", "=done"}},
        {"the text trueCmd selects it too", "trueCmd", boolCases(), {}, {"N", "=done"}},
        {"true with only a falseCmd case", true, Table::record({{"falseCmd", caseOf("M")}}), {}, {"=done"}},
        {"a number matches a number key", 1, numberCase(), {}, {"N", "=done"}},
        {"a number does not match its digits as text", 1, stringOneCase(), {}, {"=done"}},
        {"a text does not match the number", "1", numberCase(), caseOf("P"), {"P", "=done"}},
        {"a record matches no case", Table::record({{"trueCmd", 1}}), boolCases(), caseOf("P"), {"P", "=done"}},
        {"no case: the default", "other", boolCases(), caseOf("P"), {"P", "=done"}},
        {"an unknown case name completes at once", "x", Table::record({{"x", caseOf("nope")}}), caseOf("P"), {"=done"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        context->getModel()->set("v", row.value);
        EXPECT_EQ(run(make({"v"}, row.cases, row.fallback)), row.expected);
    }
}

TEST_F(Switches, PathsFollowTheModel) {
    auto cases = Table::record({{"deep", caseOf("N")}});
    context->getModel()->set("a", Table::record({{"b", Table::record({{"c", "deep"}})}}));
    context->getModel()->set("n", 5);
    EXPECT_EQ(run(make({"a", "b", "c"}, cases)), (Journal{"N", "=done"}));
    // The walk finds nothing at missing and has to stop there without an error; having no value is
    // then treated like having no case.
    EXPECT_EQ(run(make({"a", "missing", "c"}, cases, caseOf("P"))), (Journal{"P", "=done"}));
    EXPECT_EQ(run(make({"a", "missing", "c"}, cases)), (Journal{"=done"}));
    EXPECT_EQ(run(make({"n", "c"}, cases, caseOf("P"))), (Journal{"P", "=done"}));  // a key applied to a number
    EXPECT_EQ(context->getModel()->get("a").asTable()->get("b").asTable()->get("c"), Value("deep"));
}

TEST_F(Switches, TheModelIsReadAtEachRun) {
    auto cases = [] { return Table::record({{"trueCmd", caseOf("N")}, {"falseCmd", caseOf("M")}}); };
    auto first = make({"flag"}, cases());
    auto second = make({"flag"}, cases());
    context->getModel()->set("flag", true);
    EXPECT_EQ(run(first), (Journal{"N", "=done"}));
    context->getModel()->set("flag", false);
    EXPECT_EQ(run(second), (Journal{"M", "=done"}));
}

TEST_F(Switches, EndsAsTheChosenCommandEndsOnePassLater) {
    context->getModel()->set("v", "x");
    auto s = make({"v"}, Table::record({{"x", caseOf("A")}}));
    EXPECT_EQ(run(s), (Journal{"A"}));
    step("A")->complete();
    context->update(0, 0, 0);
    EXPECT_TRUE(take().empty());  // the switch hears it in this pass and announces for the next
    context->update(0, 0, 0);
    EXPECT_EQ(take(), (Journal{"=done"}));

    auto failing = make({"v"}, Table::record({{"x", caseOf("F")}}));
    EXPECT_EQ(run(failing), (Journal{"F", "=error"}));
}

TEST_F(Switches, TheCaseParamsReplaceTheConfiguredOnes) {
    auto configured = Table::record({{"x", 1}});
    addStep("K", "now", configured);
    context->getModel()->set("v", "k");
    auto own = Table::record({{"y", 2}});
    // The case's params stand in for the whole configured table instead of being merged with it: y
    // arrives and x is gone.
    run(make({"v"}, Table::record({{"k", Table::record({{"name", "K"}, {"params", own}})}})));
    EXPECT_EQ(step("K")->params->get("y"), Value(2));
    EXPECT_FALSE(step("K")->params->has("x"));
    EXPECT_EQ(own->count(), 1u);  // the configuration is not written into
}

TEST_F(Switches, AKilledSwitchStopsItsCommandAndNeverAnnounces) {
    context->getModel()->set("v", "x");
    auto s = make({"v"}, Table::record({{"x", caseOf("A")}}));
    run(s);
    s->kill();
    step("A")->complete();  // a command that ends all the same
    settle();
    EXPECT_EQ(take(), (Journal{"~A"}));
    // A listener record that names the switch would still hold it, so the kill must have left none
    // under either id.
    for (const char* id : {orvo::Command::COMMAND_COMPLETE, orvo::Command::COMMAND_ERROR})
        for (const auto& listener : context->eventManager->listenersOf(id)) EXPECT_NE(listener.selfReference, Value(s));
}
