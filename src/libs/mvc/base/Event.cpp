/*
 * Keeps one shared, counted object per event id text in use and implements the event record, a
 * table with four native fields. EventId::intern finds or creates the id in a single hash table,
 * and release takes it out when the last reference goes, so equal texts share one object.
 * Event::make and fromParams build pooled EventRecords; kFields ties their fields to the table
 * interface, where find turns a name into an index for get and set.
 */
#include "libs/mvc/base/Event.h"

#include <cstring>
#include <memory>
#include <vector>

namespace orvo {

namespace {
// The interned ids by text: open addressing over a power-of-two array at most half full, so that a lookup is
// one hash and mostly one text compare.
class Interned {
public:
    EventId* find(std::string_view text, size_t hash) const {
        if (slots_.empty()) return nullptr;
        // The probe stops at the first empty slot, and there is one because the array is at most
        // half full.
        for (size_t i = hash & mask(); slots_[i].id; i = (i + 1) & mask())
            if (slots_[i].hash == hash && slots_[i].id->text().asString() == text) return slots_[i].id;
        return nullptr;
    }
    void insert(EventId* id, size_t hash) {
        // Grows before placing: in 64 slots the 32nd id still fits, and the 33rd, as 66 exceeds
        // 64, doubles them to 128. The text must not be present yet; intern looks first.
        if ((count_ + 1) * 2 > slots_.size()) resize(slots_.empty() ? 64 : slots_.size() * 2);
        place(id, hash);
        ++count_;
    }
    // The id must be in the table, as the search compares addresses and does not stop at an empty
    // slot.
    void erase(const EventId* id, size_t hash) {
        size_t i = hash & mask();
        while (slots_[i].id != id) i = (i + 1) & mask();
        // The rest of the run moves up into the gap where it may, so that lookups need no markers.
        for (size_t j = (i + 1) & mask(); slots_[j].id; j = (j + 1) & mask()) {
            size_t home = slots_[j].hash & mask();
            // An entry stays if its home lies after the gap i and no later than its slot j,
            // counted round the array; moved, it would sit before its home, where find does not
            // look. With the gap at 5, an entry in slot 7 stays if its home is 6 and moves if it
            // is 4. The second form covers the wrap: gap 62 and slot 1 of 64 keep homes 63, 0 and
            // 1.
            bool staysPut = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!staysPut) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --count_;
        // Shrinking waits for less than one eighth full, well below the half that triggers growth,
        // so adding and removing one id in turn does not resize each time. With 128 slots, 16 ids
        // keep them and 15 halve them.
        if (slots_.size() > 64 && count_ * 8 < slots_.size()) resize(slots_.size() / 2);
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        size_t hash = 0;
        EventId* id = nullptr;
    };
    size_t mask() const { return slots_.size() - 1; }
    void place(EventId* id, size_t hash) {
        size_t i = hash & mask();
        while (slots_[i].id) i = (i + 1) & mask();
        slots_[i] = {hash, id};
    }
    void resize(size_t size) {
        auto old = std::move(slots_);
        slots_.assign(size, Slot{});
        for (const auto& slot : old)
            if (slot.id) place(slot.id, slot.hash);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// Never freed: events held by statics may outlive any order of destruction.
Interned& interned() {
    static auto* table = new Interned();
    return *table;
}

// Indexed by the field numbers, so the order here must match them.
constexpr std::string_view kFieldNames[] = {Event::EVENT_ID.text, Event::DISPATCHER.text, Event::PAYLOAD.text,
                                            Event::CONTEXT.text};
}  // namespace

EventIdRef EventId::intern(std::string_view text) {
    size_t hash = runtime::textHash(text);
    if (EventId* found = interned().find(text, hash)) return EventIdRef(found);
    auto* made = new EventId(text, hash);
    interned().insert(made, hash);
    return EventIdRef(made);
}

const EventId* EventId::find(std::string_view text) { return interned().find(text, runtime::textHash(text)); }

size_t EventId::alive() { return interned().size(); }

void EventId::release() {
    if (--refs_ > 0) return;
    // The table holds a bare pointer, so the id has to leave it before being freed, or a later
    // lookup would follow a dead one.
    interned().erase(this, hash_);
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
    // A nil payload is only flagged here; get makes the empty table at the first read, so an event
    // whose payload is not read costs no table.
    emptyPayload_ = payload_.isNil();
}

EventRecord::EventRecord(const EventIdRef& eventId, const Value& dispatcher, const Value& payload)
    : Table(kFields), interned_(eventId), dispatcher_(dispatcher), payload_(payload) {
    emptyPayload_ = payload_.isNil();
}

void EventRecord::setId(const Value& id) {
    // Text goes to interned_ and any other value to id_; the one not used is cleared, so a record
    // has one id at a time.
    if (id.isString()) {
        interned_ = EventId::intern(id.asString());
        id_ = Value();
    } else {
        interned_ = EventIdRef();
        id_ = id;
    }
}

// Length and first letter pick one candidate, and a single full compare settles it: "pointer" gets
// as far as that compare and gives -1. A renamed field must be fitted in here too.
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
                // The flag is cleared so that later reads return this same table and keep what was
                // written into it.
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
            // A nil set on purpose stays nil: with the flag cleared, get does not put a table in
            // its place.
            event.emptyPayload_ = false;
            event.payload_ = std::move(value);
            break;
        default:
            event.context_ = std::move(value);
    }
}

namespace {
// A frame makes and frees events by the hundred: their blocks are kept for the next ones.
template <class Id>
TableRef made(const Id& eventId, const Value& dispatcher, const Value& payload) {
    return runtime::makePooled<EventRecord>(eventId, dispatcher, payload);
}
}  // namespace

TableRef Event::make(const Value& eventId, const Value& dispatcher, const Value& payload) {
    return made(eventId, dispatcher, payload);
}

TableRef Event::make(const EventIdRef& eventId, const Value& dispatcher, const Value& payload) {
    return made(eventId, dispatcher, payload);
}

TableRef Event::fromParams(const TableRef& params) {
    const Value& none = runtime::nil();
    // A missing record gives the id "EVENT", a nil dispatcher and a payload table made when first
    // read.
    if (!params) return make(none, none, none);
    return make(params->ref(EVENT_ID), params->ref(DISPATCHER), params->ref(PAYLOAD));
}

}  // namespace orvo
