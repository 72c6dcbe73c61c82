/*
 * Runs one scenario in a package state of its own, on a ScenarioThread that advances only when
 * resumed. started builds the state and gives the first turn, afterFrame gives one more after each
 * frame, and a resume that returns false means the run is over and leads to ended. The scenario's
 * body leaves its outcome in failed_, which ended and stopping pass to the runner as a failure.
 */
#include "ScenarioPlugin.h"

#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopIntegrationTests.h"
#include "host/desktop/ScenarioThread.h"
#include "runtime/Function.h"
#include "runtime/ScriptState.h"

namespace orvo::desktop {

namespace {
const std::string kRunnerFolder = std::string(ORVO_SOURCE_DIR) + "/src/features/IntegrationTests/";
const std::string kDemoFolder = std::string(ORVO_SOURCE_DIR) + "/apps/desktop/demo/";
}  // namespace

ScenarioPlugin::ScenarioPlugin(std::string scenario) : scenario_(std::move(scenario)) {}
ScenarioPlugin::~ScenarioPlugin() = default;

void ScenarioPlugin::started(DesktopRunner& runner) {
    runner_ = &runner;
    host::DesktopHost& host = runner.host();
    auto components = host.module<host::DesktopComponentManager>();
    auto harness = host.module<host::DesktopIntegrationTests>();
    runtime::ScriptState* state =
        components ? components->createPackageState("scenario", host::DesktopComponentManager::Road::Desktop) : nullptr;
    // Returning here leaves thread_ null, which is why afterFrame and stopping test it.
    if (!state || !harness) {
        host.write("[ERROR] orvo-desktop: scenario " + scenario_ + " cannot run: the host has no harness");
        runner.reportFailure();
        runner.requestStop();
        return;
    }
    // The runner's modules and the scenarios load by their bare names.
    state->setSearchPath(kRunnerFolder + "?.lua;" + kDemoFolder + "?.lua;" + state->searchPath());
    state->setGlobal("RUNNING_IN_WEXO", true);
    harness->installLog(*state);
    harness->startRecording();
    thread_ = std::make_unique<host::ScenarioThread>([this, state, &host] {
        runtime::CurrentState current(*state);
        auto outcome = runtime::protectedCall([&] {
            state->require("IntegrationTestLauncher");
            auto params =
                runtime::Table::record({{"testFileName", scenario_}, {"utilsFileName", "integrationTestsUtils"}});
            (*state->global("moduleInit").asFunction())({runtime::Value(params)});
        });
        // The release runs after a failed scenario too, but only if the state still exists. Its
        // own error is dropped, so `outcome` keeps the scenario's result.
        if (host.alive(state) && state->global("moduleRelease").isFunction())
            runtime::protectedCall([&] { (*state->global("moduleRelease").asFunction())({}); });
        host.write(outcome ? "[ERROR] orvo-desktop: scenario " + scenario_ + " failed: " + *outcome
                           : "orvo-desktop: scenario " + scenario_ + " passed");
        // Read by the main thread only once this thread has handed its last turn back.
        failed_ = outcome.has_value();
    });
    thread_->endsWith(host, *state);
    // A scenario that never waits can finish in this first turn, before any frame has run.
    if (!thread_->resume()) ended(runner);
}

void ScenarioPlugin::afterFrame(long) {
    if (thread_ && !thread_->resume() && runner_) ended(*runner_);
}

void ScenarioPlugin::stopping() {
    if (!thread_) return;
    thread_->stop();
    // The read comes after stop(), since a scenario cut short may set failed_ while it is being
    // stopped.
    if (failed_ && runner_) runner_->reportFailure();
}

void ScenarioPlugin::ended(DesktopRunner& runner) {
    if (failed_) runner.reportFailure();
    runner.requestStop();
}

}  // namespace orvo::desktop
