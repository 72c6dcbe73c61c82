#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "features/IntegrationTests/BaseIntegrationTest.h"
#include "features/IntegrationTests/IntegrationTestLauncher.h"
#include "features/IntegrationTests/ScenarioFixture.h"
#include "features/IntegrationTests/integrationTestsUtils.h"
#include "host/desktop/ScenarioThread.h"
#include "runtime/Class.h"
#include "runtime/ScriptError.h"

using runtime::Table;
using runtime::Value;
namespace it = orvo::integrationTests;

namespace {

// What the scenarios below did, for the tests to read.
struct Trace {
    std::vector<std::string> phases;
    // Weak, so the trace does not keep a scenario alive: expired() turning true shows that the
    // last owner has let go.
    std::weak_ptr<runtime::Object> instance;
};
Trace trace;

// Leaves setup() to the base class, whose version raises the undefined abstract method error. The
// run therefore ends before test() and "test" is not recorded.
struct OnlyTest : orvo::BaseIntegrationTest {
    void test() override { trace.phases.push_back("test"); }
};
// Gets through setup() and raises in test(). Its teardown() records itself so that a teardown run
// after the failure would show up in the phases.
struct FailingTest : orvo::BaseIntegrationTest {
    void setup() override {
        trace.phases.push_back("setup");
        trace.instance = shared_from_this();
    }
    // The message parts are joined differently by destination: the log line has a tab after
    // "boom", while the raised error reads "boom7".
    void test() override { it::ASSERT(false, {"boom", 7}); }
    void teardown() override { trace.phases.push_back("teardown"); }
};
// Needs a BET_CHANGED event whose n is 3 to get past test(). Without a "who" parameter the first
// phase is recorded as "setup:nil".
struct Passing : orvo::BaseIntegrationTest {
    void setup() override {
        trace.phases.push_back("setup:" + runtime::toText(runtime::field(addParams, "who")));
        trace.instance = shared_from_this();
    }
    void test() override {
        // With a third argument the retrieval also compares, so an n other than 3 raises here and
        // the "test:" phase is not recorded.
        Value got = it::PROTECTED_RETRIEVE(Value(it::waitForEventWrapper("BET_CHANGED")), "n", 3);
        trace.phases.push_back("test:" + runtime::toText(got));
    }
    void teardown() override { trace.phases.push_back("teardown"); }
};
// A valid object that does not derive from BaseIntegrationTest, for the inheritance check in
// moduleInit.
struct NotAScenario : runtime::Object {};

struct ScenarioRunnerTest : scenariotest::ScenarioFixture {
    void SetUp() override {
        // The trace is a global and outlives each fixture, so phases from an earlier test would
        // otherwise leak into this one.
        trace = {};
        catalog->addClass<OnlyTest>("tests/OnlyTest");
        catalog->addClass<FailingTest>("tests/FailingTest");
        catalog->addClass<Passing>("tests/Passing");
        catalog->addClass<NotAScenario>("tests/NotAScenario");
        // Loads without an error but yields nil, like a test file that forgets to return its
        // class.
        catalog->add("tests/ReturnsNothing", [](runtime::ScriptState&, const std::string&) { return Value(); });
        ScenarioFixture::SetUp();
    }
};

}  // namespace

TEST_F(ScenarioRunnerTest, APassingScenarioRunsItsPhasesWithItsParamsAndWaitsOnTheFramesForItsOccurrence) {
    bool sent = false;
    auto error = run(
        [&] {
            state->require("IntegrationTestLauncher");
            EXPECT_EQ(orvo::moduleInit(Table::record({{"testFileName", "Passing"},
                                                      {"utilsFileName", "integrationTestsUtils"},
                                                      {"addParams", Table::record({{"who", "ann"}})}})),
                      Value("success"));
        },
        4000,
        [&] {
            // The callback runs repeatedly, so the flag limits it to one dispatch. Holding the
            // event back until host time passes 1 makes the scenario really wait instead of
            // finding the event already recorded.
            if (!sent && host.time() > 1) {
                dispatch("BET_CHANGED", Table::record({{"n", 3}}));
                sent = true;
            }
        });
    EXPECT_FALSE(error) << *error;
    EXPECT_EQ(trace.phases, (std::vector<std::string>{"setup:ann", "test:3", "teardown"}));
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(ScenarioRunnerTest, TheFirstFailingPhaseEndsTheRunWithItsErrorLoggedAtEachLevel) {
    auto error = launch("OnlyTest");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("test setup() error. errorMsg: "), std::string::npos);
    EXPECT_NE(error->find("ERROR! Attempt to call an undefined abstract method: 'setup()'"), std::string::npos);
    EXPECT_TRUE(trace.phases.empty());

    harness = host.module<host::DesktopIntegrationTests>();
    // The OnlyTest launch above used the same host, so its error lines are subtracted instead of
    // assuming an empty log.
    size_t before = errorLines();
    error = launch("FailingTest");
    ASSERT_TRUE(error);
    EXPECT_EQ(trace.phases, std::vector<std::string>{"setup"});
    // The assertion's own line, the phase line and the run line.
    EXPECT_EQ(errorLines() - before, 3u);
    EXPECT_TRUE(logged("LOG ERROR ScenarioRunnerTest.lua:"));
    EXPECT_TRUE(logged("**ASSERTION FAILED** boom\t"));
    EXPECT_TRUE(logged("test test() error. errorMsg: \tScenarioRunnerTest.lua("));
    EXPECT_TRUE(logged("test run() error. errorMsg: \tBaseIntegrationTest.lua("));
    EXPECT_NE(error->find("): boom7"), std::string::npos) << *error;
}

// Both events are dispatched before the launch and stay recorded. The first satisfies the wait in
// test(), and the second is acted on only after teardown, which is why the last phase is still
// "teardown".
TEST_F(ScenarioRunnerTest, ARecordedFailTestEventFailsTheRunAfterItsPhasesHavePassed) {
    dispatch("BET_CHANGED", Table::record({{"n", 3}}));
    dispatch("FAIL_TEST_EVENT", Table::record({{"errorKey", "lostCoins"}}));
    auto error = launch("Passing");
    ASSERT_TRUE(error);
    EXPECT_EQ(trace.phases.back(), "teardown");
    EXPECT_NE(error->find("FAIL_TEST_EVENT occurred. errorKey=lostCoins"), std::string::npos) << *error;
}

TEST_F(ScenarioRunnerTest, BadParametersAndModulesEndModuleInitWithoutARun) {
    struct Case {
        runtime::TableRef params;
        std::string error;
    };
    // Leaving out the second argument passes a nil addParams, which is accepted: those cases get
    // as far as loading the module. The value 5 is neither nil nor a table and is refused earlier.
    auto params = [](Value test, Value add = {}) {
        return Table::record({{"testFileName", test}, {"utilsFileName", "integrationTestsUtils"}, {"addParams", add}});
    };
    const Case cases[] = {
        {nullptr, "1"},
        {params("Passing", 5), "1"},
        {params("NoSuchScenario"), "module 'NoSuchScenario' not found"},
        {params("ReturnsNothing"), "Did you forget to return the class at the end of your test file?"},
        {params("NotAScenario"), "Did you forget to inherit from BaseIntegrationTest in you test file ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto error = run([&] {
            state->require("IntegrationTestLauncher");
            orvo::moduleInit(c.params);
        });
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
    EXPECT_TRUE(host.hasPrinted("Error. addParams are not of type table."));
    // Checked after the loop, so it covers all the cases together: none of them reached a setup().
    EXPECT_TRUE(trace.phases.empty());
}

TEST_F(ScenarioRunnerTest, LogLinesAssertionsAndRetrievalsFollowTheHarnessRules) {
    auto error = run([&] {
        state->require("integrationTestsUtils");
        // Output stops at the first nil: "a" is logged and "b" is not, as the checks after the run
        // confirm.
        it::LOG_INFO({"a", Value(), "b"});
        // Only false fails an assertion. Nil and 0 both pass, otherwise the run would end here and
        // the later log lines would be absent.
        it::ASSERT(Value());
        it::ASSERT(Value(0));
        EXPECT_EQ(it::getFileNameFromPath("scenarios/deep/MyScenario"), "MyScenario");
        EXPECT_EQ(it::addExtentionToFileName("MyScenario"), "MyScenario.lua");
        // Besides a path, the function accepts the text of a first-line comment and picks the file
        // name out of it.
        EXPECT_EQ(it::getFileNameFromPath("-- integrationTestsUtils first line"), "integrationTestsUtils");
        EXPECT_THROW(it::addExtentionToFileName("a.lua.lua"), runtime::ScriptError);
        auto result = Value(Table::record({{"eventData", Table::record({{"n", "5"}})}}));
        EXPECT_EQ(it::PROTECTED_RETRIEVE(result, "n"), Value("5"));
        // The field holds the string "5" and the expected value is the number 5. Types count in
        // the comparison, so it fails even though the message prints both as 5.
        auto differs = runtime::protectedCall([&] { it::PROTECTED_RETRIEVE(result, "n", 5); });
        ASSERT_TRUE(differs);
        EXPECT_NE(differs->find("Error. Value of field 'n' is different from expected!  Expected: 5 .  Got: 5 ."),
                  std::string::npos);
        auto absent = runtime::protectedCall([&] { it::PROTECTED_RETRIEVE(result, "missing", 1); });
        ASSERT_TRUE(absent);
        EXPECT_NE(absent->find("Expected: 1 .  Got: nil ."), std::string::npos);
        EXPECT_THROW(it::PROTECTED_RETRIEVE(Value(), "n"), runtime::ScriptError);
        // Must stay the last step: it ends the run, and the check on the last harness log line
        // expects this assertion's empty message.
        it::ASSERT(false);
    });
    ASSERT_TRUE(error);
    EXPECT_TRUE(logged("LOG INFO ScenarioRunnerTest.lua:"));
    EXPECT_TRUE(logged(" a\t"));
    EXPECT_FALSE(logged("b\t"));
    EXPECT_TRUE(logged("Error. Attempt to retrieve field from a nil table"));
    // "LOG ERROR " fills indexes 0 to 9, so searching from 10 skips both of its spaces and finds
    // the one after the file position. The comparison is thus independent of the line number.
    EXPECT_EQ(harness->harnessLog().back().substr(harness->harnessLog().back().find(' ', 10)),
              " **ASSERTION FAILED** \t");
}

TEST_F(ScenarioRunnerTest, ATimedOutWaitFailsAfterItsTimeAndTellsWhetherTheRetriedPressBroughtTheOccurrence) {
    double start = host.time();
    auto error = run([&] {
        state->require("integrationTestsUtils");
        it::waitForEventWrapper("NEVER", Value(Table::record({{"timer", 2000}})));
    });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Event 'NEVER' didn't fire, even after retry"), std::string::npos);
    // The timer is in milliseconds and host time in seconds, so 2000 means at least 2.0. The upper
    // bound shows that the retry does not add a second full wait.
    EXPECT_GE(host.time() - start, 2.0);
    EXPECT_LT(host.time() - start, 2.5);
    // No button was pressed earlier in this state, so the retry has nothing to repeat.
    EXPECT_EQ(host.journal().callsOf("GameScene", "pressButton").size(), 0u);

    // After a press, the retry presses the same button again; the occurrence only then still fails the run.
    error = run(
        [&] {
            // The utilities are not required again because the state still holds them from the
            // first run.
            it::pressButtonWrapper("someScene", "okBtn");
            it::waitForEventWrapper("LATE", Value(Table::record({{"timer", 1000}})));
        },
        4000,
        [&] {
            // The second recorded press can only be the retry, so LATE arrives after the first
            // wait has run out. The map check avoids dispatching it again while it is recorded.
            if (host.journal().callsOf("GameScene", "pressButton").size() == 2 && !harness->isInEventsMap("LATE"))
                dispatch("LATE");
        });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Event 'LATE' succeeded only after pressing the button again.. check it!"), std::string::npos)
        << *error;
    EXPECT_TRUE(logged("[SCRIPTCRITICAL] Event 'LATE' didn't fire. RETRY #1 for pressing the last button"));
    auto presses = host.journal().callsOf("GameScene", "pressButton");
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[1].args[1], Value("okBtn"));
}

TEST_F(ScenarioRunnerTest, AnEarlierOccurrenceSatisfiesAWaitUnlessItIsClearedAndEachWaitTakesItsOwn) {
    dispatch("BET_CHANGED", Table::record({{"n", 1}}));
    dispatch("BET_CHANGED", Table::record({{"n", 2}}));
    auto error = run([&] {
        state->require("integrationTestsUtils");
        // Occurrences are kept in order and a wait removes the one it returns, so the two waits
        // yield 1 and then 2.
        EXPECT_EQ(it::PROTECTED_RETRIEVE(Value(it::waitForEventWrapper("BET_CHANGED")), "n"), Value(1));
        EXPECT_EQ(it::PROTECTED_RETRIEVE(Value(it::waitForEventWrapper("BET_CHANGED")), "n"), Value(2));
        it::waitForEventWrapper("BET_CHANGED", Value(Table::record({{"timer", 500}, {"clearPreviousEvent", true}})));
    });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Event 'BET_CHANGED' didn't fire"), std::string::npos);

    error = run([&] { it::pressButtonWrapper("someScene", Value()); });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("can't press on a nil button"), std::string::npos);
    // The press parameters are stored before the nil button is rejected, so the scene is
    // remembered even though the call raised.
    EXPECT_EQ(runtime::field(state->global("_integrationTestsUtils_LAST_PRESS_BUTTON_PARAMS"), "scene"),
              Value("someScene"));
    error = run([&] { it::checkButtonIsActive("noSuchScene", "x"); });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("ASSERT(#buttons ~= nil) for scene: noSuchScene Failed!"), std::string::npos);
}

TEST_F(ScenarioRunnerTest, ServerCheatsSendTheirEncodedQueryAndReleaseTheWaitThroughTheUserActivity) {
    host.settings().baseUrls["login"] = "http://127.0.0.1:9/";
    struct Case {
        const char* name;
        runtime::TableRef values;
        std::string url;  // empty: fails before sending
        std::string error;
    };
    auto list = [](std::initializer_list<Value> v) {
        auto t = Table::make();
        for (const auto& x : v) t->append(x);
        return t;
    };
    // Null values fall back to the cheat's defaults, here amount=100, and a list must match the
    // parameter count, so two values for setCoin fail. Values are percent-encoded: "1&id=1"
    // becomes 1%26id%3D1 and cannot add a second id to the query.
    const Case cases[] = {
        {"setCoin", nullptr, "http://127.0.0.1:9/v2/cheat/cheat?id=1001&amount=100", ""},
        {"reset", nullptr, "http://127.0.0.1:9/v2/cheat/cheat?id=1008", ""},
        {"setCoin", list({"1&id=1", 2}), "", "not coherented"},
        {"setCoin", list({"1&id=1"}), "http://127.0.0.1:9/v2/cheat/cheat?id=1001&amount=1%26id%3D1", ""},
        {"nameKeyToIDMap", nullptr, "", "Couldn't find the nameKey:nameKeyToIDMap"},
        {"noSuchCheat", nullptr, "", "Couldn't find the nameKey:noSuchCheat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's requests, so the count of one below refers to this case alone.
        host.journal().clear();
        auto error = run(
            [&] {
                state->require("integrationTestsUtils");
                it::applyCheat(c.name, Value(c.values));
            },
            4000,
            [&] {
                // The answer comes on the main thread, in the request callback.
                auto sent = host.journal().callsOf("Http", "sendRequestNew");
                if (!sent.empty() && !harness->isInEventsMap("CHEAT_ACTIVATED"))
                    host.call(state, [&] {
                        it::onCompleteActivateCheatRequestIntegTest(Value(Table::record({{"success", true}})));
                    });
            });
        auto sent = host.journal().callsOf("Http", "sendRequestNew");
        if (c.url.empty()) {
            ASSERT_TRUE(error);
            EXPECT_NE(error->find(c.error), std::string::npos) << *error;
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_FALSE(error) << *error;
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].args[0], Value(c.url));
        }
        // A leftover event would make the frame callback above skip its answer in the next case.
        harness->clearEvent("CHEAT_ACTIVATED");
    }
    // A request that succeeds over HTTP still raises when its answer reports success as false.
    auto error = run([&] { it::onCompleteActivateCheatRequestIntegTest(Value(Table::record({{"success", false}}))); });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("cheat http request succeeded, but acticvation itself failed!"), std::string::npos);
}

TEST_F(ScenarioRunnerTest, TheScenarioIsGoneOnceItsRunHasEndedAndItsStateIsDestroyed) {
    // Recorded up front so that the wait in Passing is met without a frame callback.
    dispatch("BET_CHANGED", Table::record({{"n", 3}}));
    EXPECT_FALSE(launch("Passing"));
    EXPECT_TRUE(trace.instance.expired());
    EXPECT_TRUE(launch("FailingTest"));
    // After the failed run the instance is checked only once the state is destroyed and a frame
    // has passed; after the passing run it is already gone.
    host.destroyState(*state);
    host.frame(0.1);
    EXPECT_TRUE(trace.instance.expired());
}

TEST_F(ScenarioRunnerTest, AWaitOffTheScenarioThreadAnswersAtOnceAndTheStoppedThreadEndsItsWaits) {
    auto result = host.call(state, [&] {
        // Outside a scenario thread there is no turn to give back, so the wait returns -1 at once
        // instead of blocking for its 30000.
        auto r = harness->waitForEventSynced("NEVER", 30000);
        EXPECT_EQ(runtime::field(r, "waitEventResult"), Value(-1));
    });
    EXPECT_TRUE(result);
    std::optional<std::string> error;
    host::ScenarioThread thread([&] {
        // Makes the state current on this thread before harness code runs on it.
        runtime::CurrentState current(*state);
        error = runtime::protectedCall([&] { harness->waitForEventSynced("NEVER", 30000); });
    });
    EXPECT_TRUE(thread.resume());
    // Stopping makes the pending wait raise, which unwinds the body through protectedCall. That is
    // how the error gets filled in before the thread counts as finished.
    thread.stop();
    EXPECT_TRUE(thread.finished());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("stopped"), std::string::npos);
}

TEST_F(ScenarioRunnerTest, AStateEndedWhileItsScenarioWaitsStopsTheScenarioBeforeTheStateGoes) {
    std::optional<std::string> error;
    auto thread = std::make_unique<host::ScenarioThread>([&] {
        runtime::CurrentState current(*state);
        error = runtime::protectedCall([&] {
            state->require("IntegrationTestLauncher");
            orvo::moduleInit(Table::record({{"testFileName", "Passing"}, {"utilsFileName", "integrationTestsUtils"}}));
        });
    });
    // Ties the thread to the state, so destroyState stops the scenario first and its objects are
    // released while the state still exists.
    thread->endsWith(host, *state);
    EXPECT_TRUE(thread->resume());
    host.frame(0.1);
    EXPECT_TRUE(thread->resume());  // still waiting for its bet change
    host.destroyState(*state);
    EXPECT_TRUE(thread->finished());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("the scenario was stopped"), std::string::npos) << *error;
    // addParams was not given, hence "nil". Stopping raises inside test(), so neither "test:" nor
    // "teardown" follows.
    EXPECT_EQ(trace.phases, std::vector<std::string>{"setup:nil"});
    EXPECT_TRUE(trace.instance.expired());
    thread.reset();
    EXPECT_TRUE(logged("test test() error. errorMsg: "));
}

TEST_F(ScenarioRunnerTest, AScenarioThatRaisesAnythingEndsItsThreadAndHandsTheTurnBack) {
    const std::function<void()> bodies[] = {
        [] { throw std::runtime_error("not a script error"); },
        [] { throw 7; },
        [] { throw runtime::ScriptError("raised"); },
    };
    for (const auto& body : bodies) {
        host::ScenarioThread thread([&] {
            // Gives the turn back once before raising: the first resume returns true for a thread
            // still running, the second returns false because the body has ended. No exception
            // type leaves resume, and resuming a finished thread is a harmless false.
            host::ScenarioThread::yieldTurn();
            body();
        });
        EXPECT_TRUE(thread.resume());
        EXPECT_FALSE(thread.resume());
        EXPECT_TRUE(thread.finished());
        EXPECT_FALSE(thread.resume());
    }
    // Never started: stopping runs nothing.
    bool ran = false;
    host::ScenarioThread idle([&] { ran = true; });
    idle.stop();
    EXPECT_TRUE(idle.finished());
    EXPECT_FALSE(ran);
}
