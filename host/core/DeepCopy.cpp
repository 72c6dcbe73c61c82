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
// values are then replaced by their copies. False when a table key turns up, which walkAll handles.
bool copyTables(const Table& root, Table& out, size_t room) {
    bool tableKey = false;
    auto open = [&](const Table& source, Table& into, size_t extra) {
        Opened opened{&source, nullptr, {}, 0};
        source.copyInto(into, extra, [&](const Value& k, const Value& v) {
            if (k.isTable())
                tableKey = true;
            else
                opened.tables.emplace_back(k, v.asTable().get());
        });
        return opened;
    };
    Opened first = open(root, out, room);
    if (tableKey) return false;
    if (first.tables.empty()) return true;
    // The sources stay alive through `root` for the whole walk, and nothing writes them meanwhile. The root is on
    // the path throughout, so no entry maps to its copy.
    std::unordered_map<const Table*, TableRef> copies;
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
        Table& into = top.copy ? *top.copy : out;
        const auto& [key, held] = top.tables[top.next++];
        if (onPath.contains(held)) continue;  // a cycle: the copy keeps sharing it
        auto [it, fresh] = copies.try_emplace(held);
        if (!fresh) {
            into.set(key, Value(it->second));
            continue;
        }
        auto copy = Table::make();
        Opened child = open(*held, *copy, 0);
        if (tableKey) return false;
        child.copy = copy;
        it->second = copy;
        into.set(key, Value(std::move(copy)));
        onPath.insert(held);
        stack.push_back(std::move(child));  // `top` is not used past here
    }
    return true;
}

}  // namespace

Value deepCopy(const Value& value, const CopyLeaf& leaf) {
    if (value.isTable() && !leaf) {
        auto copy = Table::make();
        if (copyTables(*value.asTable(), *copy, 0)) return Value(std::move(copy));
    }
    return walkAll(value, leaf);
}

TableRef deepCopy(const TableRef& table, size_t room) {
    auto copy = Table::make();
    if (table) deepCopyInto(table, *copy, room);
    return copy;
}

void deepCopyInto(const TableRef& table, Table& out, size_t room) {
    if (copyTables(*table, out, room)) return;
    // A table key: walked whole, then taken over one level deep (nothing else holds the walk's copy).
    out.clear();
    walkAll(Value(table), {}).asTable()->copyInto(out, room, [](const Value&, const Value&) {});
}

}  // namespace host
