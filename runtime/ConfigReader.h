#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/Table.h"

namespace runtime {

// Configuration files keep the script syntax, but they are read as data and never run: a file is a sequence
// of `entry{...}` / `entry({...})` calls whose table constructors hold only constants (texts, numbers,
// booleans, nil and nested tables).

// The records the file passes to `entry`, in order. Throws ScriptError "<chunk>:<line>: <message>" when it
// does not parse.
std::vector<TableRef> readEntryCalls(std::string_view text, std::string_view chunkName);

// Reads a file from disk (byte-exact); a file that cannot be read throws ScriptError "cannot open <path>".
// The path is the chunk name of its errors. A leading UTF-8 byte order mark and a first line starting with
// '#' are skipped, as the script loader skips them.
std::vector<TableRef> readEntryFile(const std::string& path);

}  // namespace runtime
