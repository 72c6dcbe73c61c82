#pragma once

#include <span>
#include <vector>

#include "RunnerOptions.h"

namespace orvo::desktop {

// The events file's rows in frame order with a cursor: a frame costs only the rows due in it, however many the
// file holds. Rows of one frame keep their order in the file.
class EventSchedule {
public:
    explicit EventSchedule(std::vector<ScheduledEvent> rows = {});

    // The rows due up to `frame` not taken before; valid until the next take.
    std::span<const ScheduledEvent> take(long frame);
    size_t remaining() const { return rows_.size() - next_; }

private:
    std::vector<ScheduledEvent> rows_;
    size_t next_ = 0;
};

}  // namespace orvo::desktop
