#pragma once

#include <cstdint>
#include <map>

#include "libs/mvc/base/Event.h"
#include "runtime/Object.h"

namespace orvo {

// First in, first out. The items sit at the positions `first` to `last`; positions only grow, never reused.
class Queue : public runtime::Object {
public:
    std::string_view className() const override { return "Queue"; }
    void init(const TableRef& params) override;

    Value peek() const;
    void enqueue(const Value& instance);
    // The first item, or nothing on an empty queue (which stays as it was).
    Value dequeue();
    // The position-to-item map itself.
    std::map<int64_t, Value>& getQueue() { return queue; }
    bool isEmpty() const { return first - last == 1; }
    int64_t size() const { return last - first + 1; }

    std::map<int64_t, Value> queue;
    int64_t first = 1;
    int64_t last = 0;
};

}  // namespace orvo
