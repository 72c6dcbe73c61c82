/*
 * Logs a wait time and completes within the same execute call, without any delay.
 */
#include "libs/mvc/control/command/MockWaitCmd.h"

#include "libs/mvc/base/Event.h"
#include "util/globalsBase.h"

namespace orvo {

void MockWaitCmd::init(const TableRef& params) {
    Command::init(params);
    seconds_ = params ? params->get("seconds") : Value();
}

void MockWaitCmd::execute(const TableRef& event) {
    Value seconds = seconds_;
    // Only nil falls back to the payload, so a configured 0 is kept.
    if (seconds.isNil()) {
        Value payload = Event::payload(event);
        if (payload.isTable()) seconds = payload.asTable()->get("seconds");
    }
    log(Value(self<MockWaitCmd>()), "WaitCmd:execute", runtime::toText(seconds));
    complete();
}

}  // namespace orvo
