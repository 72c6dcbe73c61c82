#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// Reads JSON files into tables with object keys made of digits kept as texts (as the server's data has them), and
// keeps tables in the host's persistent cache through the Base64 text of "logicServiceUtils", loaded when a cache
// function runs. The file is closed on every path. The cache holds the table in the clear: no tokens or secrets.
namespace orvo::FileUtils {

using runtime::Value;

// The parsed file, or nil: a file that cannot be opened alerts "failed loading json at path: " and the path
// (titled "Json loading Error") unless `optional` is true; one that does not parse gives an error line.
Value jsonFileToScriptTable(const Value& filePath, const Value& optional = {});
void writeTableToLocalCache(const Value& key, const Value& tbl);
// The table stored under the key; nil for a key never written or a damaged text.
Value readTableFromLocalCache(const Value& key);

// The module body of "FileUtils": loads "globals", binds ScriptUtils (as Utils) and LocalCache, and gives the
// functions above.
Value loadFileUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::FileUtils
