#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <system_error>

#include "runtime/Function.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

namespace orvo {

using runtime::TableRef;
using runtime::Value;

// "[PREFIX] " and the message, then the further values, tab-separated: the line of the prefixed log forms.
std::string logLine(std::string_view prefix, runtime::Args args);

// Calls the global function `name` of the current script state: the form in force at the moment of the call.
// Without a current state, or before the global is defined, the host-free form is used.
Value callGlobal(std::string_view name, std::initializer_list<Value> args);

// The log functions. Each call writes one line.
template <class... A>
void log(const A&... args) {
    callGlobal("log", {Value(args)...});
}
template <class... A>
void logDebug(const Value& msg, const A&... rest) {
    callGlobal("logDebug", {msg, Value(rest)...});
}
template <class... A>
void logWarn(const Value& msg, const A&... rest) {
    callGlobal("logWarn", {msg, Value(rest)...});
}
template <class... A>
void logError(const Value& msg, const A&... rest) {
    callGlobal("logError", {msg, Value(rest)...});
}
inline void logAlert(const Value& msg, const Value& title = {}) { callGlobal("logAlert", {msg, title}); }
inline void logCritical(const Value& msg) { callGlobal("logCritical", {msg}); }

#if defined(__cpp_lib_source_location)
using CallerLocation = std::source_location;
#else
// Compilers without std::source_location (clang before 15 on libstdc++, as in the fuzz build) give the bare
// function name.
struct CallerLocation {
    static CallerLocation current(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE()) {
        return {function, file};
    }
    const char* function_name() const { return function; }
    const char* file_name() const { return file; }
    const char* function;
    const char* file;
};
#endif

// Table dumps. `printTable` names its caller in the alert it raises without `isDebug`; the name is the
// function name as the compiler gives it (std::source_location), since C++ has no runtime caller name.
void printTable(const Value& t, const Value& indent = {}, bool isDebug = false,
                CallerLocation caller = CallerLocation::current());
void printTableRecursion(const Value& t, const std::string& indent, const TableRef& pieces);
void printTableWithFormatting(const Value& t, const Value& indent = {});

// Table, text and number functions.
size_t tableLength(const Value& v);
Value isTableAPureKeyValue(const Value& v);
void tableInsertUnique(const Value& array, const Value& item);
TableRef reverseTable(const Value& array);
TableRef splitString(const Value& text, const Value& separators = {}, const Value& convert = {});
Value maxArrayValue(const Value& array);
TableRef scandir(const std::string& dir);
// The list scandir makes from a directory's entries, read one at a time (nothing at the end); a reader that
// fails part-way gives the empty list, since a partial one would pass for the whole directory.
using EntryReader = std::function<std::optional<std::string>(std::error_code& ec)>;
TableRef scandirOf(const EntryReader& next);
bool deepcompare(const Value& a, const Value& b, bool ignoreMt = false);
double validateRange(double n, double lo, double hi);

// The module body of "globalsBase": defines every function above in its host-free form.
Value loadGlobalsBase(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
