#pragma once

#include <memory>
#include <string>

#include "DesktopRunner.h"

namespace host {
class ScenarioThread;
}

namespace orvo::desktop {

// --scenario NAME: the automation harness's run of one scenario beside the packages. A package state "scenario"
// (with RUNNING_IN_WEXO and the harness's LOG) loads IntegrationTestLauncher and calls its moduleInit with the
// scenario's module name and the library's, on the scenario thread; the thread takes its turn after each frame, and
// the runner stops once the run has ended ("orvo-desktop: scenario NAME passed", or "failed: " and the error).
// Frames left over at --frames end the scenario's waits at once.
class ScenarioPlugin : public RunnerPlugin {
public:
    explicit ScenarioPlugin(std::string scenario);
    ~ScenarioPlugin() override;
    void started(DesktopRunner& runner) override;
    void afterFrame(long frame) override;
    void stopping() override;

private:
    void ended(DesktopRunner& runner);

    std::string scenario_;
    DesktopRunner* runner_ = nullptr;
    std::unique_ptr<host::ScenarioThread> thread_;
    bool failed_ = false;
};

}  // namespace orvo::desktop
