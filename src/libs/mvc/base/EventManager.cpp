/*
 * Delivers events to the listeners registered for their id, either at once through pushEvent or
 * from a queue that a later pass empties. Both ways end in dispatch, which finds the id's channel
 * and walks its slots by index. Callbacks may re-enter the manager, so changes are held back:
 * during a pass they wait in the pending lists until applyPending, and a removal from a channel
 * being walked outside a pass only marks its slot until sweep. Closing empties the manager, but
 * channels are kept until the walks under way have ended.
 */
#include "libs/mvc/base/EventManager.h"

#include <algorithm>
#include <cstdint>

#include "util/globalsBase.h"

namespace orvo {

// Marks the channel as walked; the last walk to end sweeps what was removed meanwhile.
struct EventManager::Walk {
    EventManager& manager;
    Channel& channel;
    Walk(EventManager& m, Channel& c) : manager(m), channel(c) {
        ++channel.walking;
        ++manager.walking_;
    }
    // The sweep comes first because the next step may free this very channel, if the manager was
    // closed during the walk. Moving the list into a local empties the member before the channels
    // are destroyed.
    ~Walk() {
        if (--channel.walking == 0 && channel.marked > 0) manager.sweep(channel);
        if (--manager.walking_ == 0 && !manager.closedChannels_.empty()) auto gone = std::move(manager.closedChannels_);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
};

namespace {
// Tags start at 1, so the 0 that a fresh EventId carries in cachedBy matches no manager.
std::uint64_t newCacheTag() {
    static std::uint64_t last = 0;
    return ++last;
}
}  // namespace

EventManager::EventManager() : cacheTag_(newCacheTag()) {}

// A miss is cached too, as null, so repeated events that nobody listens to skip the map search as
// long as the id keeps this manager's tag.
EventManager::Channel* EventManager::channelOf(const EventId& id) const {
    if (id.cachedBy == cacheTag_) return static_cast<Channel*>(id.cachedChannel);
    auto it = textChannels_.find(&id);
    Channel* found = it == textChannels_.end() ? nullptr : it->second.get();
    id.cachedBy = cacheTag_;
    id.cachedChannel = found;
    return found;
}

// Text is looked up with find rather than interned: a text channel keeps its entry alive, so a
// text without a living entry has no channel here.
EventManager::Channel* EventManager::channel(const Value& eventId) const {
    if (eventId.isString()) {
        const EventId* id = EventId::find(eventId.asString());
        return id ? channelOf(*id) : nullptr;
    }
    auto it = otherChannels_.find(eventId);
    return it == otherChannels_.end() ? nullptr : it->second.get();
}

EventManager::Channel& EventManager::channelFor(const Value& eventId) {
    if (Channel* found = channel(eventId)) return *found;
    auto made = std::make_unique<Channel>();
    made->id = eventId;
    // Taken before the pointer moves into a map; the channel itself stays at its address, so the
    // reference remains good.
    Channel& result = *made;
    if (eventId.isString()) {
        made->interned = EventId::intern(eventId.asString());
        const EventId* id = made->interned.get();
        textChannels_.emplace(id, std::move(made));
        // The lookup above may just have cached null for this id. Without this write channelOf
        // would go on answering null and the new channel would never be reached.
        id->cachedBy = cacheTag_;
        id->cachedChannel = &result;
    } else {
        otherChannels_.emplace(eventId, std::move(made));
    }
    return result;
}

void EventManager::addListener(const Value& eventId, const Listener& listener) {
    if (closed_) return;
    if (eventId.isNil()) {
        logAlert("got add listener with nil eventId.");
        return;
    }
    if (!listener.present()) {
        logAlert("got add listener with nil listener.");
        return;
    }
    Channel& target = channelFor(eventId);
    if (processing_) {
        newListeners_.emplace_back(&target, listener);
    } else {
        add(target, listener);
    }
}

void EventManager::removeListener(const Value& eventId, const Listener& listener) {
    if (closed_) return;
    if (eventId.isNil()) {
        logAlert("got remove listener with nil eventId.");
        return;
    }
    if (!listener.present()) {
        logAlert("got remove listener with nil listener.");
        return;
    }
    if (!processing_) {
        if (Channel* target = channel(eventId)) remove(*target, listener);
        return;
    }
    // channelFor makes the channel if the id has none, which gives the pending entry an address to
    // hold. Removing a listener that was never registered then simply finds nothing.
    removeDeferred(&channelFor(eventId), listener);
}

// Also withdraws a matching pending addition: applyPending runs removals before additions, so the
// listener would otherwise be registered after all.
void EventManager::removeDeferred(Channel* target, const Listener& listener) {
    deadListeners_.emplace_back(target, listener);
    auto it = std::find_if(newListeners_.begin(), newListeners_.end(),
                           [&](const auto& p) { return p.first == target && p.second.same(listener); });
    if (it != newListeners_.end()) newListeners_.erase(it);
}

void EventManager::add(Channel& channel, const Listener& listener) {
    // Only live slots count as duplicates, so a listener marked as removed during a walk can be
    // added again and gets a new slot at the end.
    for (const auto& slot : channel.slots)
        if (!slot.removedAt && slot.listener.same(listener)) return;
    channel.slots.push_back({listener, 0});
    if (!listener.dispatcher.isNil()) ++channel.filtered;
}

void EventManager::remove(Channel& channel, const Listener& listener) {
    auto found = std::find_if(channel.slots.begin(), channel.slots.end(),
                              [&](const Slot& s) { return !s.removedAt && s.listener.same(listener); });
    if (found == channel.slots.end()) return;
    if (!found->listener.dispatcher.isNil()) --channel.filtered;
    if (channel.walking > 0) {
        // Incremented before use, so a mark is never the 0 that means live. If serial_ is 4 when a
        // walk begins, a removal during it is marked 5: that walk still sees the slot (5 > 4),
        // while one begun afterwards starts at 5 and skips it.
        found->removedAt = ++serial_;
        ++channel.marked;
    } else {
        channel.slots.erase(found);
    }
}

// Erasing shifts the indexes, so this must run only when no walk is on the channel. The filtered
// count needs no change, as remove lowered it when marking.
void EventManager::sweep(Channel& channel) {
    std::erase_if(channel.slots, [](const Slot& s) { return s.removedAt != 0; });
    channel.marked = 0;
}

// The channel is compared as well, because the same listener may still be registered under another
// id.
bool EventManager::isDead(const Channel* channel, const Listener& listener) const {
    return std::any_of(deadListeners_.begin(), deadListeners_.end(),
                       [&](const auto& p) { return p.first == channel && p.second.same(listener); });
}

void EventManager::postEvent(TableRef&& event) {
    if (event && !closed_) queue_.push_back(std::move(event));
}

void EventManager::pushEvent(const TableRef& event) {
    if (!closed_) dispatch(event);
}

void EventManager::dispatch(const TableRef& event) {
    if (!event) return;
    // The id is not kept: a callback may rewrite the record.
    Channel* target;
    // An event made by Event::make carries its interned id, which leads to the channel without
    // hashing the text; a plain record goes through the general lookup. A nil id has no channel
    // either way.
    if (const EventRecord* record = EventRecord::of(event.get())) {
        const EventId* id = record->internedId();
        target = id ? channelOf(*id) : record->eventId().isNil() ? nullptr : channel(record->eventId());
    } else {
        const Value& idValue = event->ref(Event::EVENT_ID);
        target = idValue.isNil() ? nullptr : channel(idValue);
    }
    if (!target || target->slots.empty()) return;
    // Read once, as the walk began: a callback may change the record.
    Value dispatcher = target->filtered > 0 ? event->get(Event::DISPATCHER) : Value();
    Walk walk(*this, *target);
    // The walk visits the listeners registered when it began: those added meanwhile sit past `count`, those
    // removed meanwhile (outside a pass) are marked later than `began`.
    const unsigned long began = serial_;
    const size_t count = target->slots.size();
    for (size_t i = 0; i < count && !closed_; ++i) {  // closed by an earlier listener of this very event
        // By index: a callback may add listeners and so move the list.
        const Slot& slot = target->slots[i];
        if (slot.removedAt != 0 && slot.removedAt <= began) continue;
        const Listener& listener = slot.listener;
        if (!listener.dispatcher.isNil() && listener.dispatcher != dispatcher) continue;
        if (!deadListeners_.empty() && isDead(target, listener)) continue;
        // Taken off before its callback runs, so an event pushed from inside the callback does not
        // reach it again. Neither branch erases the slot here, since the channel is being walked,
        // so the reference stays valid.
        if (listener.listenOnce) {
            if (processing_) {
                removeDeferred(target, listener);
            } else {
                remove(*target, listener);
            }
        }
        if (!listener.callback) {
            if (!listener.selfReference.isNil())
                logAlert("dispatchEvent " + runtime::toText(target->id) + " listener callback is nil.");
            continue;
        }
        // A thunk gets the listener's target and the event directly. Otherwise the callback is
        // called with the event alone, or with selfReference ahead of it when there is one.
        if (listener.thunk) {
            listener.thunk(listener.target, event);
        } else if (listener.selfReference.isNil()) {
            Value arg(event);
            listener.callback->call(runtime::Args(&arg, 1));
        } else {
            Value args[] = {listener.selfReference, Value(event)};
            listener.callback->call(args);
        }
    }
}

void EventManager::pass() {
    processing_ = true;
    // taken_ was left empty by the previous pass, so the swap also empties queue_. Events posted
    // by callbacks land in queue_ and wait for the next pass.
    taken_.swap(queue_);
    size_t next = 0;
    struct PassGuard {
        EventManager& manager;
        size_t& next;
        ~PassGuard() {
            auto& taken = manager.taken_;
            if (next < taken.size() && !manager.closed_) {
                // Raised out of a callback: what the pass had not dispatched yet goes first next time.
                manager.queue_.insert(manager.queue_.begin(), taken.begin() + static_cast<long>(next), taken.end());
            }
            taken.clear();
            manager.processing_ = false;
            manager.applyPending();
        }
    } guard{*this, next};
    while (next < taken_.size() && !closed_) dispatch(taken_[next++]);
}

// Removals go first, so a listener removed and then added again in one pass ends up registered.
// The other way round, the addition would be dropped as a duplicate and the removal would then
// take the listener out.
void EventManager::applyPending() {
    if (!deadListeners_.empty()) {
        auto dead = std::move(deadListeners_);
        deadListeners_.clear();
        for (const auto& [target, listener] : dead) remove(*target, listener);
    }
    if (!newListeners_.empty()) {
        auto added = std::move(newListeners_);
        newListeners_.clear();
        for (const auto& [target, listener] : added) add(*target, listener);
    }
}

// Reaches only the waiting events; those a running pass has already taken are still dispatched.
void EventManager::clearAllEvents() { queue_.clear(); }

void EventManager::close() {
    if (closed_) return;
    closed_ = true;
    // Interned ids may outlive the channels and still cache their addresses under the old tag.
    // With a new tag those entries no longer match, and channelOf searches the emptied map
    // instead.
    cacheTag_ = newCacheTag();
    // Moved out before they go: what the dropped records hold may call back into the manager as it is freed.
    auto texts = std::move(textChannels_);
    auto others = std::move(otherChannels_);
    auto added = std::move(newListeners_);
    auto dead = std::move(deadListeners_);
    auto queue = std::move(queue_);
    textChannels_.clear();
    otherChannels_.clear();
    newListeners_.clear();
    deadListeners_.clear();
    queue_.clear();
    // A walk under way stands on its channel and may be calling one of its listeners, whose record keeps the
    // listener's object alive: the channels go when the walks end.
    if (walking_ > 0) {
        for (auto& [id, held] : texts) closedChannels_.push_back(std::move(held));
        for (auto& [id, held] : others) closedChannels_.push_back(std::move(held));
    }
}

// During a pass this shows the state before the pending changes: deferred removals are still
// listed and deferred additions are not.
std::vector<Listener> EventManager::listenersOf(const Value& eventId) const {
    std::vector<Listener> out;
    const Channel* found = channel(eventId);
    if (!found) return out;
    for (const auto& slot : found->slots)
        if (!slot.removedAt) out.push_back(slot.listener);
    return out;
}

}  // namespace orvo
