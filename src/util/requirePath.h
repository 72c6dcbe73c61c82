#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

// The search-path module (module name "requirepath"): puts directories in front of the current state's module
// search path, and checks the path for module files of one name in different directories. Each directory gives
// the two templates "dir/?;" and "dir/?.lua;"; the block of one call goes in front, in argument order.
namespace orvo::requirePath {

inline constexpr const char* kExtension = "lua";

std::string trim(const std::string& text);
// The text up to and including the last match of the separator pattern ("[/\\]" when none is given), or nothing.
runtime::Value getPath(const std::string& text, const std::optional<std::string>& separator = std::nullopt);
// Each directory trimmed. The path as it was before.
std::string setPathAbsolute(const std::vector<std::string>& dirs);
// Relative to the folder of the main script: that folder's own templates ("folder?;" and "folder?.lua;") come
// first, then each folder..dir. The stand-alone program's main script is the program itself.
std::string setPath(const std::vector<std::string>& dirs);
std::string setPathFrom(const std::string& mainScript, const std::vector<std::string>& dirs);
// Every directory below `dir`, `dir` included, each by a call of its own in the walk's pre-order (siblings
// sorted), so the one walked last is searched first.
void setAllSubDirsAbsolutePath(const std::string& dir);
// The pieces between matches of the pattern: an empty first piece is dropped, later empty ones kept, and the
// rest after the last match kept when not empty.
std::vector<std::string> split(const std::string& text, const std::string& pattern);
// Alerts ("Duplicate Files") the pairs of directories of the path that hold a script file of the same name.
// Directories written two ways (repeated "/") are one directory.
void checkDuplicatePath();

// The module body of "requirepath": the table of the functions above; it defines no global.
runtime::Value loadRequirePath(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::requirePath
