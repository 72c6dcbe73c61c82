#include "libs/mvc/base/Event.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace orvo {

namespace {
// Ids of a few words: hashed a word at a time, a fraction of the standard byte-wise hash.
struct TextHash {
    size_t operator()(std::string_view s) const {
        std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Keyed by the entry's own text. Never freed: events held by statics may outlive any order of destruction.
using Interned = std::unordered_map<std::string_view, EventId*, TextHash>;
Interned& interned() {
    static auto* table = new Interned();
    return *table;
}

constexpr std::string_view kFieldNames[] = {Event::EVENT_ID.text, Event::DISPATCHER.text, Event::PAYLOAD.text,
                                            Event::CONTEXT.text};
}  // namespace

EventIdRef EventId::intern(std::string_view text) {
    auto& table = interned();
    auto found = table.find(text);
    if (found != table.end()) return EventIdRef(found->second);
    auto* made = new EventId(text);
    table.emplace(made->text_.asString(), made);
    return EventIdRef(made);
}

const EventId* EventId::find(std::string_view text) {
    auto& table = interned();
    auto found = table.find(text);
    return found == table.end() ? nullptr : found->second;
}

size_t EventId::alive() { return interned().size(); }

void EventId::release() {
    if (--refs_ > 0) return;
    interned().erase(text_.asString());
    delete this;
}

const runtime::Table::Fields EventRecord::kFields{FIELD_COUNT, kFieldNames, &EventRecord::find, &EventRecord::get,
                                                  &EventRecord::set};

EventRecord::EventRecord(const Value& eventId, const Value& dispatcher, const Value& payload)
    : Table(kFields), dispatcher_(dispatcher), payload_(payload) {
    if (eventId.isNil()) {
        interned_ = EventId::intern("EVENT");
    } else {
        setId(eventId);
    }
    emptyPayload_ = payload_.isNil();
}

void EventRecord::setId(const Value& id) {
    if (id.isString()) {
        interned_ = EventId::intern(id.asString());
        id_ = Value();
    } else {
        interned_ = EventIdRef();
        id_ = id;
    }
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
            return event.eventId();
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
            event.setId(value);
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
