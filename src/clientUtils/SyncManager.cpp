/*
 * Keeps callbacks sorted by a threshold in seconds and calls those whose threshold a frame's
 * elapsed time exceeds. register_ and unregister change the map, update works on a copy of its due
 * lists, and the shared Entry objects tie the two together. hasUpdateable follows whether the map
 * holds anything, so the context is joined with the first entry and left with the last.
 */
#include "clientUtils/SyncManager.h"

#include <cmath>

#include "util/globalsBase.h"

namespace orvo {

void SyncManager::register_(const Value& callback, const Value& selfInst, const Value& suspendDuration) {
    log("SyncManager:register", suspendDuration);
    // NaN is no duration either: no elapsed time is bigger than it.
    if (!suspendDuration.isNumber() || !(suspendDuration.asNumber() > 0)) {
        log("SyncManager ERROR !! suspendDuration must be a valid value bigger than 0 !!!");
        return;
    }
    if (!callback.isFunction()) {
        logError("SyncManager:register - the callback is no function");
        return;
    }
    // Asked before anything is stored, so a failed registration leaves no entry behind that no
    // frame would ever reach.
    auto context = contextFor("register");
    if (!context) return;
    callbacks[suspendDuration.asNumber()].push_back(std::make_shared<Entry>(Entry{callback.asFunction(), selfInst}));
    if (!hasUpdateable) {
        context->addUpdateable(self<SyncManager>());
        hasUpdateable = true;
    }
}

void SyncManager::unregister(const Value& callback) {
    log("SyncManager:unregister");
    // The loop header does not advance: erase already returns the next duration.
    for (auto it = callbacks.begin(); it != callbacks.end();) {
        std::erase_if(it->second, [&](const std::shared_ptr<Entry>& entry) {
            if (Value(entry->callback) != callback) return false;
            log("found callback, removing it.");
            // update may be running with its own copy of the list; the mark reaches it through the
            // shared entry, the erase does not.
            entry->removed = true;
            return true;
        });
        if (it->second.empty()) {
            log("current suspendDurationTable for ", it->first, "suspendDuration is empty, removing it.");
            it = callbacks.erase(it);
        } else {
            ++it;
        }
    }
    if (hasUpdateable && callbacks.empty()) {
        log("self.callbacks is empty, removing Updateable.");
        if (auto context = this->context()) context->removeUpdateable(self<SyncManager>());
        hasUpdateable = false;
    }
}

void SyncManager::update(double dt, std::optional<double>, std::optional<double>) {
    // The lists as they stand when the frame comes; a removal marks its entry, so it is skipped.
    std::vector<std::pair<double, std::vector<std::shared_ptr<Entry>>>> due;
    // Strictly bigger: a frame of 30 seconds calls the entries under 10, but not those under 30 or
    // 60. The copy is needed because a callback may register or unregister, which would change the
    // map and its lists under a running loop.
    for (const auto& [duration, entries] : callbacks)
        if (dt > duration) due.emplace_back(duration, entries);
    for (const auto& [duration, entries] : due) {
        log("SyncManager dt", dt, "is bigger than suspendDuration", duration, "calling all the relevant callbacks.");
        for (const auto& entry : entries)
            if (!entry->removed) (*entry->callback)({entry->selfInst});
    }
}

}  // namespace orvo
