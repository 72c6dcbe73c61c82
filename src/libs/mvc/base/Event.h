#pragma once

#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

using runtime::TableRef;
using runtime::Value;

// The context event record, a table: `eventId` ("EVENT" when none is given), `dispatcher` (optional) and
// `payload` (an empty record when none is given). A plain record with an `eventId` is accepted wherever an
// event is; events are shared, never copied.
struct Event {
    static constexpr runtime::Key EVENT_ID{"eventId"};
    static constexpr runtime::Key DISPATCHER{"dispatcher"};
    static constexpr runtime::Key PAYLOAD{"payload"};
    static constexpr runtime::Key CONTEXT{"context"};

    static TableRef make(const Value& eventId = {}, const Value& dispatcher = {}, const Value& payload = {});
    // Event.new(params): the same from one record of named fields.
    static TableRef fromParams(const TableRef& params);

    static Value eventId(const TableRef& event) { return event ? event->get(EVENT_ID) : Value(); }
    static Value dispatcher(const TableRef& event) { return event ? event->get(DISPATCHER) : Value(); }
    static Value payload(const TableRef& event) { return event ? event->get(PAYLOAD) : Value(); }
};

}  // namespace orvo
