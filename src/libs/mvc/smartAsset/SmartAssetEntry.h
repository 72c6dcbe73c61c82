#pragma once

#include <optional>

#include "runtime/Function.h"
#include "runtime/Value.h"

namespace orvo {

// One frame's values as the host gives them. Some callers pass the elapsed time alone, so the other two may be
// absent.
struct FrameTime {
    double dt = 0;
    std::optional<double> absoluteDt{};
    std::optional<double> absoluteTime{};

    // From the arguments of a component's update: what is no number is absent (the elapsed time counts as 0).
    static FrameTime fromArgs(runtime::Args args);
    // The values as arguments, the absent ones nil (trailing ones left out).
    runtime::Values toValues() const;
};

// What an entry class instance may offer besides its construction: both are optional.
class EntryUpdate {
public:
    virtual ~EntryUpdate() = default;
    virtual void update(const FrameTime& frame) = 0;
};

class EntryDestroy {
public:
    virtual ~EntryDestroy() = default;
    virtual void destroy() = 0;
};

}  // namespace orvo
