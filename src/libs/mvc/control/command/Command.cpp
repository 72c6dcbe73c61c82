/*
 * Keeps a command listed with its context and sends out its end. Both complete and error go
 * through announce, which calls the matching direct listener at once if one is set and otherwise
 * posts an event carrying the command. The destructor undoes the listing made through init.
 */
#include "libs/mvc/control/command/Command.h"

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "util/globalsBase.h"

namespace orvo {

void Command::init(const TableRef& params) {
    if (Context* context = initContext(params)) {
        context->addCommand(*this);
    } else if (auto earlier = this->context()) {
        earlier->addCommand(*this);
    }
}

Command::~Command() {
    // A copy starts with an empty Listing, so destroying it leaves the original's entry in place.
    if (listing_.context) listing_.context->removeCommand(*this);
}

void Command::execute(const TableRef&) { complete(); }

void Command::complete(const Value&) { announce(COMMAND_COMPLETE, completeListener, "complete"); }

void Command::kill() {}

void Command::error(const Value&) { announce(COMMAND_ERROR, errorListener, "error"); }

void Command::announce(const char* eventId, const std::optional<EndListener>& listener, const char* operation) {
    auto self = this->self<Command>();
    if (!listener) {
        postEvent(Event::make(eventId, {}, Value(runtime::Table::record({{"command", Value(self)}}))));
        return;
    }
    // Copied: the callback may clear or replace the listener while it runs.
    EndListener direct = *listener;
    // A set listener takes the event's place even without a callback, so no event follows here.
    if (!direct.callback) {
        logError(std::string("Command:") + operation + " - end listener without callback", Value(self));
        return;
    }
    (*direct.callback)({direct.selfReference, Value(runtime::Table::record({{"dispatcher", Value(self)}}))});
}

}  // namespace orvo
