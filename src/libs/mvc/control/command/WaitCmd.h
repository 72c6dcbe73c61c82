#pragma once

#include <memory>
#include <string>

#include "libs/mvc/control/command/Command.h"

namespace host {
class TimerHandle;
}

namespace orvo {

// Completes after a host timer (`timer` = {seconds, repeatCount}; a missing value comes from the triggering
// event's payload) or on the first of its listed `events`, from any dispatcher, whichever comes first; the
// other is cancelled. It ends once: the first timer round ends it, later rounds never reach it. While it
// waits, the host timer (its owner) and the event manager's listener records keep it alive.
class WaitCmd : public Command {
public:
    static constexpr const char* COMPLETE = "WAITCMD_WAIT_COMPLETE_EVENT";
    // Named for the packages; the wait itself never posts it.
    static constexpr const char* WAIT = "WAITCMD_WAIT_EVENT";

    std::string_view className() const override { return "WaitCmd"; }
    void init(const TableRef& params) override;

    void execute(const TableRef& event) override;
    // Kills the timer and removes the event listeners; announces nothing.
    void kill() override;

    // A listed event; args[0] is the event.
    void onEvent(runtime::Args args);
    // The timer's call back: posts "WAITCMD_WAIT_COMPLETE_EVENT", then completes.
    void onComplete(runtime::Args args = {});

    bool waiting() const { return started_ && !ended_; }
    const std::shared_ptr<host::TimerHandle>& timer() const { return timer_; }

private:
    void stop();

    TableRef timerRecord_;
    TableRef events_;
    std::shared_ptr<host::TimerHandle> timer_;
    bool listening_ = false;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace orvo
