/*
 * Pins down how a bare command tells others that it has ended: by a queued complete or error
 * event, or by a direct listener that takes the place of that event. The fixture holds one command
 * in one context and collects what arrives in two lists, `heard` for events and `direct` for
 * listener calls. Queued events come through when `context->update` runs a pass, so the tests look
 * at `heard` before and after that call, while `direct` must have grown as soon as the ending call
 * returns.
 */
#include "libs/mvc/control/command/Command.h"

#include <gtest/gtest.h>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "util/UtilFixture.h"

using orvo::Command;
using orvo::Event;
using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

struct TestContext : orvo::Context {
    std::string_view className() const override { return "TestContext"; }
    void init(const runtime::TableRef& params) override {
        feature = "test";
        Context::init(params);
    }
};

struct Commands : ::testing::Test, testutil::UtilState {
    // Has to stay declared before `command`: members are initialised in declaration order, and the
    // command's params take this context.
    std::shared_ptr<TestContext> context = runtime::make<TestContext>(Table::make());
    std::shared_ptr<Command> command = runtime::make<Command>(Table::record({{"context", Value(context)}}));
    std::vector<runtime::TableRef> heard;
    std::vector<runtime::Values> direct;

    Commands() {
        // Making the context and the command may already have printed something; the tests compare
        // exact counts of printed lines, so they start from none.
        host.clearPrinted();
        host.journal().clear();
    }
    ~Commands() override { context->destroy(); }

    // Listens to both end events of the command, filtered on it as dispatcher.
    void listenToEnds(const std::shared_ptr<Command>& target) {
        auto fn = Function::closure([this](runtime::Args args) {
            // The event is the last argument, whether or not something is passed in front of it.
            heard.push_back(args.back().asTable());
            return Value();
        });
        // One closure serves both ids, so `heard` keeps the order of arrival across completions
        // and errors.
        for (const char* id : {Command::COMMAND_COMPLETE, Command::COMMAND_ERROR})
            context->eventManager->addListener(id, orvo::Listener{{}, fn, Value(target), false});
    }
    Command::EndListener directListener(Value selfReference) {
        return {std::move(selfReference), Function::closure([this](runtime::Args args) {
                    // Each call adds one entry with a copy of its arguments, so the size of
                    // `direct` is the number of calls.
                    direct.emplace_back(args.begin(), args.end());
                    return Value();
                })};
    }
    std::vector<std::string> heardIds() const {
        std::vector<std::string> ids;
        for (const auto& e : heard) ids.push_back(runtime::toText(Event::eventId(e)));
        return ids;
    }
};

}  // namespace

// Three announcements are queued (the base execute, `error`, `complete`) and kill adds none, so
// the pass delivers exactly three, in the order of the calls. An end is not latched: an error
// after a completion is still announced.
TEST_F(Commands, EndsArePostedForTheNextPass) {
    listenToEnds(command);
    command->execute(Event::make("START"));  // the base completes at once
    command->error();
    command->complete();  // each call announces again
    command->kill();      // announces nothing
    EXPECT_TRUE(heard.empty());

    context->update(0, 0, 0);
    EXPECT_EQ(heardIds(),
              (std::vector<std::string>{"COMMAND_COMPLETE_EVENT", "COMMAND_ERROR_EVENT", "COMMAND_COMPLETE_EVENT"}));
    for (const auto& event : heard) {
        EXPECT_EQ(Event::dispatcher(event), Value(command));
        EXPECT_EQ(event->get("context"), Value(context));
        EXPECT_EQ(Event::payload(event).asTable()->get("command"), Value(command));
    }
}

// With both listeners set, the event listeners from `listenToEnds` must stay without a call even
// after a pass, and the queue must be empty.
TEST_F(Commands, ADirectListenerIsCalledAtOnceInPlaceOfTheEvent) {
    auto owner = Table::make();
    listenToEnds(command);
    command->completeListener = directListener(Value(owner));
    // An empty self reference is not left out of the call: it arrives as nil, so the table with
    // the dispatcher stays the second argument.
    command->errorListener = directListener(Value());

    command->complete();
    ASSERT_EQ(direct.size(), 1u);
    command->error();
    ASSERT_EQ(direct.size(), 2u);
    // Always two arguments: the self reference (nil when absent), then {dispatcher}.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(direct[i].size(), 2u);
        EXPECT_EQ(direct[i][1].asTable()->get("dispatcher"), Value(command));
    }
    EXPECT_EQ(direct[0][0], Value(owner));
    EXPECT_TRUE(direct[1][0].isNil());

    context->update(0, 0, 0);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(context->eventManager->queuedEvents(), 0u);
}

// A complete listener does not swallow an error: with `errorListener` unset, the error falls back
// to the event.
TEST_F(Commands, EachEndHasItsOwnListener) {
    listenToEnds(command);
    command->completeListener = directListener(Value());
    command->error();
    EXPECT_TRUE(direct.empty());
    context->update(0, 0, 0);
    EXPECT_EQ(heardIds(), (std::vector<std::string>{"COMMAND_ERROR_EVENT"}));
}

TEST_F(Commands, AListenerClearedByItsOwnCallbackIsSafe) {
    command->completeListener = Command::EndListener{Value(), Function::closure([this](runtime::Args) {
                                                         // Resets the field that holds the very closure being
                                                         // run, so `complete` has to keep the listener alive
                                                         // for the length of the call.
                                                         command->completeListener.reset();
                                                         return Value();
                                                     })};
    command->complete();
    EXPECT_FALSE(command->completeListener);
}

TEST_F(Commands, WithoutAContextOnlyADirectListenerHearsTheEnd) {
    // Without a context there is no event manager to post to: the completion becomes one printed
    // line, while the direct listener is still called.
    auto lost = runtime::make<Command>(Table::make());
    EXPECT_EQ(alerts(), (testutil::Alerts{{"ALERT", "Actor:init - bad context", "OK", "true"}}));
    host.clearPrinted();
    lost->complete();
    ASSERT_EQ(host.printed().size(), 1u);
    EXPECT_NE(host.printed()[0].find("Actor:postEvent - bad context"), std::string::npos);

    lost->errorListener = directListener(Value());
    lost->error();
    EXPECT_EQ(direct.size(), 1u);
}

TEST_F(Commands, ADirectListenerWithoutCallbackIsReportedAndPostsNothing) {
    // A listener that is set but has no callback still counts as set: the end is logged and no
    // event is posted as a fallback.
    command->completeListener = Command::EndListener{Value(Table::make()), nullptr};
    command->complete();
    ASSERT_EQ(host.printed().size(), 1u);
    // `rfind(text, 0) == 0` asks whether the line starts with the text; whatever follows it is
    // left open.
    EXPECT_EQ(host.printed()[0].rfind("[ERROR] Command:complete - end listener without callback", 0), 0u);
    EXPECT_EQ(context->eventManager->queuedEvents(), 0u);
}
