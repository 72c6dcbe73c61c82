#include "libs/mvc/base/EventManager.h"

#include <algorithm>

#include "util/globalsBase.h"

namespace orvo {

namespace {
const std::vector<Listener> kNoListeners;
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
    if (processing_) {
        newListeners_.emplace_back(eventId, listener);
    } else {
        add(eventId, listener);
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
        remove(eventId, listener);
        return;
    }
    deadListeners_.emplace_back(eventId, listener);
    auto it = std::find_if(newListeners_.begin(), newListeners_.end(),
                           [&](const auto& p) { return p.first == eventId && p.second.same(listener); });
    if (it != newListeners_.end()) newListeners_.erase(it);
}

void EventManager::add(const Value& eventId, const Listener& listener) {
    auto& list = listeners_[eventId];
    for (const auto& l : list)
        if (l.same(listener)) return;
    list.push_back(listener);
}

void EventManager::remove(const Value& eventId, const Listener& listener) {
    auto it = listeners_.find(eventId);
    if (it == listeners_.end()) return;
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(), [&](const Listener& l) { return l.same(listener); });
    if (found != list.end()) list.erase(found);
    if (list.empty()) listeners_.erase(it);
}

bool EventManager::isDead(const Value& eventId, const Listener& listener) const {
    return std::any_of(deadListeners_.begin(), deadListeners_.end(),
                       [&](const auto& p) { return p.first == eventId && p.second.same(listener); });
}

void EventManager::postEvent(const TableRef& event) {
    if (event && !closed_) queue_.push_back(event);
}

void EventManager::pushEvent(const TableRef& event) {
    if (!closed_) dispatch(event);
}

void EventManager::dispatch(const TableRef& event) {
    Value id = Event::eventId(event);
    if (id.isNil()) return;
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    auto snapshot = it->second;  // changes during the walk do not change whom it visits
    Value dispatcher = Event::dispatcher(event);
    for (const auto& listener : snapshot) {
        if (closed_) return;  // closed by an earlier listener of this very event
        if (!listener.dispatcher.isNil() && listener.dispatcher != dispatcher) continue;
        if (isDead(id, listener)) continue;
        if (listener.listenOnce) removeListener(id, listener);
        if (!listener.callback) {
            if (!listener.selfReference.isNil())
                logAlert("dispatchEvent " + runtime::toText(id) + " listener callback is nil.");
            continue;
        }
        if (listener.selfReference.isNil()) {
            (*listener.callback)({Value(event)});
        } else {
            (*listener.callback)({listener.selfReference, Value(event)});
        }
    }
}

void EventManager::processEvents(double) {
    if (processing_ || closed_) return;  // a nested pass would end the outer one's deferral early
    processing_ = true;
    std::vector<TableRef> taken;
    if (!queue_.empty()) taken.swap(queue_);
    size_t next = 0;
    struct PassGuard {
        EventManager& manager;
        std::vector<TableRef>& taken;
        size_t& next;
        ~PassGuard() {
            if (next < taken.size() && !manager.closed_) {
                // Raised out of a callback: what the pass had not dispatched yet goes first next time.
                manager.queue_.insert(manager.queue_.begin(), taken.begin() + static_cast<long>(next), taken.end());
            }
            manager.processing_ = false;
            manager.applyPending();
        }
    } guard{*this, taken, next};
    while (next < taken.size() && !closed_) {
        TableRef event = taken[next++];
        dispatch(event);
    }
}

void EventManager::applyPending() {
    if (!deadListeners_.empty()) {
        auto dead = std::move(deadListeners_);
        deadListeners_.clear();
        for (const auto& [id, listener] : dead) remove(id, listener);
    }
    if (!newListeners_.empty()) {
        auto added = std::move(newListeners_);
        newListeners_.clear();
        for (const auto& [id, listener] : added) add(id, listener);
    }
}

void EventManager::clearAllEvents() { queue_.clear(); }

void EventManager::close() {
    if (closed_) return;
    closed_ = true;
    // Moved out before they go: what the dropped records hold may call back into the manager as it is freed.
    auto listeners = std::move(listeners_);
    auto added = std::move(newListeners_);
    auto dead = std::move(deadListeners_);
    auto queue = std::move(queue_);
    listeners_.clear();
    newListeners_.clear();
    deadListeners_.clear();
    queue_.clear();
}

const std::vector<Listener>& EventManager::listenersOf(const Value& eventId) const {
    auto it = listeners_.find(eventId);
    return it == listeners_.end() ? kNoListeners : it->second;
}

}  // namespace orvo
