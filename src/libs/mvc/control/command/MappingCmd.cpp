/*
 * Settles which event id, command and dispatcher a mapping change concerns, then leaves the change
 * itself to the subclass's apply. It completes whether or not anything was applied, so whoever
 * waits for its end moves on.
 */
#include "libs/mvc/control/command/MappingCmd.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/control/Controller.h"
#include "util/globalsBase.h"

namespace orvo {

void MappingCmd::init(const TableRef& params) {
    Command::init(params);
    eventId_ = runtime::field(params, "eventId");
    command_ = runtime::field(params, "command");
}

void MappingCmd::execute(const TableRef& event) {
    Value self(this->self<MappingCmd>());
    Value payload = Event::payload(event);
    // Each field falls back by itself: with only eventId configured, the command still comes from
    // the payload.
    Value eventId = eventId_.isNil() ? runtime::field(payload, "eventId") : eventId_;
    Value command = command_.isNil() ? runtime::field(payload, "command") : command_;
    Value dispatcher = runtime::field(payload, "dispatcher");
    std::string tag(name());
    log(self, tag + ":execute", runtime::toText(eventId), runtime::toText(command), runtime::toText(dispatcher));
    auto context = contextFor("execute");
    // A missing value is logged as an error; a missing context or controller just skips the
    // change.
    if (eventId.isNil() || command.isNil()) {
        logError(tag + ":execute - no eventId or command, nothing " + std::string(done()), self);
    } else if (context && context->controller) {
        apply(*context->controller, eventId, command, dispatcher);
    }
    complete();
}

}  // namespace orvo
