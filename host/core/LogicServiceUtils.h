#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// The host's "logicServiceUtils", a module the packages load by name: a table as a Base64 text and back. The
// text holds a tagged form of the table that keeps every key's type (the text "1" and the number 1 stay apart),
// numbers bit for bit, and nested tables; functions, objects and a table met again inside itself have no form
// and are left out. Base64 hides nothing: the cache holds the table in the clear.
namespace host::logicServiceUtils {

inline constexpr int kMaxDepth = 256;

// Nothing for a value that is no table.
std::optional<std::string> encodeTableToBase64(const runtime::Value& table);
// Nil for an absent text, or one that is damaged or holds no table.
runtime::Value decodeBase64ToTable(const runtime::Value& text);

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// The module body: the two functions as a table.
runtime::Value loadLogicServiceUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace host::logicServiceUtils
