#include "runtime/Table.h"

#include <cmath>

#include "runtime/ScriptError.h"

namespace runtime {

namespace {
// Integral keys beyond this stay in the keyed part; the array part is for lists.
constexpr double kMaxArrayKey = 1u << 30;

Value normalisedKey(const Value& key) {
    if (key.isNumber() && key.asNumber() == 0) return Value(0.0);  // -0 is 0
    return key;
}
}  // namespace

TableRef Table::array(std::initializer_list<Value> values) {
    auto t = make();
    for (const auto& v : values) t->append(v);
    return t;
}

TableRef Table::record(std::initializer_list<std::pair<Value, Value>> entries) {
    auto t = make();
    for (const auto& [k, v] : entries) t->set(k, v);
    return t;
}

bool Table::arrayIndex(const Value& key, size_t& index) {
    if (!key.isNumber()) return false;
    double d = key.asNumber();
    if (!(d >= 1 && d <= kMaxArrayKey) || std::floor(d) != d) return false;
    index = static_cast<size_t>(d) - 1;
    return true;
}

Value Table::get(const Value& key) const {
    size_t i;
    if (arrayIndex(key, i)) {
        if (i < arr_.size()) return arr_[i];
    }
    if (key.isNil() || index_.empty()) return {};
    auto it = index_.find(normalisedKey(key));
    return it == index_.end() ? Value() : hash_[it->second].value;
}

void Table::set(const Value& key, Value value) {
    if (key.isNil()) throw ScriptError("table index is nil");
    if (key.isNumber() && std::isnan(key.asNumber())) throw ScriptError("table index is NaN");
    size_t i;
    if (arrayIndex(key, i) && i <= arr_.size()) {
        if (i < arr_.size()) {
            bool wasNil = arr_[i].isNil();
            arr_[i] = std::move(value);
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
        auto it = index_.find(key);
        if (it != index_.end()) {
            hash_[it->second].value = Value();
            index_.erase(it);
            --liveHash_;
        }
        bool extendsRun = firstHole_ == arr_.size();
        arr_.push_back(std::move(value));
        if (extendsRun) firstHole_ = arr_.size();
        migrateFromHash();
        return;
    }
    Value k = normalisedKey(key);
    auto it = index_.find(k);
    if (it != index_.end()) {
        hash_[it->second].value = std::move(value);
        if (hash_[it->second].value.isNil()) {
            index_.erase(it);
            --liveHash_;
        }
        return;
    }
    if (value.isNil()) return;
    compactIfSparse();
    index_.emplace(k, hash_.size());
    hash_.push_back({std::move(k), std::move(value)});
    ++liveHash_;
}

void Table::migrateFromHash() {
    while (liveHash_ > 0) {
        auto it = index_.find(Value(static_cast<double>(arr_.size() + 1)));
        if (it == index_.end()) return;
        bool extendsRun = firstHole_ == arr_.size();
        arr_.push_back(std::move(hash_[it->second].value));
        hash_[it->second].value = Value();
        index_.erase(it);
        --liveHash_;
        if (extendsRun) firstHole_ = arr_.size();
    }
}

void Table::compactIfSparse() {
    if (hash_.size() < 16 || liveHash_ * 2 > hash_.size()) return;
    std::vector<Entry> live;
    live.reserve(liveHash_);
    for (auto& e : hash_)
        if (!e.value.isNil()) live.push_back(std::move(e));
    hash_ = std::move(live);
    index_.clear();
    for (size_t i = 0; i < hash_.size(); ++i) index_.emplace(hash_[i].key, i);
}

size_t Table::length() const { return firstHole_; }

size_t Table::count() const {
    size_t n = liveHash_;
    for (const auto& v : arr_)
        if (!v.isNil()) ++n;
    return n;
}

void Table::insert(size_t pos, Value v) {
    size_t n = length();
    if (pos < 1 || pos > n + 1) throw ScriptError("bad argument #2 to 'insert' (position out of bounds)");
    for (size_t i = n; i >= pos; --i) set(static_cast<double>(i + 1), get(static_cast<double>(i)));
    set(static_cast<double>(pos), std::move(v));
}

Value Table::removeAt(size_t pos) {
    size_t n = length();
    if (n == 0 || pos < 1 || pos > n) return {};
    Value removed = get(static_cast<double>(pos));
    for (size_t i = pos; i < n; ++i) set(static_cast<double>(i), get(static_cast<double>(i + 1)));
    set(static_cast<double>(n), Value());
    return removed;
}

std::vector<std::pair<Value, Value>> Table::entries() const {
    std::vector<std::pair<Value, Value>> out;
    out.reserve(count());
    forEach([&](const Value& k, const Value& v) { out.emplace_back(k, v); });
    return out;
}

}  // namespace runtime
