#pragma once

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/Value.h"

namespace runtime {

// A field name known where it is written (the framework's own keys: "eventId", "payload", ...): looked up
// without building a key value first.
struct Key {
    constexpr explicit Key(std::string_view name) : text(name) {}
    std::string_view text;
};

// The runtime's table, always held by reference (TableRef): a write through one holder is seen by all.
// Keys 1..n live in the array part; other keys keep their insertion order. Traversal is the array part in
// order, then the other keys in insertion order. Storing nil removes a key; 1 and 1.0 are one key.
class Table {
public:
    // A derived record's named fields, kept in fixed places ahead of its keyed entries (after the array part in
    // traversal) and reached through the ordinary API under their names; a field holding nil is absent.
    struct Fields {
        size_t count;
        const std::string_view* names;
        int (*find)(std::string_view name);  // the field of that name, or -1
        const Value& (*get)(const Table& self, size_t field);
        void (*set)(Table& self, size_t field, Value value);
    };

    Table() = default;
    // Held by reference only: a copy would lose a derived record's fields.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    static TableRef make() { return std::make_shared<Table>(); }
    // A list: {v1, v2, ...}
    static TableRef array(std::initializer_list<Value> values);
    // A record: {{k1, v1}, {k2, v2}, ...}; nil values are skipped
    static TableRef record(std::initializer_list<std::pair<Value, Value>> entries);

    Value get(const Value& key) const { return ref(key); }
    Value get(Key key) const { return ref(key); }
    Value operator[](const Value& key) const { return get(key); }
    // The stored value itself, nil() when absent; valid until the table is next written.
    const Value& ref(const Value& key) const;
    const Value& ref(Key key) const;
    // Throws ScriptError for a nil or NaN key, as the runtime does.
    void set(const Value& key, Value value);
    void set(Key key, Value value);
    bool has(const Value& key) const { return !get(key).isNil(); }

    // Length of the array part: the keys 1, 2, ... up to the first missing index.
    size_t length() const;
    // Number of keys of any kind.
    size_t count() const;
    bool empty() const { return count() == 0; }

    void append(Value v) { set(static_cast<double>(length() + 1), std::move(v)); }
    // The runtime's table.insert(t, pos, v): later elements move up.
    void insert(size_t pos, Value v);
    // The runtime's table.remove(t, pos): later elements move down; gives the removed value.
    Value removeAt(size_t pos);

    // Calls f(key, value) in traversal order. f may return bool: false stops. Assigning to existing keys
    // (nil included) while traversing is allowed; keys added meanwhile may or may not be visited.
    template <class F>
    void forEach(F&& f) const;

    std::vector<std::pair<Value, Value>> entries() const;
    // Every key goes (a derived record's fields too), and the behaviour table.
    void clear();

    // The behaviour table (the runtime's per-table record of operations), or null.
    const TableRef& metatable() const { return meta_; }
    void setMetatable(TableRef meta) { meta_ = std::move(meta); }

    // The named fields of a derived record, or null for a plain table.
    const Fields* fields() const { return fields_; }

protected:
    explicit Table(const Fields& fields) : fields_(&fields) {}

private:
    struct Entry {
        Value key;
        Value value;
    };
    static bool arrayIndex(const Value& key, size_t& index);
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // Up to this many keyed entries are found by a scan, without an index.
    static constexpr size_t kInlineKeys = 8;
    template <class K>
    size_t find(const K& key) const;
    void setKeyed(Value key, Value value, size_t found);
    // Stores into the derived record's field of that name, when it has one.
    bool setField(std::string_view name, Value& value);
    // Out of line, so that the traversal of plain tables stays small: false when the visit stopped.
    bool visitFields(bool (*visit)(void*, const Value&, const Value&), void* context) const;
    void reindex();
    void migrateFromHash();
    void compactIfSparse();

    const Fields* fields_ = nullptr;
    std::vector<Value> arr_;   // key i+1 at arr_[i]; holes are nil, never at the end
    size_t firstHole_ = 0;     // index of the first nil in arr_, or arr_.size()
    std::vector<Entry> hash_;  // insertion order; removed entries keep their place with a nil value
    // Only past kInlineKeys entries, and apart, so that the many small tables stay small.
    using Index = std::unordered_map<Value, size_t, ValueHash, ValueKeyEq>;
    std::unique_ptr<Index> index_;
    size_t liveHash_ = 0;
    TableRef meta_;

public:
    // A new table of the same keys and values, one level deep (nested tables are shared), without the
    // behaviour table, with room for `room` more keyed entries. The second form tells `tableEntry(key, value)`
    // of each entry whose key or value is a table.
    TableRef copy(size_t room = 0) const {
        return copy(room, [](const Value&, const Value&) {});
    }
    template <class F>
    TableRef copy(size_t room, F&& tableEntry) const {
        auto out = make();
        copyInto(*out, room, tableEntry);
        return out;
    }
    // The same into `out`, a new empty table, perhaps a derived record: a key naming one of its fields goes to
    // the field.
    template <class F>
    void copyInto(Table& out, size_t room, F&& tableEntry) const;

private:
    // After a copy into a derived record: the entries under a field's name move to the field.
    void moveEntriesToFields();
};

// The blocks of freed records of one size, kept for the next ones: a frame makes and frees records by the
// hundred, more than the allocator keeps at hand for one size. Main thread only.
class BlockPool {
public:
    void* take(size_t size) {
        if (!free_) return ::operator new(size);
        Block* block = free_;
        free_ = block->next;
        --kept_;
        return block;
    }
    void give(void* p, size_t size) {
        if (kept_ == kMaxKept) return ::operator delete(p, size);
        free_ = new (p) Block{free_};
        ++kept_;
    }

private:
    static constexpr size_t kMaxKept = 1024;
    struct Block {
        Block* next;
    };
    Block* free_ = nullptr;
    size_t kept_ = 0;
};

template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    template <class U>
    explicit PooledAllocator(const PooledAllocator<U>&) {}
    static BlockPool& pool() {
        static auto* blocks = new BlockPool();  // never freed: records held by statics may outlive it
        return *blocks;
    }
    T* allocate(size_t n) { return n == 1 ? static_cast<T*>(pool().take(sizeof(T))) : std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) {
        if (n == 1) {
            pool().give(p, sizeof(T));
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }
    template <class U>
    bool operator==(const PooledAllocator<U>&) const {
        return true;
    }
};

// A record made in a pooled block; a plain one under the address sanitizer, which must see each block freed.
template <class T, class... A>
std::shared_ptr<T> makePooled(A&&... args) {
#if defined(__SANITIZE_ADDRESS__)
    return std::make_shared<T>(std::forward<A>(args)...);
#else
    return std::allocate_shared<T>(PooledAllocator<T>(), std::forward<A>(args)...);
#endif
}

// t[key] where t may be absent or no table: nil then.
inline Value field(const TableRef& t, const Value& key) { return t ? t->get(key) : Value(); }
inline Value field(const Value& t, const Value& key) { return t.isTable() ? t.asTable()->get(key) : Value(); }

template <class F>
void Table::forEach(F&& f) const {
    auto visit = [&](const Value& k, const Value& v) -> bool {
        if constexpr (std::is_same_v<std::invoke_result_t<F, const Value&, const Value&>, bool>) {
            return f(k, v);
        } else {
            f(k, v);
            return true;
        }
    };
    for (size_t i = 0; i < arr_.size(); ++i) {
        if (arr_[i].isNil()) continue;
        Value v = arr_[i];
        if (!visit(Value(static_cast<double>(i + 1)), v)) return;
    }
    if (fields_) [[unlikely]] {
        using Visit = decltype(visit);
        auto call = [](void* f, const Value& k, const Value& v) { return (*static_cast<Visit*>(f))(k, v); };
        if (!visitFields(call, &visit)) return;
    }
    for (size_t i = 0; i < hash_.size(); ++i) {
        if (hash_[i].value.isNil()) continue;
        Value k = hash_[i].key;
        Value v = hash_[i].value;
        if (!visit(k, v)) return;
    }
}

template <class F>
void Table::copyInto(Table& out, size_t room, F&& tableEntry) const {
    if (fields_) [[unlikely]] {
        // A derived record's fields become keys (or the other record's fields), in traversal order.
        forEach([&](const Value& k, const Value& v) {
            out.set(k, v);
            if (k.isTable() || v.isTable()) tableEntry(k, v);
        });
        return;
    }
    // Entry for entry, tombstones included, so that the index's positions hold and nothing is hashed again.
    if (!arr_.empty()) out.arr_ = arr_;
    out.firstHole_ = firstHole_;
    if (!hash_.empty() || room > 0) {
        out.hash_.reserve(hash_.size() + room);
        out.hash_.insert(out.hash_.end(), hash_.begin(), hash_.end());
    }
    out.liveHash_ = liveHash_;
    if (index_) out.index_ = std::make_unique<Index>(*index_);
    if (out.fields_ && liveHash_ > 0) out.moveEntriesToFields();
    for (size_t i = 0; i < arr_.size(); ++i)
        if (arr_[i].isTable()) tableEntry(Value(static_cast<double>(i + 1)), arr_[i]);
    for (const Entry& e : hash_)
        if (!e.value.isNil() && (e.key.isTable() || e.value.isTable())) tableEntry(e.key, e.value);
}

}  // namespace runtime
