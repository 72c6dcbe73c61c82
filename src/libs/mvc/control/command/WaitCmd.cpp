/*
 * Holds its caller's flow until a host timer fires or one of the listed events arrives. execute
 * arms whichever sources are configured; both callbacks call stop, which marks the wait ended and
 * cancels the other source, and then complete. Only the timer route also posts COMPLETE first.
 */
#include "libs/mvc/control/command/WaitCmd.h"

#include "host/modules/Timer.h"
#include "libs/mvc/base/Event.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo {

namespace {

// The configured record wins over the payload: with seconds 2 in the record and 5 in the payload
// the result is 2. Missing in both gives nil.
Value fromRecordOrPayload(const TableRef& record, const Value& payload, const char* key) {
    Value v = record ? record->get(key) : Value();
    if (v.isNil() && payload.isTable()) v = payload.asTable()->get(key);
    return v;
}

}  // namespace

void WaitCmd::init(const TableRef& params) {
    Command::init(params);
    // Only the two parts are kept: the record holds the context.
    timerRecord_ = params ? params->get("timer").asTable() : nullptr;
    events_ = params ? params->get("events").asTable() : nullptr;
}

void WaitCmd::execute(const TableRef& event) {
    if (started_ || ended_) return;
    started_ = true;
    auto self = this->self<WaitCmd>();
    bool waits = false;

    if (timerRecord_) {
        Value payload = Event::payload(event);
        auto seconds = runtime::toNumber(fromRecordOrPayload(timerRecord_, payload, "seconds"));
        auto rounds = runtime::toNumber(fromRecordOrPayload(timerRecord_, payload, "repeatCount"));
        if (!seconds) {
            // Not the end of the command: listed events can still finish the wait, and without
            // them the check below completes it.
            logError("WaitCmd:execute - no seconds for the timer", Value(self));
        } else if (auto timer = hostModule<host::Timer>("WaitCmd:execute", Value(self))) {
            timer_ = timer->createTimer(*seconds, rounds.value_or(1), Value(self),
                                        runtime::Function::method<&WaitCmd::onComplete, WaitCmd>("onComplete"));
            waits = timer_ != nullptr;
        }
    }
    if (events_ && events_->length() > 0) {
        listening_ = true;
        waits = true;
        for (size_t i = 1; i <= events_->length(); ++i)
            addListener(events_->get(i), Listener::method<&WaitCmd::onEvent>(self));
    }
    if (!waits) {
        // Nothing could ever end it: a sequence waiting on it would hang.
        logAlert("WaitCmd: nothing to wait for, neither seconds nor events", "ERROR");
        stop();
        complete();
    }
}

void WaitCmd::onEvent(runtime::Args) {
    if (ended_) return;
    // Removing the listeners may release the last reference to this object, so it is held until
    // complete has returned.
    auto keep = self<WaitCmd>();
    stop();
    complete();
}

void WaitCmd::onComplete(runtime::Args) {
    if (ended_) return;
    auto keep = self<WaitCmd>();
    // Kills the timer too: a timer of several rounds ends the wait once.
    stop();
    postEvent(Event::make(COMPLETE, {}, Value(runtime::Table::make())));
    complete();
}

// Sets ended_ first, so that a callback arriving during the cancelling returns at once. It walks
// events_ again to remove what execute added, so the list must not change while listening.
void WaitCmd::stop() {
    ended_ = true;
    // Emptied before the kill, so timer_ no longer names the timer while it is being stopped.
    if (auto timer = std::move(timer_)) timer->kill();
    timer_ = nullptr;
    if (listening_) {
        listening_ = false;
        auto self = this->self<WaitCmd>();
        for (size_t i = 1; i <= events_->length(); ++i)
            removeListener(events_->get(i), Listener::method<&WaitCmd::onEvent>(self));
    }
}

void WaitCmd::kill() {
    if (ended_) return;
    auto keep = self<WaitCmd>();
    stop();
    Command::kill();
}

}  // namespace orvo
