#include "libs/mvc/base/Stack.h"

namespace orvo {

void Stack::init(const TableRef&) { stack.clear(); }

Value Stack::get() const { return stack.empty() ? Value() : stack.back(); }

Value Stack::getBase() const { return stack.empty() ? Value() : stack.front(); }

void Stack::push(const Value& instance) {
    // Appending nil to a list leaves it as it was.
    if (!instance.isNil()) stack.push_back(instance);
}

void Stack::pop() {
    if (!stack.empty()) stack.pop_back();
}

}  // namespace orvo
