/*
 * Provides the list, dictionary and set operations that loadMytable publishes as one script table.
 * Some functions change the caller's table in place (remove, sortTable, sortOn, override, reverse,
 * merge, shuffle and the set_ writers), while others build a new one. List functions work on
 * positions 1 to length() and leave other keys alone. The walks into nested tables (dump,
 * overrideInto, copyDeep, findIn) carry the tables of the current branch, added on entry and
 * removed on exit, so a cycle ends while a table reached by two branches is handled in both.
 * Arguments of the wrong type mostly end in nothing, an empty result or no change rather than an
 * exception.
 */
#include "util/mytable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/Bind.h"
#include "util/globalsBase.h"

namespace orvo::mytable {

using runtime::ScriptState;
using runtime::Table;
using runtime::toText;

namespace {

// The tables on the current recursion path, so that a table containing itself ends the walk.
using Path = std::vector<const void*>;

// Compares addresses, not contents, so two separate tables with equal entries do not count as a
// cycle. The path owns nothing; the tables on it must stay alive through the walk.
bool onPath(const Path& path, const Value& v) {
    return std::find(path.begin(), path.end(), v.identity()) != path.end();
}

// Takes a snapshot of positions 1 to length(), so the caller can reorder the values or write to
// the table without disturbing its own loop.
std::vector<Value> arrayPart(const Table& t) {
    std::vector<Value> out;
    size_t n = t.length();
    out.reserve(n);
    for (size_t i = 1; i <= n; ++i) out.push_back(t.get(i));
    return out;
}

// Overwrites from position 1 and clears nothing after the last value. This suits sortTable, which
// writes back as many values as it read; a shorter list would leave old elements behind.
void writeArrayPart(Table& t, const std::vector<Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) t.set(i + 1, values[i]);
}

// A value that a table can take as a key.
bool usableKey(const Value& k) { return !k.isNil() && !(k.isNumber() && std::isnan(k.asNumber())); }

void dump(const Value& t, const std::string& prefix, Path& path) {
    // The namespace is spelled out because this module has a log of its own, which an unqualified
    // call would find first.
    orvo::log(prefix + toText(t) + " - ");
    if (!t.isTable()) return;
    // The table goes on the path before its entries are visited, so an entry that refers straight
    // back to it is already reported as a cycle.
    path.push_back(t.identity());
    std::string entryPrefix = prefix + "\t";
    t.asTable()->forEach([&](const Value& k, const Value& v) {
        std::string head = entryPrefix + toText(k) + ":";
        if (!v.isTable()) {
            orvo::log(head + std::string(runtime::typeName(v)) + ":" + toText(v));
        } else if (onPath(path, v)) {
            orvo::log(head + "table:<cycle>");
        } else {
            orvo::log(head + "table:");
            dump(v, entryPrefix, path);
        }
    });
    path.pop_back();
}

// Elements the sort can order: all numbers (none NaN, which has no place in the order) or all texts.
bool comparable(const std::vector<Value>& values) {
    // A list of fewer than two values needs no comparison and passes whatever it holds. Otherwise
    // the first value sets the kind for the rest: {1, "2"} is refused, as is a list of booleans.
    if (values.size() < 2) return true;
    bool numbers = values.front().isNumber();
    if (!numbers && !values.front().isString()) return false;
    return std::all_of(values.begin(), values.end(), [&](const Value& v) {
        return numbers ? v.isNumber() && !std::isnan(v.asNumber()) : v.isString();
    });
}

// Both the target's and the replacement's tables are on the path: merging an ancestor of either into its
// own descendant would grow the target for ever.
void overrideInto(const TableRef& target, const TableRef& replacement, Path& path) {
    path.push_back(target.get());
    path.push_back(replacement.get());
    for (const auto& [k, v] : replacement->entries()) {
        if (!v.isTable()) {
            target->set(k, v);
            continue;
        }
        if (onPath(path, v)) continue;
        // A value in the target that is not a table gives way to a fresh table, which is then
        // filled from the replacement. With target {a=1} and replacement {a={b=2}}, a becomes a
        // new {b=2}, so later changes to the target's inner table do not reach the replacement.
        Value inner = target->get(k);
        if (!inner.isTable()) {
            inner = Value(Table::make());
            target->set(k, inner);
        }
        overrideInto(inner.asTable(), v.asTable(), path);
    }
    path.pop_back();
    path.pop_back();
}

// No memo across siblings: only an ancestor met again maps to its copy.
Value copyDeep(const Value& v, std::vector<std::pair<const Table*, TableRef>>& path) {
    if (!v.isTable()) return v;
    const auto& source = v.asTable();
    // Returning the unfinished copy turns a cycle in the source into the same cycle in the copy.
    for (const auto& [original, copy] : path)
        if (original == source.get()) return copy;
    auto copy = Table::make();
    // The pair must be recorded before the entries are copied; otherwise a table that contains
    // itself would recurse without end.
    path.emplace_back(source.get(), copy);
    source->forEach([&](const Value& k, const Value& value) { copy->set(copyDeep(k, path), copyDeep(value, path)); });
    // The metatable is copied while the source is still on the path, so a metatable that refers
    // back to its table ends up referring to the copy.
    if (source->metatable()) copy->setMetatable(copyDeep(Value(source->metatable()), path).asTable());
    path.pop_back();
    return copy;
}

// Searches depth first in the order forEach gives and stops at the first accepted hit. A nested
// table visited before the key itself can therefore supply the result.
Value findIn(const TableRef& t, const Value& key, Path& path) {
    path.push_back(t.get());
    Value found;
    t->forEach([&](const Value& k, const Value& v) {
        // A match at this level ends the walk even when its value is false. A result from a nested
        // table must be truthy: looking for x in {a={x=false}, b={x=3}} gives 3 whichever branch
        // comes first.
        if (k == key) {
            found = v;
            return false;
        }
        if (v.isTable() && !onPath(path, v)) {
            Value inner = findIn(v.asTable(), key, path);
            if (inner.truthy()) {
                found = inner;
                return false;
            }
        }
        return true;
    });
    path.pop_back();
    return found;
}

// The current time in seconds minus a million times the processor seconds, so calls within one second differ.
std::uint32_t shuffleSeed() {
    double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    double seed = static_cast<double>(std::time(nullptr)) - 1e6 * cpu;
    // The seed is usually negative once some processor time has been used: time 1000 with 0.5
    // processor seconds gives -499000. Casting a negative double straight to an unsigned type is
    // undefined, so it passes through long long, whose conversion wraps.
    return static_cast<std::uint32_t>(static_cast<long long>(std::floor(seed)));
}

}  // namespace

void log(const Value& t, const Value& prefix) {
    Path path;
    dump(t, prefix.isNil() ? std::string() : toText(prefix), path);
}

size_t length(const Value& t) { return t.isTable() ? t.asTable()->count() : 0; }

// Scans from the front, so with duplicates the lowest position is returned. Positions start at 1
// and nothing means not found, which is what contains relies on.
Value getIndexByValue(const Value& array, const Value& value) {
    const auto& t = array.asTable();
    if (!t) return {};
    size_t n = t->length();
    for (size_t i = 1; i <= n; ++i)
        if (t->get(i) == value) return i;
    return {};
}

bool contains(const Value& array, const Value& value) { return !getIndexByValue(array, value).isNil(); }

bool dictionaryContains(const Value& t, const Value& value) {
    if (!t.isTable()) return false;
    bool found = false;
    t.asTable()->forEach([&](const Value&, const Value& v) {
        found = v == value;
        // Returning false stops the walk, so found is not overwritten by later entries.
        return !found;
    });
    return found;
}

void remove(const Value& array, const Value& value) {
    const auto& t = array.asTable();
    if (!t) return;
    size_t n = t->length();
    // Counts the elements kept so far and is also the last position written. It never passes i, so
    // no unread element is overwritten. Removing a from {a, b, a, c} moves b to 1 and c to 2, then
    // clears 4 and 3.
    size_t kept = 0;
    for (size_t i = 1; i <= n; ++i) {
        Value v = t->get(i);
        if (v == value) continue;
        if (++kept != i) t->set(kept, std::move(v));
    }
    // Clearing from the end downwards shortens the list step by step and never leaves a hole in
    // front of a remaining element.
    for (size_t i = n; i > kept; --i) t->set(i, Value());
}

void sortTable(const Value& array, const Value& descending) {
    const auto& t = array.asTable();
    if (!t) return;
    // The sort runs on a copy that is written back at the end, so a refused list keeps its order.
    auto values = arrayPart(*t);
    // Checked up front: a comparator that throws inside std::sort could leave the elements scrambled.
    if (!comparable(values)) {
        logError("mytable.sortTable: values cannot be compared");
        return;
    }
    if (descending.truthy()) {
        std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return runtime::lessThan(b, a); });
    } else {
        std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return runtime::lessThan(a, b); });
    }
    writeArrayPart(*t, values);
}

// Sorts the records in place by a numeric field and returns the same table, or null when the field
// or a record does not qualify. An empty list is returned before the field is checked.
TableRef sortOn(const Value& array, const Value& field, const Value& descending) {
    if (field.isNil()) {
        orvo::log("mytable.sortOn param is nil!");
        return nullptr;
    }
    const auto& t = array.asTable();
    if (!t) return nullptr;
    size_t n = t->length();
    if (n == 0) return t;
    Value first = t->get(1);
    if (!first.isTable() || first.asTable()->get(field).isNil()) {
        orvo::log("mytable.sortOn " + toText(field) + " does not exist in array!");
        return nullptr;
    }
    // The keys are converted once and kept beside their records. The table is not written until
    // the last record has passed, so a bad one in the middle leaves the order unchanged.
    std::vector<std::pair<double, Value>> rows;
    rows.reserve(n);
    for (size_t i = 1; i <= n; ++i) {
        Value record = t->get(i);
        auto number = record.isTable() ? runtime::toNumber(record.asTable()->get(field)) : std::nullopt;
        if (!number) {
            logError("mytable.sortOn " + toText(field) + " is not a number in array!");
            return nullptr;
        }
        rows.emplace_back(*number, std::move(record));
    }
    // Just the boolean true sorts downwards here; other truthy values sort upwards, unlike in
    // sortTable.
    bool down = descending.isBool() && descending.asBool();
    // Bubble sort, one pass per record; a pass without a swap means the later ones would not swap either.
    for (size_t pass = 0; pass < n; ++pass) {
        bool swapped = false;
        for (size_t j = 0; j + 1 < n; ++j) {
            double a = rows[j].first, b = rows[j + 1].first;
            // The strict comparison leaves equal keys where they are, so such records keep their
            // order. For keys 3, 1, 2 the first pass gives 1, 2, 3 and the second finds nothing to
            // swap.
            if (down ? a < b : a > b) {
                std::swap(rows[j], rows[j + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    for (size_t i = 0; i < n; ++i) t->set(i + 1, rows[i].second);
    return t;
}

void override(const Value& target, const Value& replacement) {
    if (!target.isTable() || !replacement.isTable()) return;
    Path path;
    overrideInto(target.asTable(), replacement.asTable(), path);
}

Value getFromPath(const Value& t, const Value& path) {
    // Without a usable path the value itself is the answer, and an empty path gives the same
    // result.
    if (!t.isTable() || !path.isTable()) return t;
    Value current = t;
    for (const auto& key : arrayPart(*path.asTable())) {
        // The walk can end early on a plain value: in {a={b=5}} the path {a, b} gives 5, while {a,
        // b, c} gives nothing because 5 has no entries.
        if (!current.isTable()) return {};
        current = current.asTable()->get(key);
        if (current.isNil()) return {};
    }
    return current;
}

void reverse(const Value& array) {
    const auto& t = array.asTable();
    if (!t) return;
    size_t n = t->length();
    // Swaps mirrored pairs up to the middle: with five elements, 1 and 5 then 2 and 4, while 3
    // stays. Going further would swap the pairs back.
    for (size_t i = 1; i <= n / 2; ++i) {
        Value a = t->get(i);
        t->set(i, t->get(n + 1 - i));
        t->set(n + 1 - i, std::move(a));
    }
}

// Returns the first missing name in the order of the list. Nothing means that no field is missing,
// but also that an argument was not a table. A field holding false counts as present.
Value checkMandatoryFields(const Value& record, const Value& fields) {
    if (!record.isTable() || !fields.isTable()) return {};
    for (const auto& name : arrayPart(*fields.asTable()))
        if (record.asTable()->get(name).isNil()) return name;
    return {};
}

Value deepcopy(const Value& v) {
    std::vector<std::pair<const Table*, TableRef>> path;
    return copyDeep(v, path);
}

Value simpleCopy(const Value& v) { return v.isTable() ? Value(v.asTable()->copy()) : v; }

// Works on the top level: a nested table is set whole, whereas override merges it entry by entry.
// An existing value, false included, is kept with an alert unless the flag is truthy.
void merge(const Value& target, const Value& source, const Value& overrideFlag) {
    if (!target.isTable() || !source.isTable()) return;
    const auto& into = target.asTable();
    for (const auto& [k, v] : source.asTable()->entries()) {
        if (into->get(k).isNil() || overrideFlag.truthy()) {
            into->set(k, v);
        } else {
            logAlert("key already exists in tbl1, key = " + toText(k));
        }
    }
}

// Turns list values into keys holding true, so duplicates fall together. Nil and NaN cannot be
// keys and are skipped.
TableRef set(const Value& array) {
    auto out = Table::make();
    if (!array.isTable()) return out;
    for (const auto& v : arrayPart(*array.asTable()))
        if (usableKey(v)) out->set(v, true);
    return out;
}

size_t set_count(const Value& set) {
    if (!set.isTable()) return 0;
    size_t n = 0;
    set.asTable()->forEach([&](const Value&, const Value& v) {
        // Counts entries that hold exactly true: {a=true, b=1} counts as 1, although set_contains
        // accepts b as well.
        if (v == Value(true)) ++n;
    });
    return n;
}

void set_remove(const Value& set, const Value& key) {
    if (!set.isTable() || !key.truthy()) return;
    // Storing nil removes the entry. A key whose value is false is not treated as a member and
    // stays in the table.
    if (set.asTable()->get(key).truthy()) set.asTable()->set(key, Value());
}

void set_setItem(const Value& set, const Value& key) {
    // NaN is truthy, so the truthiness test alone would let it through as a key; false and nil are
    // refused by that test.
    if (!set.isTable() || !key.truthy() || !usableKey(key)) return;
    set.asTable()->set(key, true);
}

bool set_contains(const Value& set, const Value& key) {
    return set.isTable() && key.truthy() && set.asTable()->get(key).truthy();
}

TableRef getAllKeys(const Value& t) {
    auto out = Table::make();
    if (t.isTable()) t.asTable()->forEach([&](const Value& k, const Value&) { out->append(k); });
    return out;
}

Value arrayToStringWithDelimiter(const Value& array, const Value& delimiter) {
    if (!array.isTable() || !(delimiter.isNil() || delimiter.isString())) return {};
    const std::string& between = delimiter.asString();
    std::string text;
    auto values = arrayPart(*array.asTable());
    for (size_t i = 0; i < values.size(); ++i) {
        // The delimiter goes before every element but the first, so {1, 2, 3} with "-" gives
        // "1-2-3". An empty list gives an empty text, while bad arguments give nothing.
        if (i > 0) text += between;
        text += toText(values[i]);
    }
    return text;
}

TableRef shuffle(const Value& array) {
    // The reseed comes first and happens on every call: later draws of the state depend on it.
    std::mt19937 local;
    auto* state = ScriptState::current();
    // This is a reference to the state's own generator, so the seeding and draws below also change
    // what other users of that state draw next. The local generator serves when no state is
    // current.
    std::mt19937& random = state ? state->random() : local;
    random.seed(shuffleSeed());
    const auto& t = array.asTable();
    if (!t) return nullptr;
    for (size_t i = t->length(); i >= 2; --i) {
        // Position i takes a random element from 1 to i and is then final, as later rounds stay
        // below it. Drawing from the whole list each time would make some orders likelier than
        // others.
        size_t j = std::uniform_int_distribution<size_t>(1, i)(random);
        if (j == i) continue;
        Value a = t->get(i);
        t->set(i, t->get(j));
        t->set(j, std::move(a));
    }
    return t;
}

TableRef slice(const Value& array, const Value& start, const Value& end) {
    const auto& t = array.asTable();
    if (!t || !start.isNumber() || !end.isNumber()) return nullptr;
    double from = start.asNumber(), to = end.asNumber();
    double n = static_cast<double>(t->length());
    // Both ends must lie within the list, so an empty list always gives null. The negated form
    // also refuses NaN. A start after the end passes this check and gives an empty table.
    if (!(from >= 1 && from <= n && to >= 1 && to <= n)) return nullptr;
    auto out = Table::make();
    // Both ends are included: 2 to 3 of {a, b, c, d} gives {b, c}. The bounds are not rounded, so
    // a fractional start reads fractional keys, and those without a value are skipped.
    for (double i = from; i <= to; i += 1) {
        Value v = t->get(i);
        if (!v.isNil()) out->append(std::move(v));
    }
    return out;
}

TableRef getWeightedArray(const Value& items, const Value& weights) {
    if (!items.isTable() || !weights.isTable()) {
        orvo::log("getWeightedArray:lists are empty items = " + toText(items) + " weights = " + toText(weights));
        return nullptr;
    }
    size_t itemCount = items.asTable()->length();
    size_t weightCount = weights.asTable()->length();
    if (itemCount != weightCount) {
        orvo::log("getWeightedArray:lists of not equal length. items = " + toText(Value(itemCount)) +
                  " weights = " + toText(Value(weightCount)));
        return nullptr;
    }
    auto out = Table::make();
    for (size_t i = 1; i <= itemCount; ++i) {
        // A weight that is not a number counts as 0, so its item is left out.
        double weight = runtime::toNumber(weights.asTable()->get(i)).value_or(0);
        // An infinite weight has no whole count; it counts as none rather than never ending.
        if (!std::isfinite(weight)) continue;
        Value item = items.asTable()->get(i);
        // Adds one copy for each whole unit of weight: 2.7 gives two copies, and zero or less
        // gives none. Items {a, b} with weights {2, 1} become {a, a, b}, so an even pick from the
        // result favours a two to one.
        for (double k = 1; k <= weight; k += 1) out->append(item);
    }
    return out;
}

// Keeps the first occurrence of each value in list order; insert reports whether the value was
// new, which saves a second lookup.
TableRef getUnique(const Value& array) {
    auto out = Table::make();
    if (!array.isTable()) return out;
    std::unordered_set<Value, runtime::ValueHash> seen;
    for (const auto& v : arrayPart(*array.asTable()))
        if (seen.insert(v).second) out->append(v);
    return out;
}

Value find(const Value& t, const Value& key) {
    if (!t.isTable()) return {};
    Path path;
    return findIn(t.asTable(), key, path);
}

// The state is not needed here, since shuffle looks up the current one on each call. The names
// given to define are the ones scripts use.
Value loadMytable(runtime::ScriptState&, const std::string&) {
    auto m = Table::make();
    using runtime::define;
    define(m, "log", &log);
    define(m, "length", &length);
    define(m, "getIndexByValue", &getIndexByValue);
    define(m, "contains", &contains);
    define(m, "dictionaryContains", &dictionaryContains);
    define(m, "remove", &remove);
    define(m, "sortTable", &sortTable);
    define(m, "sortOn", &sortOn);
    define(m, "override", &override);
    define(m, "getFromPath", &getFromPath);
    define(m, "reverse", &reverse);
    define(m, "checkMandatoryFields", &checkMandatoryFields);
    define(m, "deepcopy", &deepcopy);
    define(m, "simpleCopy", &simpleCopy);
    define(m, "merge", &merge);
    define(m, "set", &set);
    define(m, "set_count", &set_count);
    define(m, "set_remove", &set_remove);
    define(m, "set_setItem", &set_setItem);
    define(m, "set_contains", &set_contains);
    define(m, "getAllKeys", &getAllKeys);
    define(m, "arrayToStringWithDelimiter", &arrayToStringWithDelimiter);
    define(m, "shuffle", &shuffle);
    define(m, "slice", &slice);
    define(m, "getWeightedArray", &getWeightedArray);
    define(m, "getUnique", &getUnique);
    define(m, "find", &find);
    return m;
}

}  // namespace orvo::mytable
