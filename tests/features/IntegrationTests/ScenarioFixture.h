/*
 * Gives scenario tests a script state and a thread to run blocking scenario code on, while the
 * main thread moves the host's time along. run() alternates the two: the scenario gets a turn,
 * then a frame passes and the test's callback acts as the app. The harness records events and log
 * lines from SetUp() on, and the log helpers read them back.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/IntegrationTests/IntegrationTestLauncher.h"
#include "host/desktop/DesktopIntegrationTests.h"
#include "host/desktop/ScenarioThread.h"
#include "libs/mvc/smartAsset/PackageHost.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"

namespace scenariotest {

// A scenario state of the app's test host with the runner's modules on its search path; runs code on the scenario
// thread with frames of 0.1 s between its turns.
struct ScenarioFixture : ::testing::Test, testutil::PackageHost {
    runtime::ScriptState* state = nullptr;
    std::shared_ptr<host::DesktopIntegrationTests> harness;

    void SetUp() override {
        state = components->createPackageState("scenario", host::DesktopComponentManager::Road::Desktop);
        ASSERT_NE(state, nullptr);
        // The state's former search path is kept at the end, so the runner's modules are found
        // first.
        state->setSearchPath(std::string(kRoot) + "features/IntegrationTests/?.lua;" + kRoot + "tests/?.lua;" +
                             state->searchPath());
        harness = host.module<host::DesktopIntegrationTests>();
        harness->installLog(*state);
        harness->startRecording();
    }

    // The error the body ended with, or nothing. `each` runs on the main thread after every frame.
    std::optional<std::string> run(const std::function<void()>& body, int frames = 4000,
                                   const std::function<void()>& each = {}) {
        std::optional<std::string> error;
        host::ScenarioThread thread([&] {
            runtime::CurrentState current(*state);
            error = runtime::protectedCall(body);
        });
        // Stops when the scenario has finished or the frames are used up; the default 4000 frames
        // are 400 seconds of host time.
        for (int i = 0; i < frames && thread.resume(); ++i) {
            host.frame(0.1);
            if (each) each();
        }
        // The thread's function writes to the local error by reference, so the thread is stopped
        // before that is returned.
        thread.stop();
        return error;
    }
    std::optional<std::string> launch(const runtime::Value& testFile, const runtime::Value& addParams = {}) {
        return run([&] {
            state->require("IntegrationTestLauncher");
            auto params = runtime::Table::record(
                {{"testFileName", testFile}, {"utilsFileName", "integrationTestsUtils"}, {"addParams", addParams}});
            EXPECT_EQ(orvo::moduleInit(params), runtime::Value("success"));
        });
    }
    size_t errorLines() const {
        size_t n = 0;
        // Counts the lines that begin with the prefix, not those that merely contain it.
        for (const auto& line : harness->harnessLog()) n += line.rfind("LOG ERROR ", 0) == 0;
        return n;
    }
    bool logged(const std::string& part) const {
        for (const auto& line : harness->harnessLog())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    void dispatch(const std::string& id, const runtime::TableRef& payload = nullptr) {
        host.call(nullptr, [&] { events->dispatch(id, runtime::Value(payload)); });
    }
};

}  // namespace scenariotest
