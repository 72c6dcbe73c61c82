#pragma once

#include <vector>

#include "libs/mvc/base/Event.h"
#include "runtime/Object.h"

namespace orvo {

// Last in, first out, bottom first. Unlike Queue::dequeue, pop gives nothing back.
class Stack : public runtime::Object {
public:
    std::string_view className() const override { return "Stack"; }
    void init(const TableRef& params) override;

    // The top item, or nothing.
    Value get() const;
    // The bottom item, or nothing.
    Value getBase() const;
    void push(const Value& instance);
    void pop();

    std::vector<Value> stack;
};

}  // namespace orvo
