#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "runtime/CountedRef.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

using runtime::TableRef;
using runtime::Value;

// The context event record, a table: `eventId` ("EVENT" when none is given), `dispatcher` (optional) and
// `payload` (an empty record when none is given). A plain record with an `eventId` is accepted wherever an
// event is; events are shared, never copied.
class EventId;
// A counted hold on an interned id.
using EventIdRef = runtime::CountedRef<EventId>;

struct Event {
    static constexpr runtime::Key EVENT_ID{"eventId"};
    static constexpr runtime::Key DISPATCHER{"dispatcher"};
    static constexpr runtime::Key PAYLOAD{"payload"};
    static constexpr runtime::Key CONTEXT{"context"};

    static TableRef make(const Value& eventId = {}, const Value& dispatcher = {}, const Value& payload = {});
    // The same with a text id interned already.
    static TableRef make(const EventIdRef& eventId, const Value& dispatcher, const Value& payload);
    // Event.new(params): the same from one record of named fields.
    static TableRef fromParams(const TableRef& params);

    static Value eventId(const TableRef& event) { return event ? event->get(EVENT_ID) : Value(); }
    static Value dispatcher(const TableRef& event) { return event ? event->get(DISPATCHER) : Value(); }
    static Value payload(const TableRef& event) { return event ? event->get(PAYLOAD) : Value(); }
};

// A text event id, interned: one entry per text that an event or a channel names, freed with the last of them.
// A manager keeps in it the channel it last found for the id, so that delivery finds its listeners without
// hashing or comparing the text. Events live on the main thread: the counts are plain.
class EventId {
public:
    // The entry for the text, made when none is alive.
    static EventIdRef intern(std::string_view text);
    // The entry for the text when one is alive, else null.
    static const EventId* find(std::string_view text);
    // Entries alive.
    static size_t alive();

    const Value& text() const { return text_; }

    // The event manager's: the channel its owner (a manager serial) found for this id.
    mutable std::uint64_t cachedBy = 0;
    mutable void* cachedChannel = nullptr;

    EventId(const EventId&) = delete;
    EventId& operator=(const EventId&) = delete;

private:
    friend EventIdRef;
    EventId(std::string_view text, size_t hash) : text_(text), hash_(hash) {}
    void hold() { ++refs_; }
    void release();

    Value text_;
    size_t hash_;
    unsigned refs_ = 0;
};

// The record `Event::make` gives: a table whose four event fields sit in fixed places (one allocation for the
// whole event), the empty payload made when first read. Any other key lives in the table as usual.
class EventRecord final : public runtime::Table {
public:
    EventRecord(const Value& eventId, const Value& dispatcher, const Value& payload);
    EventRecord(const EventIdRef& eventId, const Value& dispatcher, const Value& payload);

    // The table as an event record, or null: a pointer compare, no cast.
    static EventRecord* of(const runtime::Table* table) {
        return table && table->fields() == &kFields ? static_cast<EventRecord*>(const_cast<runtime::Table*>(table))
                                                    : nullptr;
    }

    const Value& eventId() const { return interned_ ? interned_->text() : id_; }
    // The interned id when the id is a text, else null.
    const EventId* internedId() const { return interned_.get(); }
    const Value& dispatcher() const { return dispatcher_; }
    void setDispatcher(Value dispatcher) { dispatcher_ = std::move(dispatcher); }
    void setContext(Value context) { context_ = std::move(context); }

private:
    enum Field : size_t { ID, DISPATCHER_FIELD, PAYLOAD_FIELD, CONTEXT_FIELD, FIELD_COUNT };
    static const Fields kFields;
    static int find(std::string_view name);
    static const Value& get(const runtime::Table& self, size_t field);
    static void set(runtime::Table& self, size_t field, Value value);

    void setId(const Value& id);

    EventIdRef interned_;  // a text id
    Value id_;             // any other id
    Value dispatcher_;
    mutable Value payload_;
    Value context_;
    mutable bool emptyPayload_ = false;  // payload_ is nil but reads as an empty record, made on first read
};

}  // namespace orvo
