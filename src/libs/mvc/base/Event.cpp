#include "libs/mvc/base/Event.h"

namespace orvo {

TableRef Event::make(const Value& eventId, const Value& dispatcher, const Value& payload) {
    auto event = runtime::Table::make();
    event->set("eventId", eventId.isNil() ? Value("EVENT") : eventId);
    event->set("dispatcher", dispatcher);
    event->set("payload", payload.isNil() ? Value(runtime::Table::make()) : payload);
    return event;
}

TableRef Event::fromParams(const TableRef& params) {
    if (!params) return make();
    return make(params->get("eventId"), params->get("dispatcher"), params->get("payload"));
}

}  // namespace orvo
