#pragma once

#include <string>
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
    std::string_view className() const override { return "EventManager"; }

    void addListener(const Value& eventId, const Listener& listener);
    void removeListener(const Value& eventId, const Listener& listener);
    void postEvent(const TableRef& event);
    void pushEvent(const TableRef& event);
    // One pass: the events posted before it began, first in first out. An error raised by a callback leaves
    // the pass, but the events not yet dispatched go back to the front of the queue and the deferred
    // changes are applied, so nothing is lost and the manager is not left stuck in a pass.
    void processEvents(double dt = 0);
    void clearAllEvents();
    // Drops the listeners, the pending changes and the queue for good; a pass under way dispatches no more.
    void close();

    bool closed() const { return closed_; }
    bool processing() const { return processing_; }
    size_t queuedEvents() const { return queue_.size(); }
    // The listeners registered for an id, in order (empty when none).
    const std::vector<Listener>& listenersOf(const Value& eventId) const;

private:
    void add(const Value& eventId, const Listener& listener);
    void remove(const Value& eventId, const Listener& listener);
    void dispatch(const TableRef& event);
    bool isDead(const Value& eventId, const Listener& listener) const;
    void applyPending();

    bool processing_ = false;
    bool closed_ = false;
    std::vector<TableRef> queue_;
    // Keyed by the id itself: the number 5 and the text "5" are two ids.
    std::unordered_map<Value, std::vector<Listener>, runtime::ValueHash> listeners_;
    std::vector<std::pair<Value, Listener>> newListeners_;
    std::vector<std::pair<Value, Listener>> deadListeners_;
};

}  // namespace orvo
