#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/Context.h"
#include "runtime/Function.h"

namespace orvo {

// Notices a long suspension (the first frame after the app returns from the background reports the whole time as
// its elapsed time) and calls the callbacks registered for that length with their selfInst. It is an updateable
// of its context only while it holds a callback. Entries removed during a frame's pass are not called in it, and
// ones registered during it are called from the next frame on. Without a context it registers nothing.
class SyncManager : public Actor, public Updateable {
public:
    struct Entry {
        runtime::FunctionRef callback;
        Value selfInst;
        bool removed = false;
    };

    std::string_view className() const override { return "SyncManager"; }

    // `register` of the class; the name is taken in C++. One function may be registered any number of times.
    void register_(const Value& callback, const Value& selfInst, const Value& suspendDuration);
    // Ends every registration of the function, under every duration.
    void unregister(const Value& callback);
    void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) override;

    // Suspend duration in seconds to its entries, in the order registered.
    std::map<double, std::vector<std::shared_ptr<Entry>>> callbacks;
    bool hasUpdateable = false;
};

}  // namespace orvo
