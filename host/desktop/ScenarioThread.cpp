/*
 * Runs a body on its own thread in strict alternation with the thread that calls resume, using one
 * mutex, one condition variable and scenarioTurn_. resume sets that flag and sleeps until it
 * clears; yieldTurn, through handBack, clears it and sleeps until it is set again. Stopping is
 * cooperative: stop sets stopping_ and keeps resuming, and yieldTurn then throws until the body
 * has unwound.
 */
#include "host/desktop/ScenarioThread.h"

#include "host/Host.h"
#include "runtime/ScriptError.h"

namespace host {

namespace {
// Set by run on its own thread and null on all others, which is how the static waits find their
// object.
thread_local ScenarioThread* runningScenario = nullptr;
}

ScenarioThread::ScenarioThread(std::function<void()> body) : body_(std::move(body)) {}

ScenarioThread::~ScenarioThread() {
    if (thread_.joinable()) {
        // Without this the join would hang on a thread still waiting for its turn.
        stop();
        thread_.join();
    }
}

void ScenarioThread::run() {
    runningScenario = this;
    {
        std::unique_lock lock(mutex_);
        turnChanged_.wait(lock, [&] { return scenarioTurn_; });
    }
    // The body catches what the scenario raises; a stray exception must still hand the turn back.
    try {
        body_();
    } catch (...) {
    }
    std::unique_lock lock(mutex_);
    finished_ = true;
    scenarioTurn_ = false;
    turnChanged_.notify_all();
}

bool ScenarioThread::resume() {
    std::unique_lock lock(mutex_);
    if (finished_) return false;
    if (!thread_.joinable()) {
        lock.unlock();
        thread_ = std::thread([this] { run(); });
        lock.lock();
    }
    scenarioTurn_ = true;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [&] { return !scenarioTurn_; });
    return !finished_;
}

bool ScenarioThread::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void ScenarioThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Never started: nothing of the scenario runs.
        if (!thread_.joinable()) finished_ = true;
    }
    // A body that catches the error and waits again gets it again, so this ends only once the body
    // returns.
    while (resume()) {
    }
}

void ScenarioThread::endsWith(Host& host, runtime::ScriptState& state) {
    stateEnd_ = host.onStateEnd([this, ending = &state](runtime::ScriptState& s) {
        if (&s != ending) return;
        if (runningScenario != this) {
            stop();
            return;
        }
        // Resuming itself would never return: its next wait raises instead.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    });
}

bool ScenarioThread::onScenarioThread() { return runningScenario != nullptr; }

void ScenarioThread::handBack(std::unique_lock<std::mutex>& lock) {
    scenarioTurn_ = false;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [&] { return scenarioTurn_; });
}

void ScenarioThread::yieldTurn() {
    ScenarioThread* self = runningScenario;
    if (!self) return;
    std::unique_lock lock(self->mutex_);
    // Checked on both sides of the wait, because stop may set the flag while this thread sleeps.
    if (!self->stopping_) self->handBack(lock);
    if (self->stopping_) throw runtime::ScriptError("the scenario was stopped: the host is ending");
}

bool ScenarioThread::waitUntil(const Host& host, double deadline, const std::function<bool()>& ready) {
    for (;;) {
        if (ready()) return true;
        if (host.time() >= deadline || !onScenarioThread()) return false;
        yieldTurn();
    }
}

}  // namespace host
