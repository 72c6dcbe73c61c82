#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "host/Host.h"
#include "host/modules/Timer.h"

namespace host {

// The Timer module on the host's frame clock: fires due timers in the frame's timer phase.
class FrameTimer : public Timer {
public:
    FrameTimer(Host& host, Journal& journal);
    ~FrameTimer() override;

    // Timers that will still fire: for idle checks and tests.
    size_t activeCount() const;

private:
    class Handle;
    using HandleRef = std::shared_ptr<Handle>;
    struct Key {
        double due;
        unsigned long long seq;
        bool operator<(const Key& o) const { return std::tie(due, seq) < std::tie(o.due, o.seq); }
    };

    std::shared_ptr<TimerHandle> doCreateTimer(double seconds, double repeatCount, const runtime::Value& owner,
                                               const runtime::FunctionRef& callback) override;
    void doKill(const std::shared_ptr<TimerHandle>& timer) override;
    void tick();
    void reschedule(const HandleRef& timer, double now);

    Host& host_;
    std::map<Key, HandleRef> schedule_;
    // Created or put off during a pass: scheduled when the pass ends.
    std::vector<HandleRef> deferred_;
    unsigned long long nextSeq_ = 1;
    unsigned long pass_ = 0;
    bool ticking_ = false;
    // Declared last: they unregister before the rest of the module goes.
    std::vector<Host::Registration> registrations_;
    Handles<FrameTimer> handles_{*this};
};

}  // namespace host
