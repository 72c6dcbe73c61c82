/*
 * Starts packages on a test host and checks what reaches their entry objects. A table of init
 * parameters names a script folder and an entry class; the launch builds that entry, which writes
 * what it gets into one record owned by the fixture. The record sits behind a static pointer set
 * before a launch, because the entry is built inside the package state and has no other link to
 * the test. Two tests skip the launch and call the component functions in a state of their own.
 * Launches that fail are judged by a null state, the printed lines and the journal.
 */
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"

#include <gtest/gtest.h>

#include "libs/mvc/smartAsset/PackageHost.h"
#include "runtime/Class.h"

using runtime::Table;
using runtime::Value;

namespace {

// Belongs to the fixture and not to the entry, so a destroy can still be counted once the package
// is gone. `params` stays null until an entry's init has run.
struct Seen {
    runtime::TableRef params;
    std::vector<std::vector<double>> frames;
    int destroyed = 0;
};

// An entry class with both optional members.
struct Probe : runtime::Object, orvo::EntryUpdate, orvo::EntryDestroy {
    // Set by the Launcher constructor and cleared by its destructor. The members below use it
    // without a null check, so a Probe can only run while a Launcher fixture exists.
    static inline Seen* seen = nullptr;
    void init(const runtime::TableRef& params) override { seen->params = params; }
    void update(const orvo::FrameTime& f) override {
        // An absent time is stored as -1, which keeps three numbers per frame and makes a missing
        // value fail a comparison with a real one.
        seen->frames.push_back({f.dt, f.absoluteDt.value_or(-1), f.absoluteTime.value_or(-1)});
    }
    void destroy() override { ++seen->destroyed; }
};

// An entry class with neither.
struct Bare : runtime::Object {};

struct Launcher : ::testing::Test, testutil::PackageHost {
    Launcher() {
        Probe::seen = &seen;
        catalog->addClass<Probe>("tests/Probe");
        catalog->addClass<Bare>("tests/Bare");
    }
    ~Launcher() override { Probe::seen = nullptr; }

    // "main/tests" reaches the modules registered under "tests/". Each call builds a new table, so
    // a test that checks identity has to keep the one it passed.
    static runtime::TableRef params(const char* scriptName) {
        return Table::record({{"scriptUrl", "main/tests"},
                              {"scriptName", scriptName},
                              {"assetName", "pkg"},
                              {"params", Table::record({{"feature", "f"}})},
                              {"unknownField", "kept"}});
    }
    // A device package state of its own, for calling the component functions directly.
    runtime::ScriptState& directState() {
        // The key is fixed, so the loop that comes here twice ends its first state before it asks
        // for the second.
        auto* state = components->createPackageState("direct", host::DesktopComponentManager::Road::Device);
        return *state;
    }
    Value component(runtime::ScriptState& state, const char* member) {
        // Makes the state current while require runs; the guard ends with this function, and
        // callers then use host.call to run the function they got.
        runtime::CurrentState guard(state);
        return state.require("SmartAssetLauncher").asTable()->get(member);
    }

    Seen seen;
};

}  // namespace

TEST_F(Launcher, BuildsTheEntryWithTheVeryTableAndForwardsTheFrame) {
    auto t = params("Probe");
    auto* state = launch("pkg", t);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(seen.params, t);  // the same table, not a copy
    EXPECT_EQ(seen.params->get("unknownField"), Value("kept"));
    // rfind from position 0 can match only at the start, so a result of 0 means the package's own
    // folder is searched first.
    EXPECT_EQ(state->searchPath().rfind("main/tests/?;main/tests/?.lua;", 0), 0u);
    EXPECT_EQ(dispatched("SMAS_LAUNCH_COMPLETE_pkg").size(), 1u);

    host.frame(0.5);
    ASSERT_EQ(seen.frames.size(), 2u);  // from the frame that launched it on
    // The 0.5 step arrives as both the relative and the absolute step, followed by the host's
    // clock after the frame.
    EXPECT_EQ(seen.frames.back(), (std::vector<double>{0.5, 0.5, host.time()}));

    smartAsset->destroy("pkg");
    EXPECT_EQ(seen.destroyed, 1);
    EXPECT_TRUE(printed("destroying class Probe"));
    EXPECT_FALSE(host.alive(state));
}

// Probe has an update and a destroy, Bare has neither, so the two rounds cover both ways through
// destroyComponent.
TEST_F(Launcher, DestroyComponentClearsBothGlobalsWithOrWithoutADestroy) {
    for (const char* entry : {"Probe", "Bare"}) {
        auto& state = directState();
        // All three functions are fetched up front, because destroyComponent clears the
        // SmartAssetLauncher global.
        Value init = component(state, "initComponent"), update = component(state, "update"),
              destroy = component(state, "destroyComponent");
        host.call(&state, [&] { (*init.asFunction())({Value(params(entry))}); });
        ASSERT_TRUE(state.global("_launcher").truthy()) << entry;
        // Without an update the entry gets no frame, and nothing fails.
        EXPECT_TRUE(host.call(&state, [&] { (*update.asFunction())({0.1, 0.1, 1.0}); }));
        host.call(&state, [&] { (*destroy.asFunction())({}); });
        EXPECT_TRUE(state.global("_launcher").isNil()) << entry;
        EXPECT_TRUE(state.global("SmartAssetLauncher").isNil()) << entry;
        host.destroyState(state);
    }
    // One update was called per round and no host frame ran, so the single entry comes from Probe
    // alone.
    EXPECT_EQ(seen.frames.size(), 1u);
    EXPECT_TRUE(printed("destroying class Probe"));
    EXPECT_TRUE(printed("no destroy function for class Bare"));
}

TEST_F(Launcher, AFailedEntryLoadIsCaughtAtTheHostBoundary) {
    struct Case {
        const char* scriptName;
        const char* error;
    };
    // "Missing" fails when the module is looked up. "mytable" is found but has no `new` to call,
    // so it fails one step later; both must end the same way.
    for (const Case& c : {Case{"Missing", "[ERROR] module 'Missing' not found:"},
                          Case{"mytable", "[ERROR] attempt to call field 'new' of module 'mytable' (a table value)"}}) {
        EXPECT_EQ(launch(c.scriptName, params(c.scriptName)), nullptr) << c.scriptName;
        EXPECT_TRUE(printedStarting(c.error)) << c.scriptName;
        EXPECT_TRUE(dispatched(std::string("SMAS_LAUNCH_COMPLETE_") + c.scriptName).empty());
        EXPECT_FALSE(components->isLoaded(host::DesktopSmartAsset::componentKey(c.scriptName)));
    }
    host.frame(0.1);  // the host carries on
}

TEST_F(Launcher, AScriptFolderOutsideTheAppsFoldersIsRefusedBeforeAnythingLoads) {
    // A ".." step is refused even where the path would stay inside, as in "main/tests/..", which
    // ends at "main". ';' separates search path entries and '?' holds the place of the module
    // name, so "main/tests;/etc/?" would otherwise become two entries.
    for (const char* url : {"../../../../etc", "main/../../etc/", "main/tests/..", "/etc", "\\etc", "main\\..\\..",
                            "main/tests;/etc/?", "main/tests?", "main/tests\n"}) {
        SCOPED_TRACE(url);
        host.clearPrinted();
        host.journal().clear();
        auto t = params("Probe");
        t->set("scriptUrl", url);
        EXPECT_EQ(launch("pkg", t), nullptr);
        EXPECT_TRUE(printed(std::string("[ERROR] SmartAssetLauncher: the script folder '") + url +
                            "' lies outside the app's folders; the package is not started"));
        EXPECT_TRUE(host.journal().callsOf("ScriptController", "addScriptSearchPath").empty());
        // The record is not reset between rounds, so null here also covers the rounds before.
        EXPECT_EQ(seen.params, nullptr);
        EXPECT_TRUE(dispatched("SMAS_LAUNCH_COMPLETE_pkg").empty());
    }
    // A folder that only names ".." inside a longer step is no climb.
    auto t = params("Probe");
    t->set("scriptUrl", "main/tests/..x/");
    EXPECT_NE(launch("fine", t), nullptr);
    EXPECT_EQ(seen.params, t);
}

TEST_F(Launcher, ModuleReleaseClearsTheModuleGlobal) {
    auto& state = directState();
    // The value is dropped on purpose: the require behind it is what puts moduleRelease among the
    // globals.
    component(state, "update");
    state.setGlobal("_module", Value("loaded"));
    Value release = state.global("moduleRelease");
    ASSERT_TRUE(release.isFunction());
    host.call(&state, [&] { (*release.asFunction())({}); });
    EXPECT_TRUE(state.global("_module").isNil());
}
