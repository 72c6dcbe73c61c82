#pragma once

#include <memory>
#include <string_view>

#include "host/HostModule.h"
#include "runtime/Function.h"

namespace host {

// A timer as scripts hold it.
class TimerHandle : public runtime::Object {
public:
    std::string_view className() const override { return "Timer"; }
    bool isHostData() const override { return true; }
    // Stops the timer for good: none of its callbacks runs afterwards, not even a round due in the same frame.
    virtual void kill() = 0;
};

// One-shot and repeating timers on the host's frame clock.
// - `seconds` may be fractional. A negative or NaN duration counts as 0 (with a log line): the timer fires in
//   the next frame.
// - `repeatCount` is the number of rounds: 1 fires once, n fires n times, 0 or less repeats until killed. A
//   fractional count rounds up; NaN counts as 1.
// - The callback gets the owner first when one was given, then the handle. It runs in the script state that was
//   current at createTimer; when that state ends its timers go without a call.
// - A frame that covers several rounds catches up: every round due is fired, in the order of the due times
//   across all timers (creation order on a tie), bounded by the rounds left. A repeating timer fires at most
//   1000 rounds in one frame (the rest of such a backlog is dropped), and one of duration 0 once per frame.
// - A timer created while the frame's timers fire first fires in a later frame.
class Timer : public HostModule {
public:
    static constexpr std::string_view kName = "Timer";
    explicit Timer(Journal& journal) : HostModule(kName, journal) {}
    std::shared_ptr<TimerHandle> createTimer(double seconds, double repeatCount, const runtime::Value& owner,
                                             const runtime::FunctionRef& callback) {
        return journalled("createTimer", &Timer::doCreateTimer, seconds, repeatCount, owner, callback);
    }

protected:
    virtual std::shared_ptr<TimerHandle> doCreateTimer(double seconds, double repeatCount, const runtime::Value& owner,
                                                       const runtime::FunctionRef& callback) = 0;
    // A handle's kill, journalled as the module's "kill": an implementation's handles come here while it lives.
    void killTimer(const std::shared_ptr<TimerHandle>& timer) { journalled("kill", &Timer::doKill, timer); }
    virtual void doKill(const std::shared_ptr<TimerHandle>& timer) = 0;
};

}  // namespace host
