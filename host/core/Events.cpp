/*
 * Keeps listeners by event id and delivers payloads to them; buttons use the same registry under
 * ids of their own. A delivery walks its list by index and hands each listener a separate record.
 * Listeners may add, replace or remove registrations meanwhile, so removal only drops the
 * callback, and the dead entries are swept out when the last walk over that list ends. Event
 * dispatch reaches listeners of all states, while the removals by listener id touch just those of
 * the calling state.
 */
#include "host/modules/Events.h"

#include <algorithm>

#include "host/Host.h"
#include "host/core/DeepCopy.h"
#include "runtime/Table.h"

namespace host {

using runtime::Value;

// A delivered record: the payload's copy with `eventId` in a field of its own, which shares the registry's
// text until a listener writes it.
class Events::Record final : public runtime::Table {
public:
    Record() : Table(kFields) {}
    // Sharing the text spares building a new value for each listener.
    void shareId(const IdTextRef& id) {
        shared_ = id;
        own_ = Value();
    }

private:
    static constexpr std::string_view kNames[] = {"eventId"};
    static const Fields kFields;
    static int find(std::string_view name) { return name == kNames[0] ? 0 : -1; }
    // The one field has index 0, so get and set ignore the index.
    static const Value& get(const Table& self, size_t) {
        const auto& record = static_cast<const Record&>(self);
        return record.shared_.get() ? record.shared_.get()->text : record.own_;
    }
    static void set(Table& self, size_t, Value value) {
        auto& record = static_cast<Record&>(self);
        // Only this record lets go of the shared text. With it gone, a listener that writes nil
        // reads nil back, not the id.
        record.shared_ = IdTextRef();
        record.own_ = std::move(value);
    }

    IdTextRef shared_;
    Value own_;
};

const runtime::Table::Fields Events::Record::kFields{1, kNames, &Record::find, &Record::get, &Record::set};

Events::Events(Host& host, Journal& journal) : HostModule(kName, journal), host_(host) {}

runtime::StateId Events::caller() {
    auto* state = runtime::ScriptState::current();
    return state ? state->id() : 0;
}

template <class Match>
void Events::removeFrom(Registry::iterator it, Match match) {
    // Dropped, not erased: a walk may be indexing this list. sweep erases at once when none is,
    // and may erase the whole list, so `it` must not be used afterwards.
    for (auto& reg : it->second.regs)
        if (match(reg)) reg.callback.drop();
    it->second.dirty = true;
    sweep(it);
}

// The registrations that are gone leave the list, and an empty list the registry; during a walk only at its end.
void Events::sweep(Registry::iterator it) {
    Listeners& list = it->second;
    if (list.walking > 0) {
        list.dirty = true;
        return;
    }
    std::erase_if(list.regs, [](const Registration& r) { return !r.live(); });
    // With no walk left, none of the replaced callbacks can still be running from here.
    list.retired.clear();
    list.dirty = false;
    if (list.regs.empty()) registry_.erase(it);
}

std::optional<std::string> Events::idOf(const Value& listenerId) {
    if (listenerId.isNil()) return std::nullopt;
    return runtime::toText(listenerId);
}

// The literal is split after "\x01" because "b" is a hex digit and would be read as part of the
// escape.
std::string Events::buttonEventId(std::string_view buttonKey) {
    // A control character keeps button keys apart from every event id a package can name.
    return "\x01"
           "button:" +
           std::string(buttonKey);
}

void Events::add(const std::string& eventId, const Value& owner, const runtime::FunctionRef& callback,
                 const Value& listenerId) {
    auto it = registry_.find(eventId);
    // This may erase the list, so `it` is not used again and the list is looked up or created
    // below.
    if (it != registry_.end()) sweep(it);
    Registration reg{idOf(listenerId), host_.keepCurrent(owner, callback), nextSeq_++};
    Listeners& list = registry_[eventId];
    if (!list.idText.get()) list.idText = IdTextRef(new IdText{Value(eventId)});
    // Registrations without a listener id are never merged: adding the same callback twice keeps
    // both.
    if (reg.listenerId) {
        for (auto& existing : list.regs) {
            // The same id in another state is a different listener and stays.
            if (existing.listenerId == reg.listenerId && existing.callback.state() == reg.callback.state()) {
                existing.callback.drop();
                // A walk may be calling the one replaced: its callback stays held until the walks end.
                if (list.walking > 0) {
                    list.retired.push_back(std::move(existing.callback));
                    list.dirty = true;
                }
                // The newcomer takes the old position but a new sequence number, so a walk already
                // under way passes over it.
                existing = std::move(reg);
                return;
            }
        }
    }
    list.regs.push_back(std::move(reg));
}

void Events::doListenTo(const std::string& eventId, const Value& owner, const runtime::FunctionRef& callback,
                        const Value& listenerId) {
    add(eventId, owner, callback, listenerId);
}

void Events::doRemoveEventListener(const std::string& eventId, const Value& listenerId) {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return;
    auto id = idOf(listenerId);
    auto from = caller();
    // A nil listener id matches the registrations made without one, since two empty optionals
    // compare equal.
    removeFrom(it, [&](const Registration& r) { return r.callback.state() == from && r.listenerId == id; });
}

void Events::doRemoveAllEventListeners(const Value& listenerId) {
    auto id = idOf(listenerId);
    // Here nil removes nothing, unlike in doRemoveEventListener.
    if (!id) return;
    auto from = caller();
    for (auto it = registry_.begin(); it != registry_.end();) {
        // Taken first, because removeFrom may erase the node `it` stands on.
        auto next = std::next(it);
        removeFrom(it, [&](const Registration& r) { return r.callback.state() == from && r.listenerId == id; });
        it = next;
    }
}

Value Events::Sender::journalValue() const {
    auto* sender = runtime::ScriptState::current();
    return sender ? Value(sender->name()) : Value("host");
}

void Events::doDispatch(const std::string& eventId, const Value& payload, const Value& target, Sender) {
    deliver(eventId, payload, idOf(target));
}

void Events::deliver(std::string_view eventId, const Value& payload, const std::optional<std::string>& target) {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return;
    // The depth counts nested deliveries of all events together, so two events that dispatch each
    // other also reach the limit.
    if (depth_ >= kMaxDispatchDepth) {
        std::string_view shown = eventId.starts_with('\x01') ? eventId.substr(1) : eventId;
        host_.write("[ERROR] Events: dispatch of \"" + std::string(shown) + "\" nested deeper than " +
                    std::to_string(kMaxDispatchDepth) + ", not delivered");
        return;
    }
    // The list stays where it is while walked (the registry's nodes do not move, and it is not erased meanwhile);
    // an iterator would not survive a rehash.
    struct Walk {
        Events& events;
        Listeners& list;
        std::string_view eventId;
        Walk(Events& e, Listeners& l, std::string_view id) : events(e), list(l), eventId(id) {
            ++events.depth_;
            ++list.walking;
        }
        // Runs also when the loop is left by an exception, so the counts stay balanced.
        ~Walk() {
            --events.depth_;
            if (--list.walking == 0 && list.dirty) events.sweep(events.registry_.find(eventId));
        }
    } walk(*this, it->second, eventId);
    Listeners& list = it->second;
    // Two limits keep newcomers out of this walk: `count` leaves out those appended, and the
    // sequence number those that replaced an entry within it. If the next number is 7 at the
    // start, a replacement gets 7 or more and is skipped.
    const unsigned long long startSeq = nextSeq_;
    const size_t count = list.regs.size();
    for (size_t i = 0; i < count; ++i) {
        // By index: a listener may add others, which moves the list.
        const Registration& reg = list.regs[i];
        if (!reg.live() || reg.seq >= startSeq) continue;
        // Several registrations can share the target id, one per state, and each gets the event.
        if (target && reg.listenerId != target) continue;
        // A copy all the way down: a listener writing into a nested table must not reach later listeners or the
        // sender.
        auto record = runtime::makePooled<Record>();
        if (payload.isTable()) deepCopyInto(payload.asTable(), *record, 0);
        // Set after the copy, so the event's id wins over an `eventId` in the payload. A payload
        // that is no table leaves this as the record's only content.
        record->shareId(list.idText);
        host_.callBackHeld(reg.callback, Value(std::move(record)));
    }
}

void Events::doListenToButton(const std::string& buttonKey, const Value& owner, const runtime::FunctionRef& callback,
                              const Value& listenerId) {
    add(buttonEventId(buttonKey), owner, callback, listenerId);
}

void Events::removeButtonListeners(const std::string& buttonKey) {
    auto it = registry_.find(buttonEventId(buttonKey));
    if (it == registry_.end()) return;
    // Every state's listeners for the button go, not just the caller's.
    removeFrom(it, [](const Registration&) { return true; });
}

void Events::doPressButton(const std::string& buttonKey, const Value& payload) {
    deliver(buttonEventId(buttonKey), payload, std::nullopt);
}

bool Events::hasButtonListener(const std::string& buttonKey) const {
    return listenerCount(buttonEventId(buttonKey)) > 0;
}

size_t Events::listenerCount(const std::string& eventId) const {
    auto it = registry_.find(eventId);
    if (it == registry_.end()) return 0;
    const auto& regs = it->second.regs;
    // Dropped entries can stay in the list until a sweep, so its size would count too many.
    return std::count_if(regs.begin(), regs.end(), [](const Registration& r) { return r.live(); });
}

}  // namespace host
