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

// Every table's keys and values visited one by one, through the leaf.
Value walkAll(const Value& value, const CopyLeaf& leaf) {
    auto pass = [&](const Value& v) { return leaf ? leaf(v) : v; };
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

// A table copied whole, one level deep, with the entries that hold a table noted for the walk below.
struct Opened {
    const Table* source;
    TableRef copy;
    std::vector<std::pair<Value, const Table*>> tables;  // key, and the table held under it
    size_t next = 0;
};

// With no leaf and no table key, only what is a table needs work: each table is copied whole and its table
// values are then replaced by their copies. Null when a table key turns up, which walkAll handles.
TableRef copyTables(const Table& root, size_t room) {
    bool tableKey = false;
    auto open = [&](const Table& source, size_t extra) {
        Opened opened{&source, nullptr, {}, 0};
        opened.copy = source.copy(extra, [&](const Value& k, const Value& v) {
            if (k.isTable())
                tableKey = true;
            else
                opened.tables.emplace_back(k, v.asTable().get());
        });
        return opened;
    };
    Opened first = open(root, room);
    if (tableKey) return nullptr;
    if (first.tables.empty()) return first.copy;
    // The sources stay alive through `root` for the whole walk, and nothing writes them meanwhile.
    TableRef out = first.copy;
    std::unordered_map<const Table*, TableRef> copies{{&root, out}};
    std::unordered_set<const Table*> onPath{&root};
    std::vector<Opened> stack;
    stack.push_back(std::move(first));
    while (!stack.empty()) {
        Opened& top = stack.back();
        if (top.next == top.tables.size()) {
            onPath.erase(top.source);
            stack.pop_back();
            continue;
        }
        const auto& [key, held] = top.tables[top.next++];
        if (onPath.contains(held)) continue;  // a cycle: the copy keeps sharing it
        auto [it, fresh] = copies.try_emplace(held);
        if (!fresh) {
            top.copy->set(key, Value(it->second));
            continue;
        }
        Opened child = open(*held, 0);
        if (tableKey) return nullptr;
        it->second = child.copy;
        top.copy->set(key, Value(child.copy));
        onPath.insert(held);
        stack.push_back(std::move(child));  // `top` is not used past here
    }
    return out;
}

}  // namespace

Value deepCopy(const Value& value, const CopyLeaf& leaf) {
    if (value.isTable() && !leaf) {
        if (auto copy = copyTables(*value.asTable(), 0)) return Value(std::move(copy));
    }
    return walkAll(value, leaf);
}

TableRef deepCopy(const TableRef& table, size_t room) {
    if (!table) return Table::make();
    if (auto copy = copyTables(*table, room)) return copy;
    return walkAll(Value(table), {}).asTable();
}

}  // namespace host
