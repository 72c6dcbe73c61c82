#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EventSchedule.h"
#include "JournalWriter.h"
#include "RunnerOptions.h"
#include "RunnerText.h"
#include "host/desktop/DesktopSettings.h"

namespace runtime {
class ScriptState;
}

namespace host {
class DesktopComponentManager;
class DesktopDownloadManager;
class DesktopGamingNetwork;
class DesktopHost;
class DesktopHttp;
class DesktopSmartAsset;
class EmbeddedBackend;
class Events;
}  // namespace host

namespace orvo::desktop {

class DesktopRunner;

// What runs beside the packages (the developer window, the scenario thread), called on the main thread: once the
// packages have started, around each frame, and before the packages are torn down, while the host still runs.
class RunnerPlugin {
public:
    virtual ~RunnerPlugin() = default;
    virtual void started(DesktopRunner&) {}
    virtual void beforeFrame(long /*frame*/) {}
    virtual void afterFrame(long /*frame*/) {}
    virtual void stopping() {}
};

// The desktop runner: its options and files, the host and the packages it starts, the frame loop with the events
// file's schedule and the typed triggers, and the teardown.
class DesktopRunner {
public:
    DesktopRunner();
    ~DesktopRunner();
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    // Reads the command line (no program name) and the files it names, before anything starts. The exit code
    // when the run ends here (--help, or a bad option or file, said on standard error), else nothing.
    std::optional<int> configure(const std::vector<std::string>& args);
    const RunnerOptions& options() const { return options_; }

    void addPlugin(std::shared_ptr<RunnerPlugin> plugin);
    // Starts the host and the packages, runs the frames and tears down; the exit code (1 when the journal could
    // not be written or a plugin reported a failed run). Call once, after configure.
    int run();
    // The loop ends after the frame under way, then the teardown runs.
    void requestStop() { stop_ = true; }
    // What the run was for failed (a scenario): the exit code says so.
    void reportFailure() { failed_ = true; }
    // SIGINT and SIGTERM request the stop of every run.
    static void stopOnSignals();

    // From the plugins' `started` on, until the runner goes.
    host::DesktopHost& host() { return *host_; }
    long frame() const { return frame_; }

private:
    void start();
    void runFrame(long frame);
    void teardown();
    void flushJournal();
    void callRow(const ScheduledEvent& e);
    std::string logText(std::string_view entry) const;

    RunnerOptions options_;
    host::SettingsLoad load_;
    RunnerInputs inputs_;
    bool lobby_ = false;
    std::unique_ptr<JournalWriter> journal_;
    bool journalFailed_ = false;
    bool failed_ = false;
    // The frame that log lines belong to: 0 before the first frame. The back-end logs from its own threads.
    std::atomic<unsigned long> logFrame_{0};
    std::atomic<bool> stop_{false};
    long frame_ = 0;
    // Paced frames keep to the wall clock from the first frame on, whatever a frame took.
    std::chrono::steady_clock::time_point paceStart_;

    // Made before the host and gone after it, so the server outlives every request the host makes.
    std::unique_ptr<host::EmbeddedBackend> backend_;
    std::unique_ptr<host::DesktopHost> host_;
    std::shared_ptr<host::DesktopComponentManager> components_;
    std::shared_ptr<host::DesktopSmartAsset> smartAsset_;
    std::shared_ptr<host::Events> events_;
    std::shared_ptr<host::DesktopHttp> http_;
    std::shared_ptr<host::DesktopGamingNetwork> gaming_;
    std::shared_ptr<host::DesktopDownloadManager> downloads_;
    runtime::ScriptState* lobbyState_ = nullptr;
    // The package state the events file's call rows run in, made at the first one.
    runtime::ScriptState* callState_ = nullptr;
    // Gone before the host they use.
    std::vector<std::shared_ptr<RunnerPlugin>> plugins_;

    EventSchedule schedule_;
    std::optional<LineReader> typed_;
};

}  // namespace orvo::desktop
