#include "libs/mvc/base/Queue.h"

namespace orvo {

void Queue::init(const TableRef&) {
    queue.clear();
    first = 1;
    last = 0;
}

Value Queue::peek() const {
    auto it = queue.find(first);
    return it == queue.end() ? Value() : it->second;
}

void Queue::enqueue(const Value& instance) {
    ++last;
    // A nil item takes its position, as storing nil in a table does.
    if (!instance.isNil()) queue[last] = instance;
}

Value Queue::dequeue() {
    if (isEmpty()) return {};
    Value item = peek();
    queue.erase(first);
    ++first;
    return item;
}

}  // namespace orvo
