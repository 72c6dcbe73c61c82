#include "host/core/DeepCopy.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/Table.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

struct Frame {
    const Table* source;
    TableRef copy;
    std::vector<std::pair<Value, Value>> entries;
    size_t next = 0;
    std::optional<Value> key;  // the copied key of entries[next], once done
};

}  // namespace

Value deepCopy(const Value& value, const CopyLeaf& leaf) {
    auto pass = [&](const Value& v) { return leaf ? leaf(v) : v; };
    if (!value.isTable()) return pass(value);
    // A flat record, the common one on the bus, needs none of the bookkeeping below.
    const auto& source = value.asTable();
    bool flat = true;
    source->forEach([&](const Value& k, const Value& v) { return flat = !k.isTable() && !v.isTable(); });
    if (flat) {
        auto copy = Table::make();
        source->forEach([&](const Value& k, const Value& v) { copy->set(pass(k), pass(v)); });
        return Value(copy);
    }
    // The sources stay alive through `value` for the whole walk.
    std::unordered_map<const Table*, TableRef> copies;
    std::unordered_set<const Table*> open;
    std::vector<Frame> stack;
    auto copyOf = [&](const Value& v) -> Value {
        const Table* t = v.isTable() ? v.asTable().get() : nullptr;
        if (!t || open.contains(t)) return pass(v);
        auto [it, fresh] = copies.try_emplace(t);
        if (fresh) {
            // Filled later; holders see the filling through the shared reference.
            it->second = Table::make();
            open.insert(t);
            stack.push_back({t, it->second, v.asTable()->entries(), 0, std::nullopt});
        }
        return Value(it->second);
    };
    Value root = copyOf(value);
    // One table at most is opened per step, so a frame below the top is always an ancestor of it.
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            open.erase(top.source);
            stack.pop_back();
            continue;
        }
        if (!top.key) {
            // Opening a frame may move the stack: by index, not by `top`.
            size_t at = stack.size() - 1;
            Value k = top.entries[top.next].first;
            Value copied = copyOf(k);
            stack[at].key = std::move(copied);
            continue;
        }
        TableRef copy = top.copy;
        Value k = std::move(*top.key);
        Value v = top.entries[top.next].second;
        top.key.reset();
        ++top.next;
        copy->set(k, copyOf(v));
    }
    return root;
}

}  // namespace host
