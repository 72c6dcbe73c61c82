/*
 * Keeps the text from init for execute to log beside the event's id, with a table payload shown
 * only as "(a record)".
 */
#include "demo/DemoGreetCmd.h"

#include "libs/mvc/base/Event.h"
#include "util/globalsBase.h"

namespace orvo::demo {

void DemoGreetCmd::init(const TableRef& params) {
    Command::init(params);
    text_ = params ? params->get("text") : Value();
}

void DemoGreetCmd::execute(const TableRef& event) {
    Value payload = Event::payload(event);
    log("DemoGreetCmd", text_, Event::eventId(event), payload.isTable() ? Value("(a record)") : payload);
    complete();
}

}  // namespace orvo::demo
