#include "libs/mvc/base/Event.h"

namespace orvo {

TableRef Event::make(const Value& eventId, const Value& dispatcher, const Value& payload) {
    auto event = runtime::Table::make();
    event->set(EVENT_ID, eventId.isNil() ? Value("EVENT") : eventId);
    event->set(DISPATCHER, dispatcher);
    event->set(PAYLOAD, payload.isNil() ? Value(runtime::Table::make()) : payload);
    return event;
}

TableRef Event::fromParams(const TableRef& params) {
    if (!params) return make();
    return make(params->ref(EVENT_ID), params->ref(DISPATCHER), params->ref(PAYLOAD));
}

}  // namespace orvo
