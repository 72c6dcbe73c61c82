#pragma once

#include <functional>

#include "runtime/Table.h"

namespace host {

// A copy of `value` that shares no table with it: every table reachable through keys and values is copied,
// and one held twice maps to its one copy. A table met again inside itself (a cycle) is not copied, since a
// copied cycle would never be freed; it goes through `leaf` like every value that is no table (unchanged when
// no leaf is given). Metatables are not copied. The walk keeps its own stack, so depth cannot exhaust the
// thread's.
using CopyLeaf = std::function<runtime::Value(const runtime::Value&)>;
runtime::Value deepCopy(const runtime::Value& value, const CopyLeaf& leaf = {});
// The same for a table, with room in the copy for `room` more keys: a record about to get fields of its own.
runtime::TableRef deepCopy(const runtime::TableRef& table, size_t room);
// The same into `out`, a new empty table (a derived record perhaps).
void deepCopyInto(const runtime::TableRef& table, runtime::Table& out, size_t room);

}  // namespace host
