#pragma once

#include <string>

#include "runtime/Table.h"
#include "runtime/Value.h"

// The configuration reader: runs one configuration file, with a collector standing in for the global `entry`,
// and hands back the record the file declared with its includes resolved.
namespace orvo::myparser {

using runtime::TableRef;
using runtime::Value;

// Runs the file `file` found with the folder prefix `path` (optional); parseFunc is the global `entry` meanwhile.
void parse(const Value& parseFunc, const Value& file, const Value& path = {}, bool raiseError = false);
// The record the file declared, includes resolved to any depth; null when it failed or declared nothing.
TableRef get(const Value& file, const Value& path = {});
void parseFromTable(const Value& parseFunc, const Value& t, bool raiseError = false);
// `t` itself with its includes resolved (names read without a folder prefix); null when `t` is no record.
TableRef getFromTable(const Value& t);

}  // namespace orvo::myparser
