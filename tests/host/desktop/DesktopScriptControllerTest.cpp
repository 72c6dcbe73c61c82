/*
 * Checks how script search paths and named callbacks are kept for each script state. The
 * controller learns which state is calling from the current state, not from an argument, so the
 * tests make their calls inside in(). Both states belong to one host and share one controller,
 * which lets a test see that what one registers does not show up in the other.
 */
#include "host/desktop/DesktopScriptController.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"

using runtime::Value;

namespace {

struct Controller : ::testing::Test {
    // Has to stay the first member: the controller and both states are made from it, and members
    // are initialised in the order they are declared.
    host::TestHost host;
    std::shared_ptr<host::DesktopScriptController> controller = host.module<host::DesktopScriptController>();
    runtime::ScriptState& a = host.createState("a");
    runtime::ScriptState& b = host.createState("b");

    // Runs `fn` as if `state` had made the calls. The guard makes the state current for just this
    // scope.
    void in(runtime::ScriptState& state, const std::function<void()>& fn) {
        runtime::CurrentState guard(state);
        fn();
    }
};

}  // namespace

TEST_F(Controller, SearchPathsGoInFrontOfTheCallingStatesPathAndAreKeptPerState) {
    a.setSearchPath("old/?;");
    in(a, [&] { controller->addScriptSearchPath("pkg/scripts/"); });
    in(a, [&] { controller->addScriptSearchPath("libs/mvc"); });
    // Each added folder becomes two patterns, with and without ".lua", placed in front of what was
    // there. The slash is added only where it is missing: "pkg/scripts/" gives "pkg/scripts/?" and
    // "libs/mvc" gives "libs/mvc/?".
    EXPECT_EQ(a.searchPath(), "libs/mvc/?;libs/mvc/?.lua;pkg/scripts/?;pkg/scripts/?.lua;old/?;");
    // Here the folders keep their given spelling and the order of the calls, the reverse of their
    // rank in the search path.
    EXPECT_EQ(controller->searchPaths(&a), (std::vector<std::string>{"pkg/scripts/", "libs/mvc"}));
    EXPECT_TRUE(b.searchPath().empty());
    EXPECT_TRUE(controller->searchPaths(&b).empty());

    controller->addScriptSearchPath("outside");  // no state: only kept
    EXPECT_EQ(controller->searchPaths(nullptr), (std::vector<std::string>{"outside"}));
    EXPECT_EQ(host.journal().callsOf("ScriptController", "addScriptSearchPath").size(), 3u);
}

TEST_F(Controller, CallbacksAreKeptPerStateAndALaterOneReplaces) {
    in(a, [&] { controller->registerCallback("touchEvent", "onTouchEvent"); });
    in(b, [&] { controller->registerCallback("update", "update"); });
    in(a, [&] { controller->registerCallback("update", "first"); });
    in(a, [&] { controller->registerCallback("update", "tick"); });
    EXPECT_EQ(controller->callbackFunction(&a, "touchEvent"), "onTouchEvent");
    EXPECT_EQ(controller->callbackFunction(&a, "update"), "tick");
    EXPECT_EQ(controller->callbackFunction(&b, "touchEvent"), std::nullopt);
    // `a` comes first although `b` registered its update earlier.
    EXPECT_EQ(controller->statesWith("update"), (std::vector<runtime::ScriptState*>{&a, &b}));
    EXPECT_EQ(host.journal().callsOf("ScriptController", "registerCallback")[0].args,
              (runtime::Values{"touchEvent", "onTouchEvent"}));

    host.destroyState(a);
    // Callbacks go with their state, so no pointer to the destroyed one is handed out. The
    // reference `a` must not be used from here on.
    EXPECT_EQ(controller->statesWith("update"), (std::vector<runtime::ScriptState*>{&b}));
}

TEST_F(Controller, InvokeCallsTheRegisteredGlobalInItsStateThroughTheBoundary) {
    std::vector<Value> got;
    runtime::ScriptState* ranIn = nullptr;
    a.setGlobal("onTouchEvent", Value(runtime::Function::closure([&](runtime::Args args) {
                    got.assign(args.begin(), args.end());
                    // Shows that invoke() makes the target state current itself, since this test
                    // calls it outside in().
                    ranIn = runtime::ScriptState::current();
                    return Value();
                })));
    a.setGlobal(
        "update",
        Value(runtime::Function::closure([](runtime::Args) -> Value { throw runtime::ScriptError("update failed"); })));
    a.setGlobal("notAFunction", Value(3));
    in(a, [&] {
        controller->registerCallback("touchEvent", "onTouchEvent");
        controller->registerCallback("update", "update");
        controller->registerCallback("other", "notAFunction");
    });

    EXPECT_TRUE(controller->invoke(a, "touchEvent", {0, 10, 20}));
    EXPECT_EQ(got, (std::vector<Value>{0, 10, 20}));
    EXPECT_EQ(ranIn, &a);
    // A script error ends at invoke(): it is printed and turned into false instead of reaching the
    // caller.
    EXPECT_FALSE(controller->invoke(a, "update", {0.016}));
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"[ERROR] update failed"}));
    // Registration does not look at the global, so a name that holds a number fails only when
    // invoked. `b` below fails earlier, having registered nothing.
    EXPECT_FALSE(controller->invoke(a, "other", {}));
    EXPECT_FALSE(controller->invoke(b, "touchEvent", {}));
}
