/*
 * Follows script components through loading, per-frame updates and unloading. A catalog of
 * recording components is mounted under /src/, the manager loads them by name and folder, and the
 * functions they run append "function@state" to one shared list. That list shows both the order of
 * the calls and the script state they ran in. A load from outside a state gets a state of its own,
 * while a load from inside one runs in the caller's.
 */
#include "host/desktop/DesktopComponentManager.h"

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/ScriptError.h"

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

// A component whose functions record their calls, with the name of the state they run in; `failing` names
// the function that raises instead.
runtime::ModuleLoader component(std::vector<std::string>& calls, std::string failing = {}) {
    // The list is captured by reference, so it must outlive the calls into the component; the
    // failing name is copied, as the parameter is gone once this function returns.
    return [&calls, failing](runtime::ScriptState& state, const std::string&) -> Value {
        auto t = Table::make();
        for (std::string name : {"config", "initComponent", "update", "destroyComponent"}) {
            t->set(name, Value(Function::closure([&calls, failing, name](runtime::Args args) -> Value {
                       // The running state is looked up at call time, not taken from the loader,
                       // so an entry shows where the manager really ran the function.
                       auto* current = runtime::ScriptState::current();
                       // Recorded before the raise below, so a function that fails still appears
                       // in the list.
                       calls.push_back(name + "@" + (current ? current->name() : "none"));
                       if (name == failing) throw runtime::ScriptError(name + " failed");
                       // Keeps the table given to initComponent as a global, where a test can
                       // compare it with the one it passed in.
                       if (name == "initComponent" && current) current->setGlobal("initTable", runtime::argAt(args, 0));
                       return {};
                   })));
        }
        // Marks the state in which the module's code was loaded, as distinct from the one its
        // functions are called in.
        state.setGlobal("loadedIn", Value(state.name()));
        return Value(t);
    };
}

struct Components : ::testing::Test {
    Components() {
        catalog->add("comp/Recorder", component(calls));
        catalog->add("comp/FailsToStart", component(calls, "initComponent"));
        // A component that defines its table as a global and gives nothing.
        catalog->add("comp/AsGlobal", [this](runtime::ScriptState& state, const std::string& name) -> Value {
            // Runs the recording loader directly and stores its table under the requested name;
            // the manager has to find the component there, as the loader returns nil.
            state.setGlobal(name, component(calls)(state, name));
            return {};
        });
        // The catalog is shared, not copied: comp/Second is added after this mount and can still
        // be loaded.
        manager->app().mount("/src/", catalog);
        // Removes the lines printed during setup, so the tests see just what their own calls
        // print.
        host.clearPrinted();
    }
    bool printed(const std::string& line) const {
        return std::find(host.printed().begin(), host.printed().end(), line) != host.printed().end();
    }

    host::TestHost host;
    std::shared_ptr<host::DesktopComponentManager> manager = host.module<host::DesktopComponentManager>();
    std::shared_ptr<runtime::ModuleCatalog> catalog = std::make_shared<runtime::ModuleCatalog>();
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Components, LoadedFromOutsideAComponentGetsAStateOfItsOwn) {
    auto init = Table::make();
    // The third argument asks for updates per frame, and init is the table that must arrive in
    // initComponent. ASSERT stops here on failure, because the state looked up next would be null.
    ASSERT_TRUE(manager->loadComponent("Recorder", "/src/comp/", true, init, ".lua"));
    auto* state = manager->stateOf("Recorder");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->name(), "Recorder");
    EXPECT_EQ(state->global("initTable"), Value(init));
    // Two frames must give two updates, after the config and initComponent calls of the load.
    host.frame(0.1);
    host.frame(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"config@Recorder", "initComponent@Recorder", "update@Recorder",
                                               "update@Recorder"}));
    // Keyed by name: the folder written another way, or not at all, still finds it.
    manager->unloadComponent("Recorder", Value("/src//comp"));
    EXPECT_EQ(calls.back(), "destroyComponent@Recorder");
    // The state was made for this component, so unloading ends it too; from here the pointer
    // serves only as an identity to ask about.
    EXPECT_FALSE(host.alive(state));
    host.frame(0.1);
    // Five entries are config, initComponent, two updates and destroyComponent; a sixth would mean
    // that the unloaded component was still being updated.
    EXPECT_EQ(calls.size(), 5u);
}

TEST_F(Components, LoadedFromInsideAStateItSharesThatState) {
    auto& caller = host.createState("entry");
    manager->app().setUpDesktopState(caller);
    // host.call makes the caller the current state while the lambda runs, and that is what makes
    // the manager load into it.
    host.call(&caller, [&] { manager->loadComponent("AsGlobal", "/src/comp", false, Table::make(), ".lua"); });
    EXPECT_EQ(caller.global("loadedIn"), Value("entry"));
    EXPECT_TRUE(caller.global("initTable").isTable());
    host.frame(0.1);  // loaded without the flag: no updates
    host.call(&caller, [&] { manager->unloadComponent("AsGlobal", Value("/src/comp")); });
    EXPECT_EQ(calls, (std::vector<std::string>{"config@entry", "initComponent@entry", "destroyComponent@entry"}));
    // A shared state belongs to its caller, so unloading the component must leave it alive.
    EXPECT_TRUE(host.alive(&caller));
}

TEST_F(Components, WhatCannotBeLoadedOrStartedLeavesNothingBehind) {
    EXPECT_FALSE(manager->loadComponent("Missing", "/src/comp/", true, nullptr, ".lua"));
    EXPECT_TRUE(std::any_of(host.printed().begin(), host.printed().end(), [](const std::string& p) {
        // rfind with position 0 can match only at the very start, so this is a prefix test: text
        // after the listed paths is allowed.
        return p.rfind(
                   "[ERROR] module 'Missing' not found:\n\tno field package.preload['Missing']\n\tno file "
                   "'/src/comp/Missing'\n\tno file '/src/comp/Missing.lua'",
                   0) == 0;
    }));
    EXPECT_TRUE(printed("[ERROR] ComponentManager: component Missing could not be started"));

    EXPECT_FALSE(manager->loadComponent("FailsToStart", "/src/comp/", true, nullptr, ".lua"));
    EXPECT_TRUE(printed("[ERROR] initComponent failed"));
    EXPECT_FALSE(manager->isLoaded("FailsToStart"));
    // A frame after the failed start shows that no update was left scheduled. The list also has no
    // destroyComponent, since the component never finished starting.
    host.frame(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"config@FailsToStart", "initComponent@FailsToStart"}));

    ASSERT_TRUE(manager->loadComponent("Recorder", "/src/comp/", true, nullptr));
    // The folder differs but the name is taken, and that alone is enough to refuse the load.
    EXPECT_FALSE(manager->loadComponent("Recorder", "/elsewhere/", true, nullptr));
    EXPECT_TRUE(printed("[WARN] ComponentManager: component Recorder is already loaded"));
    manager->unloadComponent("NeverLoaded");
    EXPECT_TRUE(printed("[WARN] ComponentManager.unloadComponent: no component NeverLoaded"));
}

TEST_F(Components, PackagePathsGoInFrontAndUnloadAllKeepsTheLoadOrder) {
    manager->setPackagePaths({"/data/one", "/data/two/"});
    auto* state = manager->createPackageState("p", host::DesktopComponentManager::Road::Desktop);
    ASSERT_NE(state, nullptr);
    // Both spellings of a folder, with and without the closing slash, give the same two patterns:
    // the bare name, then the name with .lua. The configured folders come before /src/.
    EXPECT_EQ(state->searchPath().rfind("/data/one/?;/data/one/?.lua;/data/two/?;/data/two/?.lua;/src/?;", 0), 0u);

    catalog->add("comp/Second", component(calls));
    ASSERT_TRUE(manager->loadComponent("Recorder", "/src/comp/", false, nullptr));
    ASSERT_TRUE(manager->loadComponent("Second", "/src/comp/", false, nullptr));
    // Forgets the config and initComponent entries of both loads, leaving the unload calls to
    // compare.
    calls.clear();
    manager->unloadAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyComponent@Recorder", "destroyComponent@Second"}));
    EXPECT_TRUE(manager->keys().empty());
}
