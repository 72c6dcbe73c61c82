/*
 * Tests the machine shell, which loads a staging module named in the init parameters and passes
 * events and frames on to it. The fixture registers modules that record their calls, fail to load,
 * yield nothing or fail in `run`, and each test starts one through the device road. With a module,
 * events turn into calls recorded in order; without one, the shell answers focus and close itself.
 * A failed load keeps the package alive and is reported, while an error in `run` ends the launch.
 */
#include "libs/mvc/smartAsset/SmartGame.h"

#include <gtest/gtest.h>

#include "libs/mvc/smartAsset/PackageHost.h"
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"
#include "runtime/ScriptError.h"

using orvo::SmartGame;
using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

// What the staging modules were called with: each call as its name and its arguments' text forms.
struct Calls {
    // names[i] and args[i] describe the same call as long as both are cleared together; after
    // clearing `names` alone the indices no longer match.
    std::vector<std::string> names;
    std::vector<runtime::Values> args;
    void add(const std::string& name, runtime::Args a) {
        names.push_back(name);
        // Keeps the values themselves, so a table argument can later be compared by identity with
        // the one a test passed in.
        args.emplace_back(a.begin(), a.end());
    }
};

// A staging module with the given functions, each recording its call.
runtime::ModuleLoader staging(Calls& calls, std::vector<std::string> functions) {
    // `functions` is copied because the loader runs long after staging has returned. `calls` is
    // held by reference and has to outlive the module, which is why it is the fixture's member.
    return [&calls, functions](runtime::ScriptState&, const std::string&) -> Value {
        auto module = Table::make();
        for (const auto& name : functions)
            module->set(name, Value(Function::closure([&calls, name](runtime::Args a) -> Value {
                            calls.add(name, a);
                            return {};
                        })));
        return Value(module);
    };
}

const std::vector<std::string> kAll = {"run",         "update", "enable",   "showUI", "hideUI",
                                       "setFocussed", "close",  "onAction", "destroy"};
// Sent in this order, the events must produce enable, showUI, hideUI, setFocussed, close and
// onAction, the sequence the forwarding test expects.
const std::vector<const char*> kEvents = {SmartGame::ENABLE_EVENT,  SmartGame::SHOW_UI_EVENT,
                                          SmartGame::HIDE_UI_EVENT, SmartGame::SET_FOCUSSED_EVENT,
                                          SmartGame::CLOSE_EVENT,   SmartGame::ON_ACTION_EVENT};

struct Machine : ::testing::Test, testutil::PackageHost {
    Machine() {
        catalog->add("tests/staging/full", staging(calls, kAll));
        catalog->add("tests/staging/runOnly", staging(calls, {"run"}));
        catalog->add("tests/staging/throwing", [](runtime::ScriptState&, const std::string&) -> Value {
            // Holds quotes, a tab, a bare line feed and a carriage return with line feed, so one
            // message covers what is removed and what is kept.
            throw runtime::ScriptError("bad \"staging\"\n\tline two\r\nend");
        });
        catalog->add("tests/staging/nothing", [](runtime::ScriptState&, const std::string&) { return Value(); });
        catalog->add("tests/staging/runFails", [](runtime::ScriptState&, const std::string&) -> Value {
            return Value(Table::record({{"run", Function::closure([](runtime::Args) -> Value {
                                             throw runtime::ScriptError("run failed");
                                         })}}));
        });
    }

    static runtime::TableRef params(const Value& stagingFile, const Value& assetName = "m1") {
        return Table::record({{"scriptUrl", "main/libs/mvc/smartAsset"},
                              {"scriptName", "SmartGame"},
                              {"assetName", assetName},
                              {"assetUrl", "/assets/m1"},
                              {"params", Table::record({{"stagingFile", stagingFile}})}});
    }
    // The launch key is "m1" whatever the asset name in the table is, so a test can pass nil as
    // the name and still destroy the package by its key.
    runtime::ScriptState* start(const char* stagingFile, const Value& assetName = "m1") {
        return launch("m1", params(stagingFile, assetName));
    }
    void send(const char* eventId, const Value& payload = {}) { events->dispatch(eventId, payload); }
    std::vector<host::HostCall> reports() const { return host.journal().callsOf("Analytics", "reportAnalytics"); }

    Calls calls;
};

}  // namespace

TEST(SmartGameShell, TheErrorMessageLosesQuotesAndLineEndsOnly) {
    // The inner quotes, \n and \r go without a space in their place, the tab stays, and one pair
    // of quotes is put around the rest. So "c\r\nd" closes up to "cd".
    EXPECT_EQ(orvo::StagingShell::errorMessage("a \"b\"\n\tc\r\nd"), "\"a b\tcd\"");
    EXPECT_EQ(orvo::StagingShell::errorMessage(""), "\"\"");
}

TEST_F(Machine, AFailedLoadIsAnnouncedAndReportedWithTheSanitisedError) {
    struct Case {
        const char* stagingFile;
        Value assetName;
        std::string errorStart;  // the whole message when `whole`
        bool whole;
    };
    // A module that yields nothing makes require answer true, and the text of that value becomes
    // the message. The text for a missing module goes on after the given start, so only its start
    // is compared.
    const Case cases[] = {
        {"throwing", "m1", "\"bad staging\tline twoend\"", true},
        {"nothing", "m1", "\"true\"", true},  // a module that yields no table
        {"noSuchStaging", Value(), "\"module 'noSuchStaging' not found:\t", false},
    };
    for (const auto& c : cases) {
        // The counts below expect exactly one event and one report, so those of the round before
        // have to go.
        host.journal().clear();
        auto* state = start(c.stagingFile, c.assetName);
        ASSERT_NE(state, nullptr) << c.stagingFile;  // the package keeps running without a game
        EXPECT_TRUE(state->global("_staging").isNil());

        // The shell reports a missing asset name as the text "nil", not as a nil value.
        std::string name = c.assetName.isNil() ? "nil" : runtime::toText(c.assetName);
        auto errors = dispatched(SmartGame::ERROR_EVENT);
        ASSERT_EQ(errors.size(), 1u) << c.stagingFile;
        EXPECT_EQ(errors[0].asTable()->get("assetName"), Value(name));
        auto sent = reports();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].args[0], Value("error"));
        EXPECT_EQ(sent[0].args[1], Value("client"));
        EXPECT_EQ(sent[0].args[2], Value("machineCantLoad"));
        const auto& reported = sent[0].args[3].asTable();
        EXPECT_EQ(reported->get("assetName"), Value(name));
        std::string message = runtime::toText(reported->get("errorMessage"));
        if (c.whole) {
            EXPECT_EQ(message, c.errorStart);
        } else {
            EXPECT_EQ(message.rfind(c.errorStart, 0), 0u) << message;
            EXPECT_EQ(message.find_first_of("\n\r"), std::string::npos);
            // Searching from index 1 skips the opening quote; the next one found must be the last
            // character, so none is left inside the message.
            EXPECT_EQ(message.find('"', 1), message.size() - 1);
        }
        // Ends the package so that the next round can use the key "m1" again and its shell is the
        // only one listening.
        smartAsset->destroy("m1");
    }
}

TEST_F(Machine, WithoutAGameFocusAndCloseGetTheirFallbackAndTheRestNothing) {
    ASSERT_NE(start("noSuchStaging", Value()), nullptr);
    // Drops the error event of the failed load, which would otherwise be counted among the
    // dispatches below.
    host.journal().clear();
    for (const char* id : {SmartGame::ENABLE_EVENT, SmartGame::SHOW_UI_EVENT, SmartGame::HIDE_UI_EVENT}) send(id);
    host.frame(0.1);
    EXPECT_EQ(host.journal().callsOf("Events", "dispatch").size(), 3u);  // only the three sent

    // Sent twice to show that the shell keeps no memory of having answered: two requests, two
    // answers.
    send(SmartGame::SET_FOCUSSED_EVENT);
    send(SmartGame::SET_FOCUSSED_EVENT);
    send(SmartGame::CLOSE_EVENT);
    auto focussed = dispatched(SmartGame::ON_FOCUSSED_EVENT);
    ASSERT_EQ(focussed.size(), 2u);                                // on every request
    EXPECT_TRUE(focussed[0].asTable()->get("assetName").isNil());  // as received
    EXPECT_EQ(dispatched(SmartGame::ON_CLOSED_EVENT).size(), 1u);
}

TEST_F(Machine, TheStagingModuleGetsTheEventsAndTheFrames) {
    auto t = params("full");
    auto* state = launch("m1", t);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(calls.names.front(), "run");
    EXPECT_EQ(calls.args.front()[0], Value(t));  // the init parameters themselves
    // Forgets `run` and the update of the launching frame, so the list below starts with the first
    // event sent.
    calls = {};

    for (const char* id : kEvents) send(id);
    // The loop has already sent this event once without a payload; this one carries params, hence
    // two onAction calls at the end.
    send(SmartGame::ON_ACTION_EVENT, Value(Table::record({{"params", Table::record({{"actionId", "spin"}})}})));
    EXPECT_EQ(calls.names,
              (std::vector<std::string>{"enable", "showUI", "hideUI", "setFocussed", "close", "onAction", "onAction"}));
    EXPECT_TRUE(dispatched(SmartGame::ON_FOCUSSED_EVENT).empty());
    EXPECT_TRUE(dispatched(SmartGame::ON_CLOSED_EVENT).empty());
    // The module gets the whole event record: the payload sent had no eventId, yet the argument
    // has one.
    EXPECT_EQ(calls.args.back()[0].asTable()->get("eventId"), Value(SmartGame::ON_ACTION_EVENT));
    // The action id is logged only when the record has params.
    EXPECT_TRUE(printed("SmartGame.onAction actionId\tspin"));
    EXPECT_FALSE(printedStarting("SmartGame.onAction actionId\tnil"));

    host.frame(0.5);
    ASSERT_EQ(calls.names.back(), "update");
    EXPECT_EQ(calls.args.back(), (runtime::Values{0.5, 0.5, host.time()}));
    // A host that gives the elapsed time alone passes it on alone.
    auto shell = state->global("_launcher").as<orvo::SmartAssetLauncher>()->instance;
    host.call(state, [&] { std::dynamic_pointer_cast<SmartGame>(shell)->update(orvo::FrameTime{0.25}); });
    EXPECT_EQ(calls.args.back(), (runtime::Values{0.25}));
    // An absent value before a present one is passed as nil.
    host.call(state, [&] { std::dynamic_pointer_cast<SmartGame>(shell)->update(orvo::FrameTime{0.25, {}, 7.0}); });
    // The nil keeps 7.0 in third place; without it the absolute time would be taken for the
    // absolute step.
    EXPECT_EQ(calls.args.back(), (runtime::Values{0.25, Value(), 7.0}));
}

TEST_F(Machine, ADestroyedShellKeepsItsRegistrationsButDoesNothing) {
    auto* state = start("full");
    ASSERT_NE(state, nullptr);
    for (const char* id : kEvents) EXPECT_EQ(events->listenerCount(id), 1u) << id;
    // Ends the shell but not its state, so its listeners can be watched while the state lives on.
    host.call(state, [] { orvo::SmartAssetLauncher::destroyComponent(); });
    EXPECT_EQ(calls.names.back(), "destroy");
    EXPECT_TRUE(state->global("_staging").isTable());  // not cleared

    calls.names.clear();
    for (const char* id : kEvents) send(id);
    EXPECT_TRUE(calls.names.empty());
    // A shell that never had a game answers close with the closed event; a destroyed one stays
    // silent.
    EXPECT_TRUE(dispatched(SmartGame::ON_CLOSED_EVENT).empty());
    for (const char* id : kEvents) EXPECT_EQ(events->listenerCount(id), 1u) << id;

    smartAsset->destroy("m1");  // the package's state ends, and its registrations with it
    for (const char* id : kEvents) EXPECT_EQ(events->listenerCount(id), 0u) << id;
}

// Unlike a failed load, an error thrown by `run` is not turned into a report: it leaves the shell,
// the launch yields null and no listener remains.
TEST_F(Machine, AnErrorInRunGoesOnToTheRunner) {
    EXPECT_EQ(start("runFails"), nullptr);
    EXPECT_TRUE(printed("[ERROR] run failed"));
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(events->listenerCount(SmartGame::CLOSE_EVENT), 0u);
}
