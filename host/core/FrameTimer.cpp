/*
 * Fires timers by the host's frame time. Waiting timers sit in a schedule keyed by due time and
 * sequence number, and each tick takes them from the front while they are due. Timers created or
 * held over during a tick wait in a second list and join the schedule at its end. A handle's phase
 * tells which of the two holds it, and killing relies on that.
 */
#include "host/core/FrameTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/NumberText.h"

namespace host {

namespace {
// Frame times are sums of float frame lengths: the tolerance keeps ten frames of 0.1 s at one second.
constexpr double kTolerance = 1e-9;
// Bounds one timer's calls in a pass: at a period of 0.001 s, a 5 s frame would otherwise bring
// 5000.
constexpr int kMaxRoundsPerPass = 1000;
}  // namespace

class FrameTimer::Handle : public TimerHandle {
public:
    enum class Phase { Deferred, Scheduled, Firing, Ended };

    void kill() override {
        // Keeps the handle alive while the timer's containers let go of it.
        auto keep = std::static_pointer_cast<TimerHandle>(shared_from_this());
        if (auto* module = module_.module()) {
            module->killTimer(keep);
        } else {
            end();
        }
    }
    void end() {
        phase = Phase::Ended;
        callback.drop();
    }
    // Ended, or its state has.
    bool over() const { return phase == Phase::Ended || !callback.pending(); }

    Handles<FrameTimer>::Link module_;
    double period = 0;
    double roundsLeft = 1;
    KeptCallback callback;
    Key key{};
    Phase phase = Phase::Scheduled;
    // The pass that roundsInPass belongs to; reschedule resets the count when it differs from the
    // current one.
    unsigned long pass = 0;
    int roundsInPass = 0;
};

FrameTimer::FrameTimer(Host& host, Journal& journal) : Timer(journal), host_(host) {
    registrations_.push_back(host_.addFrameTask(Host::FramePhase::Timers, [this](double) { tick(); }));
}

FrameTimer::~FrameTimer() {
    // Owners and callbacks may hold the handles: ending them breaks those cycles.
    for (auto& [key, timer] : schedule_) timer->end();
    for (auto& timer : deferred_) timer->end();
}

std::shared_ptr<TimerHandle> FrameTimer::doCreateTimer(double seconds, double repeatCount, const runtime::Value& owner,
                                                       const runtime::FunctionRef& callback) {
    // Written as a negation so that NaN is caught too.
    if (!(seconds >= 0)) {
        host_.write("Timer.createTimer: invalid duration " + runtime::numberText(seconds) + ", using 0");
        seconds = 0;
    }
    auto timer = std::make_shared<Handle>();
    handles_.link(timer->module_);
    timer->period = seconds;
    if (std::isnan(repeatCount)) {
        timer->roundsLeft = 1;
    } else {
        // Zero or less repeats without end, as infinity minus 1 stays infinity; 2.5 becomes 3
        // rounds.
        timer->roundsLeft = repeatCount <= 0 ? std::numeric_limits<double>::infinity() : std::ceil(repeatCount);
    }
    timer->callback = host_.keepCurrent(owner, callback);
    timer->key = {host_.time() + seconds, nextSeq_++};
    // A timer made by a callback waits for a later tick, even with no delay; otherwise a chain of
    // them could keep this loop going.
    if (ticking_) {
        timer->phase = Handle::Phase::Deferred;
        deferred_.push_back(timer);
    } else {
        schedule_.emplace(timer->key, timer);
    }
    return timer;
}

void FrameTimer::tick() {
    if (ticking_) return;  // a frame run from inside a callback leaves the timers to the outer one
    ticking_ = true;
    ++pass_;
    const double now = host_.time();
    while (!schedule_.empty()) {
        auto it = schedule_.begin();
        if (it->first.due > now + kTolerance) break;
        HandleRef timer = it->second;
        // Taken out before the call, so the callback can kill or create timers without upsetting
        // the loop; `timer` keeps the handle alive.
        schedule_.erase(it);
        if (timer->over()) {  // its state ended: it goes without a call
            timer->end();
            continue;
        }
        timer->phase = Handle::Phase::Firing;
        timer->roundsLeft -= 1;
        host_.callBack(timer->callback, {runtime::Value(timer)});
        if (timer->over()) {  // killed, or its state ended meanwhile
            timer->end();
            continue;
        }
        if (timer->roundsLeft <= 0) {
            timer->end();
            continue;
        }
        reschedule(timer, now);
    }
    for (auto& timer : deferred_) {
        timer->phase = Handle::Phase::Scheduled;
        schedule_.emplace(timer->key, timer);
    }
    deferred_.clear();
    ticking_ = false;
}

void FrameTimer::reschedule(const HandleRef& timer, double now) {
    if (timer->pass != pass_) {
        timer->pass = pass_;
        timer->roundsInPass = 0;
    }
    // Counted from the due time, not from now, so late frames cause no drift: due at 1 with period
    // 1, a tick at 3.5 fires for 1, 2 and 3 and leaves 4.
    timer->key.due += timer->period;
    if (timer->period <= 0 || ++timer->roundsInPass >= kMaxRoundsPerPass) {
        // A zero period fires once per pass. A timer at the limit skips its backlog and is next
        // due no earlier than one period from now.
        timer->key.due = std::max(timer->key.due, now + timer->period);
        timer->phase = Handle::Phase::Deferred;
        deferred_.push_back(timer);
        return;
    }
    timer->phase = Handle::Phase::Scheduled;
    schedule_.emplace(timer->key, timer);
}

void FrameTimer::doKill(const std::shared_ptr<TimerHandle>& handle) {
    auto& timer = static_cast<Handle&>(*handle);
    switch (timer.phase) {
        case Handle::Phase::Scheduled:
            // The key still matches the entry, since reschedule changes it only while the timer is
            // out of the schedule.
            schedule_.erase(timer.key);
            break;
        case Handle::Phase::Deferred:
            std::erase_if(deferred_, [&](const HandleRef& t) { return t.get() == &timer; });
            break;
        // A firing timer is in neither container; tick sees that it has ended once the callback
        // returns.
        case Handle::Phase::Firing:
        case Handle::Phase::Ended:
            break;
    }
    timer.end();
}

// A timer whose callback is running is in neither container and is not counted.
size_t FrameTimer::activeCount() const {
    auto live = [](const HandleRef& t) { return !t->over(); };
    return std::count_if(schedule_.begin(), schedule_.end(), [&](const auto& e) { return live(e.second); }) +
           std::count_if(deferred_.begin(), deferred_.end(), live);
}

}  // namespace host
