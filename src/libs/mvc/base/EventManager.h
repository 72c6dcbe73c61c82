#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/Listener.h"
#include "runtime/Object.h"

namespace orvo {

// The event bus inside one package. Posted events wait for the next processing pass (one per frame);
// pushed events are dispatched at once. While a pass runs, listener additions and removals are deferred to
// its end: a listener added during a pass hears nothing in it, one removed is not called again in it. Once
// closed (its context destroyed) it holds nothing and takes nothing: posts, pushes and registrations are
// dropped without a line.
class EventManager : public runtime::Object {
public:
    EventManager();
    std::string_view className() const override { return "EventManager"; }

    void addListener(const Value& eventId, const Listener& listener);
    void removeListener(const Value& eventId, const Listener& listener);
    void postEvent(const TableRef& event) { postEvent(TableRef(event)); }
    void postEvent(TableRef&& event);
    void pushEvent(const TableRef& event);
    // One pass: the events posted before it began, first in first out. An error raised by a callback leaves
    // the pass, but the events not yet dispatched go back to the front of the queue and the deferred
    // changes are applied, so nothing is lost and the manager is not left stuck in a pass.
    void processEvents(double = 0) {
        // Idle (nothing queued, nothing pending) or nested (it would end the outer pass's deferral early):
        // nothing to do.
        if (!processing_ && (!queue_.empty() || !newListeners_.empty() || !deadListeners_.empty())) pass();
    }
    void clearAllEvents();
    // Drops the listeners, the pending changes and the queue for good; a pass under way dispatches no more.
    void close();

    bool closed() const { return closed_; }
    bool processing() const { return processing_; }
    size_t queuedEvents() const { return queue_.size(); }
    // The listeners registered for an id, in order (empty when none).
    std::vector<Listener> listenersOf(const Value& eventId) const;

private:
    // A registered listener; a removal while the list is walked only marks it (with the serial of the removal),
    // so the walks under way still see it and later ones do not. Marked slots go when the last walk ends.
    struct Slot {
        Listener listener;
        unsigned long removedAt = 0;
    };
    // The listeners of one event id. Channels are made once per id and kept, so pending changes and walks may
    // hold them by address.
    struct Channel {
        Value id;
        EventIdRef interned;  // a text id's entry, which caches the channel
        std::vector<Slot> slots;
        int walking = 0;
        size_t marked = 0;
        size_t filtered = 0;  // listeners with a dispatcher
    };
    struct Walk;

    void pass();
    Channel* channel(const Value& eventId) const;
    Channel* channelOf(const EventId& id) const;
    Channel& channelFor(const Value& eventId);
    void add(Channel& channel, const Listener& listener);
    void remove(Channel& channel, const Listener& listener);
    void removeDeferred(Channel* channel, const Listener& listener);
    void sweep(Channel& channel);
    void dispatch(const TableRef& event);
    bool isDead(const Channel* channel, const Listener& listener) const;
    void applyPending();

    bool processing_ = false;
    bool closed_ = false;
    int walking_ = 0;  // walks under way, on any channel
    unsigned long serial_ = 0;
    std::vector<TableRef> queue_;
    std::vector<TableRef> taken_;  // the running pass's events; kept between passes for its capacity
    // Text ids by their interned entry; any other id by itself: the number 5 and the text "5" are two ids.
    std::unordered_map<const EventId*, std::unique_ptr<Channel>> textChannels_;
    std::unordered_map<Value, std::unique_ptr<Channel>, runtime::ValueHash> otherChannels_;
    // Tags the channels cached in interned ids as this manager's; unique, and renewed when closed.
    std::uint64_t cacheTag_ = 0;
    std::vector<std::unique_ptr<Channel>> closedChannels_;  // closed during a walk: freed when the walks end
    std::vector<std::pair<Channel*, Listener>> newListeners_;
    std::vector<std::pair<Channel*, Listener>> deadListeners_;
};

}  // namespace orvo
