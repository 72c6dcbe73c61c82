#include "libs/mvc/control/command/UnmapCmd.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/control/Controller.h"
#include "util/globalsBase.h"

namespace orvo {

void UnmapCmd::init(const TableRef& params) {
    Command::init(params);
    eventId_ = params ? params->get("eventId") : Value();
    command_ = params ? params->get("command") : Value();
}

void UnmapCmd::execute(const TableRef& event) {
    auto self = this->self<UnmapCmd>();
    TableRef payload = Event::payload(event).asTable();
    auto fromPayload = [&](const char* key) { return payload ? payload->get(key) : Value(); };
    Value eventId = eventId_.isNil() ? fromPayload("eventId") : eventId_;
    Value command = command_.isNil() ? fromPayload("command") : command_;
    Value dispatcher = fromPayload("dispatcher");
    log(Value(self), "UnmapCmd:execute", runtime::toText(eventId), runtime::toText(command),
        runtime::toText(dispatcher));
    auto context = contextFor("execute");
    if (eventId.isNil() || command.isNil()) {
        logError("UnmapCmd:execute - no eventId or command, nothing unmapped", Value(self));
    } else if (context && context->controller) {
        context->controller->unmapCommand(eventId, command, dispatcher);
    }
    complete();
}

}  // namespace orvo
