/*
 * Keeps a table in two stores, a dense vector for keys 1..n and an insertion-ordered entry list,
 * with a derived record's named fields between them. Reads and writes choose by key: list index
 * first, then named field, then keyed entry. A removed keyed entry stays as a nil tombstone, so
 * the positions held by index_ remain good until a compaction renumbers them. Writes keep
 * firstHole_, liveHash_ and index_ in step with the two vectors, because length, lookup and count
 * rely on them.
 */
#include "runtime/Table.h"

#include <cmath>

#include "runtime/ScriptError.h"

namespace runtime {

namespace {
// Integral keys beyond this stay in the keyed part; the array part is for lists.
constexpr double kMaxArrayKey = 1u << 30;

// Applied before a key is stored, so traversal hands back 0 even if the table was written with -0.
Value normalisedKey(const Value& key) {
    if (key.isNumber() && key.asNumber() == 0) return Value(0.0);  // -0 is 0
    return key;
}
}  // namespace

// A nil leaves no hole: append writes at length() + 1 and drops a nil there, so {1, nil, 2}
// becomes {1, 2}.
TableRef Table::array(std::initializer_list<Value> values) {
    auto t = make();
    for (const auto& v : values) t->append(v);
    return t;
}

// For a key given twice the later value wins, and a keyed entry keeps its first position.
TableRef Table::record(std::initializer_list<std::pair<Value, Value>> entries) {
    auto t = make();
    for (const auto& [k, v] : entries) t->set(k, v);
    return t;
}

bool Table::arrayIndex(const Value& key, size_t& index) {
    if (!key.isNumber()) return false;
    double d = key.asNumber();
    // Written as a negated range so that NaN is refused too. The range test also comes before the
    // cast, which is undefined for doubles that do not fit. Key 3 gives index 2; 0 and 2.5 give
    // false.
    if (!(d >= 1 && d <= kMaxArrayKey) || std::floor(d) != d) return false;
    index = static_cast<size_t>(d) - 1;
    return true;
}

template <class K>
size_t Table::find(const K& key) const {
    if (liveHash_ == 0) return kNone;
    if (!index_) {
        for (size_t i = 0; i < hash_.size(); ++i) {
            const Entry& e = hash_[i];
            // A tombstone still holds its key, so a key removed and added again is in hash_ twice;
            // only the live one may match.
            if (e.value.isNil()) continue;
            if constexpr (std::is_same_v<K, std::string_view>) {
                if (e.key.isString() && e.key.asString() == key) return i;
            } else {
                if (e.key == key) return i;
            }
        }
        return kNone;
    }
    auto it = index_->find(key);
    return it == index_->end() ? kNone : it->second;
}

const Value& Table::ref(const Value& key) const {
    size_t i;
    if (arrayIndex(key, i)) {
        // A list key past the end may still be in the keyed part, so the search goes on below.
        if (i < arr_.size()) return arr_[i];
    }
    if (key.isNil()) return nil();
    if (fields_ && key.isString()) {
        int field = fields_->find(key.asString());
        if (field >= 0) return fields_->get(*this, static_cast<size_t>(field));
    }
    size_t found = key.isNumber() && key.asNumber() == 0 ? find(Value(0.0)) : find(key);
    return found == kNone ? nil() : hash_[found].value;
}

const Value& Table::ref(Key key) const {
    if (fields_) {
        int field = fields_->find(key.text);
        if (field >= 0) return fields_->get(*this, static_cast<size_t>(field));
    }
    size_t found = find(key.text);
    return found == kNone ? nil() : hash_[found].value;
}

bool Table::setField(std::string_view name, Value& value) {
    int field = fields_->find(name);
    if (field < 0) return false;
    // The value is moved from only once the field is known to exist; after a false the caller
    // still has it to store elsewhere.
    fields_->set(*this, static_cast<size_t>(field), std::move(value));
    return true;
}

bool Table::visitFields(bool (*visit)(void*, const Value&, const Value&), void* context) const {
    for (size_t i = 0; i < fields_->count; ++i) {
        Value v = fields_->get(*this, i);  // a copy: the visit may write the field
        if (!v.isNil() && !visit(context, Value(fields_->names[i]), v)) return false;
    }
    return true;
}

void Table::set(Key key, Value value) {
    if (fields_ && setField(key.text, value)) return;
    size_t found = find(key.text);
    if (found != kNone) {
        // The entry keeps the key it has, so an empty one is passed.
        setKeyed({}, std::move(value), found);
    } else if (!value.isNil()) {
        setKeyed(Value(key.text), std::move(value), kNone);
    }
}

void Table::set(const Value& key, Value value) {
    if (key.isNil()) throw ScriptError("table index is nil");
    if (key.isNumber() && std::isnan(key.asNumber())) throw ScriptError("table index is NaN");
    size_t i;
    // Index equal to the size appends; anything further goes to the keyed part. With {a, b}, key 3
    // appends while key 5 waits there until 3 and 4 are filled.
    if (arrayIndex(key, i) && i <= arr_.size()) {
        if (i < arr_.size()) {
            bool wasNil = arr_[i].isNil();
            arr_[i] = std::move(value);
            // Clearing key 2 of {a, b, c} sets firstHole_ to 1 and leaves the vector at 3 slots,
            // so length() is 1. Clearing key 3 next pops both trailing nils. Had key 2 been
            // refilled instead, firstHole_ would run on to 3.
            if (arr_[i].isNil()) {
                if (i < firstHole_) firstHole_ = i;
                while (!arr_.empty() && arr_.back().isNil()) arr_.pop_back();
                if (firstHole_ > arr_.size()) firstHole_ = arr_.size();
            } else if (wasNil && i == firstHole_) {
                while (firstHole_ < arr_.size() && !arr_[firstHole_].isNil()) ++firstHole_;
            }
            return;
        }
        if (value.isNil()) return;
        // i == arr_.size(): the list grows; a value stored under this key in the keyed part moves over.
        size_t found = find(key);
        if (found != kNone) setKeyed({}, Value(), found);
        // Must be read before push_back changes the size. If there is an earlier hole, the length
        // stays at that hole.
        bool extendsRun = firstHole_ == arr_.size();
        arr_.push_back(std::move(value));
        if (extendsRun) firstHole_ = arr_.size();
        migrateFromHash();
        return;
    }
    if (fields_ && key.isString() && setField(key.asString(), value)) return;
    Value k = normalisedKey(key);
    size_t found = find(k);
    // Removing an absent key must not add a tombstone.
    if (found == kNone && value.isNil()) return;
    setKeyed(std::move(k), std::move(value), found);
}

// Stores into the keyed part: over the entry at `found`, or as a new entry under `key`.
void Table::setKeyed(Value key, Value value, size_t found) {
    if (found != kNone) {
        hash_[found].value = std::move(value);
        // The slot stays in place, so a traversal that clears entries as it goes keeps its
        // position. `found` must be a live entry, or liveHash_ would be lowered twice.
        if (hash_[found].value.isNil()) {
            if (index_) index_->erase(hash_[found].key);
            --liveHash_;
        }
        return;
    }
    // This may renumber entries, which is harmless here because `found` is kNone and no position
    // is being held.
    compactIfSparse();
    if (hash_.empty()) hash_.reserve(4);
    hash_.push_back({std::move(key), std::move(value)});
    ++liveHash_;
    if (index_) {
        index_->emplace(hash_.back().key, hash_.size() - 1);
    } else if (liveHash_ > kInlineKeys) {
        // The ninth live entry builds the index; later ones are added to it singly.
        reindex();
    }
}

void Table::reindex() {
    index_.reset();
    // An index is given up here, after a compaction, and not when removals bring the count down to
    // the limit.
    if (liveHash_ <= kInlineKeys) return;
    index_ = std::make_unique<Index>();
    for (size_t i = 0; i < hash_.size(); ++i)
        if (!hash_[i].value.isNil()) index_->emplace(hash_[i].key, i);
}

// Restores the rule that the key just after the array part is not in the keyed part. With {a, b}
// and keyed 4 and 5, setting 3 pulls in 4, then 5, and the length goes from 2 to 5.
void Table::migrateFromHash() {
    while (liveHash_ > 0) {
        size_t found = find(Value(static_cast<double>(arr_.size() + 1)));
        if (found == kNone) return;
        bool extendsRun = firstHole_ == arr_.size();
        arr_.push_back(std::move(hash_[found].value));
        setKeyed({}, Value(), found);
        if (extendsRun) firstHole_ = arr_.size();
    }
}

void Table::compactIfSparse() {
    // Runs once at least half of 16 or more slots are dead: 20 slots with 10 live are compacted,
    // with 11 they are not. Insertion order is kept.
    if (hash_.size() < 16 || liveHash_ * 2 > hash_.size()) return;
    std::vector<Entry> live;
    live.reserve(liveHash_);
    for (auto& e : hash_)
        if (!e.value.isNil()) live.push_back(std::move(e));
    hash_ = std::move(live);
    reindex();
}

// Without this a name would exist twice after the copy: lookups would find the field, while count
// and traversal would also meet the keyed entry.
void Table::moveEntriesToFields() {
    for (size_t i = 0; i < hash_.size(); ++i) {
        Entry& e = hash_[i];
        if (e.value.isNil() || !e.key.isString() || fields_->find(e.key.asString()) < 0) continue;
        Value value = std::move(e.value);
        // A moved-from value keeps its type, so nil must be stored for the slot to read as a
        // tombstone.
        e.value = Value();
        if (index_) index_->erase(e.key);
        --liveHash_;
        setField(e.key.asString(), value);
    }
}

void Table::clear() {
    arr_.clear();
    firstHole_ = 0;
    hash_.clear();
    index_.reset();
    liveHash_ = 0;
    meta_.reset();
    if (fields_)
        for (size_t i = 0; i < fields_->count; ++i) fields_->set(*this, i, Value());
}

size_t Table::length() const { return firstHole_; }

// The array part may have holes, so it is scanned; the cost grows with the list, for empty() as
// well.
size_t Table::count() const {
    size_t n = liveHash_;
    if (fields_)
        for (size_t i = 0; i < fields_->count; ++i)
            if (!fields_->get(*this, i).isNil()) ++n;
    for (const auto& v : arr_)
        if (!v.isNil()) ++n;
    return n;
}

void Table::insert(size_t pos, Value v) {
    size_t n = length();
    if (pos < 1 || pos > n + 1) throw ScriptError("bad argument #2 to 'insert' (position out of bounds)");
    // Goes from the top down so that no element is overwritten before it has moved. pos is at
    // least 1, which ends the loop before the unsigned i could wrap.
    for (size_t i = n; i >= pos; --i) set(static_cast<double>(i + 1), get(static_cast<double>(i)));
    set(static_cast<double>(pos), std::move(v));
}

Value Table::removeAt(size_t pos) {
    size_t n = length();
    if (n == 0 || pos < 1 || pos > n) return {};
    Value removed = get(static_cast<double>(pos));
    // Goes upward, each slot taking its successor: {a, b, c} without position 1 passes through {b,
    // c, c}, and clearing the last key leaves {b, c}.
    for (size_t i = pos; i < n; ++i) set(static_cast<double>(i), get(static_cast<double>(i + 1)));
    set(static_cast<double>(n), Value());
    return removed;
}

// The pairs are copies, so the caller may change the table while walking them.
std::vector<std::pair<Value, Value>> Table::entries() const {
    std::vector<std::pair<Value, Value>> out;
    out.reserve(count());
    forEach([&](const Value& k, const Value& v) { out.emplace_back(k, v); });
    return out;
}

}  // namespace runtime
