#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "host/Host.h"

namespace runtime {
class ScriptState;
}

namespace host {

// The scenario thread of the automation harness. The scenario's code runs on a thread of its own, but it takes
// turns with the main thread: the main thread hands it the turn (resume, once a frame) and waits until the
// scenario blocks in a wait or ends; the scenario's waits hand the turn back until the next frame. So the one
// script state is never touched by both threads at once, and a wait on the desktop runs the host's frames until
// its occurrence or its time instead of hanging them.
class ScenarioThread {
public:
    explicit ScenarioThread(std::function<void()> body);
    ~ScenarioThread();
    ScenarioThread(const ScenarioThread&) = delete;
    ScenarioThread& operator=(const ScenarioThread&) = delete;

    // Main thread: the scenario runs (starting at the first call) until it waits or ends. False once it ended.
    bool resume();
    bool finished() const;
    // Main thread: every wait from now on raises at once, so the scenario ends; runs it to its end.
    void stop();
    // The scenario runs code of `state`: when the state ends, the scenario is stopped first, so that it never
    // goes on in a freed state. Ended from the scenario's own code, its waits raise from then on.
    void endsWith(Host& host, runtime::ScriptState& state);

    // On the scenario thread: whether the caller runs there.
    static bool onScenarioThread();
    // Scenario thread: gives the turn back until the next resume; raises a ScriptError once stopping.
    static void yieldTurn();
    // Scenario thread: yields frame by frame until `ready` holds (true) or the host's clock reaches `deadline`
    // seconds (false). Off the scenario thread it does not block: it answers from `ready` as it stands.
    static bool waitUntil(const Host& host, double deadline, const std::function<bool()>& ready);

private:
    void run();
    void handBack(std::unique_lock<std::mutex>& lock);

    std::function<void()> body_;
    mutable std::mutex mutex_;
    std::condition_variable turnChanged_;
    bool scenarioTurn_ = false;
    bool finished_ = false;
    bool stopping_ = false;
    std::thread thread_;
    Host::Registration stateEnd_;
};

}  // namespace host
