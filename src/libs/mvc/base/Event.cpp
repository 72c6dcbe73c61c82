#include "libs/mvc/base/Event.h"

#include <cstring>
#include <memory>
#include <vector>

namespace orvo {

namespace {
// Ids of a few words: hashed a word at a time (the last word overlapping the one before), a fraction of the
// standard byte-wise hash.
size_t textHash(std::string_view s) {
    auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 32);
    };
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    std::uint64_t word = 0;
    if (s.size() >= 8) {
        for (size_t i = 0; i + 8 < s.size(); i += 8) {
            std::memcpy(&word, s.data() + i, 8);
            h = mix(h, word);
        }
        std::memcpy(&word, s.data() + s.size() - 8, 8);
    } else {
        for (size_t i = 0; i < s.size(); ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    }
    // Mixed down to the low bits too: the table takes them as the index.
    h = mix(h ^ (word * 0xC4CEB9FE1A85EC53ull), h >> 29) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

// The interned ids by text: open addressing over a power-of-two array at most half full, so that a lookup is
// one hash and mostly one text compare.
class Interned {
public:
    EventId* find(std::string_view text, size_t hash) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = hash & mask(); slots_[i].id; i = (i + 1) & mask())
            if (slots_[i].hash == hash && slots_[i].id->text().asString() == text) return slots_[i].id;
        return nullptr;
    }
    void insert(EventId* id, size_t hash) {
        if ((count_ + 1) * 2 > slots_.size()) resize(slots_.empty() ? 64 : slots_.size() * 2);
        place(id, hash);
        ++count_;
    }
    void erase(const EventId* id, size_t hash) {
        size_t i = hash & mask();
        while (slots_[i].id != id) i = (i + 1) & mask();
        // The rest of the run moves up into the gap where it may, so that lookups need no markers.
        for (size_t j = (i + 1) & mask(); slots_[j].id; j = (j + 1) & mask()) {
            size_t home = slots_[j].hash & mask();
            bool staysPut = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!staysPut) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --count_;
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

// The blocks of freed events, kept for the next ones: a frame makes and frees events by the hundred, more than
// the allocator keeps at hand for one size. Not under the address sanitizer, which must see each block freed.
class BlockPool {
public:
    void* take(size_t size) {
        if (!free_) return ::operator new(size);
        Block* block = free_;
        free_ = block->next;
        --kept_;
        return block;
    }
    void give(void* p, size_t size) {
        if (kept_ == kMaxKept) return ::operator delete(p, size);
        free_ = new (p) Block{free_};
        ++kept_;
    }

private:
    static constexpr size_t kMaxKept = 1024;
    struct Block {
        Block* next;
    };
    Block* free_ = nullptr;
    size_t kept_ = 0;
};

template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    template <class U>
    explicit PooledAllocator(const PooledAllocator<U>&) {}
    static BlockPool& pool() {
        static auto* blocks = new BlockPool();
        return *blocks;
    }
    T* allocate(size_t n) { return n == 1 ? static_cast<T*>(pool().take(sizeof(T))) : std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) {
        if (n == 1) {
            pool().give(p, sizeof(T));
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }
    template <class U>
    bool operator==(const PooledAllocator<U>&) const {
        return true;
    }
};

constexpr std::string_view kFieldNames[] = {Event::EVENT_ID.text, Event::DISPATCHER.text, Event::PAYLOAD.text,
                                            Event::CONTEXT.text};
}  // namespace

EventIdRef EventId::intern(std::string_view text) {
    size_t hash = textHash(text);
    if (EventId* found = interned().find(text, hash)) return EventIdRef(found);
    auto* made = new EventId(text, hash);
    interned().insert(made, hash);
    return EventIdRef(made);
}

const EventId* EventId::find(std::string_view text) { return interned().find(text, textHash(text)); }

size_t EventId::alive() { return interned().size(); }

void EventId::release() {
    if (--refs_ > 0) return;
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
#if defined(__SANITIZE_ADDRESS__)
    return std::make_shared<EventRecord>(eventId, dispatcher, payload);
#else
    return std::allocate_shared<EventRecord>(PooledAllocator<EventRecord>(), eventId, dispatcher, payload);
#endif
}

TableRef Event::fromParams(const TableRef& params) {
    const Value& none = runtime::nil();
    if (!params) return make(none, none, none);
    return make(params->ref(EVENT_ID), params->ref(DISPATCHER), params->ref(PAYLOAD));
}

}  // namespace orvo
