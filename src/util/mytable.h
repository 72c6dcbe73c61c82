#pragma once

#include <cstddef>
#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

// The framework's table operations. Every member takes plain tables (as Values that may be nil or of another
// kind) and answers what it cannot work on with nothing, an empty result or a log line; only `merge` alerts.
// Indexes are 1-based, as in the runtime.
namespace orvo::mytable {

using runtime::TableRef;
using runtime::Value;

// Dumps the table line by line through the global `log`; a table met again on its own path is marked, not
// followed.
void log(const Value& t, const Value& prefix = {});

// Number of keys of any kind; 0 for a non-table.
size_t length(const Value& t);
// First index of the array part holding the value, or nothing.
Value getIndexByValue(const Value& array, const Value& value);
bool contains(const Value& array, const Value& value);
// True when any entry, under any key, holds the value.
bool dictionaryContains(const Value& t, const Value& value);
// Removes every element equal to the value, moving later elements down.
void remove(const Value& array, const Value& value);

// In place, ascending unless `descending` is true. Elements that cannot be compared leave the array unchanged.
void sortTable(const Value& array, const Value& descending = {});
// Stable sort of records by a numeric field, descending only when the flag is exactly true. Gives the same
// array, or nothing when it cannot sort.
TableRef sortOn(const Value& array, const Value& field, const Value& descending = {});

// Deep merge of the replacement into the target, in place; the replacement's tables are rebuilt, never shared.
void override(const Value& target, const Value& replacement);
// The value reached by applying the keys of `path` in order; the table itself when either is not a table.
Value getFromPath(const Value& t, const Value& path);
void reverse(const Value& array);
// The first listed field the record lacks, or nothing.
Value checkMandatoryFields(const Value& record, const Value& fields);

// Deep copy of keys, values and behaviour tables. A table occurring twice is copied twice, except an
// ancestor met again inside itself, which refers to its own copy.
Value deepcopy(const Value& v);
// One level: nested tables are shared, no behaviour table.
Value simpleCopy(const Value& v);
// One-level merge of the source into the target; without `overrideFlag` a key both hold alerts and keeps the
// target's value.
void merge(const Value& target, const Value& source, const Value& overrideFlag = {});

// Sets: members are keys, values are true.
TableRef set(const Value& array);
size_t set_count(const Value& set);
void set_remove(const Value& set, const Value& key);
void set_setItem(const Value& set, const Value& key);
bool set_contains(const Value& set, const Value& key);

// All keys in traversal order; empty for a non-table.
TableRef getAllKeys(const Value& t);
// Text forms of the elements joined by the delimiter (none by default); nothing for a non-table array or a
// delimiter that is not a text.
Value arrayToStringWithDelimiter(const Value& array, const Value& delimiter = {});
// Reseeds the state's random generator, then shuffles in place; the same array, or null for a non-table.
TableRef shuffle(const Value& array);
// Elements start..end (both included) as a new array; null unless both indexes lie within the array.
TableRef slice(const Value& array, const Value& start, const Value& end);
// Each item repeated as many whole times as its weight; null (with a log line) for missing or unequal lists.
TableRef getWeightedArray(const Value& items, const Value& weights);
// First occurrence of each distinct element, in order.
TableRef getUnique(const Value& array);
// Depth-first search of the nested tables for the key.
Value find(const Value& t, const Value& key);

// The module body of "mytable": a table holding every member above as a function.
Value loadMytable(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::mytable
