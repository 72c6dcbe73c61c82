#include "libs/mvc/base/Event.h"

#include <memory>

namespace orvo {

namespace {
constexpr std::string_view kFieldNames[] = {Event::EVENT_ID.text, Event::DISPATCHER.text, Event::PAYLOAD.text,
                                            Event::CONTEXT.text};
}  // namespace

const runtime::Table::Fields EventRecord::kFields{FIELD_COUNT, kFieldNames, &EventRecord::find, &EventRecord::get,
                                                  &EventRecord::set};

EventRecord::EventRecord(const Value& eventId, const Value& dispatcher, const Value& payload)
    : Table(kFields), id_(eventId.isNil() ? Value("EVENT") : eventId), dispatcher_(dispatcher), payload_(payload) {
    emptyPayload_ = payload_.isNil();
}

int EventRecord::find(std::string_view name) {
    int field = -1;
    if (name.size() == 7) {  // three of the names have seven letters: the first one tells them apart
        switch (name[0]) {
            case 'e':
                field = ID;
                break;
            case 'p':
                field = PAYLOAD_FIELD;
                break;
            case 'c':
                field = CONTEXT_FIELD;
                break;
        }
    } else if (name.size() == 10) {
        field = DISPATCHER_FIELD;
    }
    return field >= 0 && name == kFieldNames[field] ? field : -1;
}

const Value& EventRecord::get(const runtime::Table& self, size_t field) {
    const auto& event = static_cast<const EventRecord&>(self);
    switch (field) {
        case ID:
            return event.id_;
        case DISPATCHER_FIELD:
            return event.dispatcher_;
        case PAYLOAD_FIELD:
            if (event.emptyPayload_) {
                event.emptyPayload_ = false;
                event.payload_ = runtime::Table::make();
            }
            return event.payload_;
        default:
            return event.context_;
    }
}

void EventRecord::set(runtime::Table& self, size_t field, Value value) {
    auto& event = static_cast<EventRecord&>(self);
    switch (field) {
        case ID:
            event.id_ = std::move(value);
            break;
        case DISPATCHER_FIELD:
            event.dispatcher_ = std::move(value);
            break;
        case PAYLOAD_FIELD:
            event.emptyPayload_ = false;
            event.payload_ = std::move(value);
            break;
        default:
            event.context_ = std::move(value);
    }
}

TableRef Event::make(const Value& eventId, const Value& dispatcher, const Value& payload) {
    return std::make_shared<EventRecord>(eventId, dispatcher, payload);
}

TableRef Event::fromParams(const TableRef& params) {
    if (!params) return make();
    return make(params->ref(EVENT_ID), params->ref(DISPATCHER), params->ref(PAYLOAD));
}

}  // namespace orvo
