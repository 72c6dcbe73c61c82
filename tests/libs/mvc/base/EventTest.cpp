/*
 * An event made by the library must behave to its users like an ordinary table, though it keeps
 * its id, dispatcher and payload in fields of its own. The tests read and write the same keys on
 * an event and on a plain table and compare traversal, count, length and copies. They also check
 * which parts a shallow and a deep copy share, and that interned ids live as long as an event
 * holds them.
 */
#include "libs/mvc/base/Event.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/core/DeepCopy.h"

using orvo::Event;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {
// Nested tables are written as the word "table", so results can be compared without depending on
// which table it is. The order of the entries is the order of the traversal.
std::vector<std::string> traversal(const TableRef& t) {
    std::vector<std::string> out;
    t->forEach([&](const Value& k, const Value& v) {
        out.push_back(runtime::toText(k) + "=" + (v.isTable() ? std::string("table") : runtime::toText(v)));
    });
    return out;
}
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST(Event, AMadeEventReadsAsTheRecordItStandsFor) {
    auto event = Event::make("E", "d");
    EXPECT_EQ(event->get("eventId"), Value("E"));
    EXPECT_EQ(event->get(Event::DISPATCHER), Value("d"));
    // No payload given: an empty record, the same one on every read and through every road.
    const Value payload = event->get("payload");
    ASSERT_TRUE(payload.isTable());
    EXPECT_TRUE(payload.asTable()->empty());
    EXPECT_EQ(Event::payload(event), payload);
    EXPECT_EQ(event->ref(Value("payload")), payload);
    EXPECT_EQ(traversal(event), (std::vector<std::string>{"eventId=E", "dispatcher=d", "payload=table"}));
    EXPECT_EQ(event->count(), 3u);
    EXPECT_FALSE(event->has("context"));

    EXPECT_EQ(Event::make()->get("eventId"), Value("EVENT"));
    auto given = Table::make();
    EXPECT_EQ(Event::payload(Event::make("E", {}, given)), Value(given));
    // The two keys are the id and the payload, which counts although none was given.
    EXPECT_EQ(Event::make("E")->count(), 2u);  // no dispatcher, no key
}

TEST(Event, ItsFieldsBehaveAsKeysOfAPlainTable) {
    // The same writes on a plain record and on a made event leave the same keys and values.
    auto payload = Table::make();
    TableRef plain = Table::record({{"eventId", "E"}, {"dispatcher", "d"}, {"payload", payload}});
    TableRef event = Event::make("E", "d", payload);
    // The writes accumulate on both tables, so each comparison also covers the earlier ones. Keys
    // are sorted first because an event may visit its keys in another order than a plain table.
    auto both = [&](auto&& write) {
        write(plain);
        write(event);
        EXPECT_EQ(sorted(traversal(event)), sorted(traversal(plain)));
        EXPECT_EQ(event->count(), plain->count());
        EXPECT_EQ(event->length(), plain->length());
        EXPECT_EQ(sorted(traversal(event->copy())), sorted(traversal(plain)));
    };
    both([](const TableRef& t) { t->set(Value("context"), "c"); });
    both([](const TableRef& t) { t->set("extra", 1); });
    both([](const TableRef& t) { t->set(1, "first"); });
    // Setting nil removes the key, so the count must drop on the event just as it does on the
    // plain table, even though the value sits in a field there.
    both([](const TableRef& t) { t->set("dispatcher", Value()); });
    both([](const TableRef& t) { t->set(Value("payload"), Value()); });
    both([](const TableRef& t) { t->set(Event::EVENT_ID, 5); });
    both([](const TableRef& t) { t->set("eventId", Value()); });
    EXPECT_FALSE(event->has("eventId"));
    EXPECT_FALSE(event->has("payload"));  // removed, not made again
    both([](const TableRef& t) { t->set("payload", "text"); });
    EXPECT_EQ(event->entries().size(), plain->count());

    // Traversal: array part, the event's fields, then the other keys; a write while traversing is allowed.
    EXPECT_EQ(traversal(event), (std::vector<std::string>{"1=first", "payload=text", "context=c", "extra=1"}));
    // This overwrites the value of each key while it is being visited. The array entry, the event
    // fields and the other keys all go through it.
    event->forEach([&](const Value& k, const Value&) { event->set(k, "seen"); });
    EXPECT_EQ(event->get("context"), Value("seen"));
    EXPECT_EQ(event->get("extra"), Value("seen"));
}

TEST(Event, ACopyHasTheFieldsAndSharesTheEmptyPayload) {
    auto event = Event::make("E");
    auto copy = event->copy();
    EXPECT_EQ(copy->fields(), nullptr);  // a plain table
    EXPECT_EQ(copy->get("eventId"), Value("E"));
    EXPECT_EQ(copy->get("payload"), event->get("payload"));  // one level deep: the payload is shared
    // The host bus's per-listener copy goes all the way down, fields included.
    auto deep = host::deepCopy(event, 0);
    EXPECT_EQ(deep->get("eventId"), Value("E"));
    ASSERT_TRUE(deep->get("payload").isTable());
    // The shallow copy above has the same payload table as the event, while the deep copy must
    // have one of its own, or a listener's change to it would show in the original event.
    EXPECT_NE(deep->get("payload"), event->get("payload"));
}

TEST(Event, InternedIdsStayFoundAsOthersGo) {
    const size_t before = orvo::EventId::alive();
    auto name = [](int i) { return "INTERNED_" + std::to_string(i); };
    std::vector<TableRef> kept;
    {
        std::vector<TableRef> all;
        for (int i = 0; i < 300; ++i) all.push_back(Event::make(name(i)));
        // Every third event is kept, 0, 3, up to 297, which makes 100. When the block ends the
        // other 200 are released and their ids go with them.
        for (int i = 0; i < 300; i += 3) kept.push_back(all[i]);
    }
    EXPECT_EQ(orvo::EventId::alive(), before + 100);
    for (int i = 0; i < 300; ++i) {
        const orvo::EventId* id = orvo::EventId::find(name(i));
        if (i % 3 != 0) {
            EXPECT_EQ(id, nullptr);
            continue;
        }
        ASSERT_NE(id, nullptr);
        // Index 6 is kept as number 2, so 6 / 3 finds its event. Comparing pointers proves that
        // the lookup returns the very id object the event holds, and not an equal one.
        EXPECT_EQ(id, orvo::EventRecord::of(kept[i / 3].get())->internedId());
        EXPECT_EQ(Event::eventId(kept[i / 3]), Value(name(i)));
    }
    kept.clear();
    EXPECT_EQ(orvo::EventId::alive(), before);
}
