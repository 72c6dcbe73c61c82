/*
 * Runs the desktop runner on the demo package with a recording plugin attached, then compares the
 * recorded hook calls, the frame reached and the lifetimes of the package's state and of the
 * plugin. The started hook has to come first, as it stores the runner that the other hooks read.
 */
#include "apps/desktop/DesktopRunner.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopHost.h"

using orvo::desktop::DesktopRunner;

namespace {

// Records what the runner calls it with, and what the host holds at those moments.
struct Recorder : orvo::desktop::RunnerPlugin {
    std::vector<std::string> calls;
    long stopAfter = 0;
    DesktopRunner* runner = nullptr;
    runtime::ScriptState* demoState = nullptr;

    void started(DesktopRunner& r) override {
        runner = &r;
        // Kept for the check after the run, where the pointer is just handed to alive() because
        // its state has ended by then.
        demoState = components()->stateOf("BootStrap");
        calls.push_back("started " + std::to_string(r.host().frameCount()));
    }
    void beforeFrame(long frame) override {
        calls.push_back("before " + std::to_string(frame) + " " + std::to_string(runner->host().frameCount()));
    }
    void afterFrame(long frame) override {
        calls.push_back("after " + std::to_string(frame) + " " + std::to_string(runner->host().frameCount()));
        if (frame == stopAfter) runner->requestStop();
    }
    void stopping() override {
        // The packages still run: the plugins go first.
        calls.push_back(std::string("stopping ") + (components()->isLoaded("BootStrap") ? "loaded" : "gone"));
    }
    std::shared_ptr<host::DesktopComponentManager> components() const {
        return runner->host().module<host::DesktopComponentManager>();
    }
};

std::vector<std::string> demoArgs(const char* frames) {
    return {"--set", "persistent=false", "--demo", "--frames", frames};
}

}  // namespace

TEST(DesktopRunner, PluginsRunAroundEachFrameAndAStopEndsTheLoopBeforeTheTeardown) {
    auto runner = std::make_unique<DesktopRunner>();
    ASSERT_EQ(runner->configure(demoArgs("5")), std::nullopt);
    auto recorder = std::make_shared<Recorder>();
    recorder->stopAfter = 2;
    runner->addPlugin(recorder);
    EXPECT_EQ(runner->run(), 0);
    // The second number is the host's frame count, which rises between the two hooks of a frame.
    // The stop asked for in frame 2 lets that frame finish and keeps frames 3 to 5 from starting.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"started 0", "before 1 0", "after 1 1", "before 2 1",
                                                         "after 2 2", "stopping loaded"}));
    EXPECT_EQ(runner->frame(), 2);

    // The teardown ended the package's state; the runner's end frees its plugins.
    ASSERT_NE(recorder->demoState, nullptr);
    EXPECT_FALSE(runner->host().alive(recorder->demoState));
    std::weak_ptr<Recorder> plugin = recorder;
    // Gives up the test's own share, so what keeps the plugin alive now is the runner.
    recorder.reset();
    EXPECT_FALSE(plugin.expired());
    runner.reset();
    EXPECT_TRUE(plugin.expired());
}
