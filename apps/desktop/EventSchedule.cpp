/*
 * Sorts the rows once, then hands them out by moving a cursor forward.
 */
#include "EventSchedule.h"

#include <algorithm>

namespace orvo::desktop {

EventSchedule::EventSchedule(std::vector<ScheduledEvent> rows) : rows_(std::move(rows)) {
    std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
}

std::span<const ScheduledEvent> EventSchedule::take(long frame) {
    // A row whose frame has already passed, say 0, comes with the next take.
    size_t from = next_;
    while (next_ < rows_.size() && rows_[next_].frame <= frame) ++next_;
    return {rows_.data() + from, next_ - from};
}

}  // namespace orvo::desktop
