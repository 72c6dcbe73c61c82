/*
 * Words the binder's argument errors, which leave as a thrown ScriptError, and gives strings and
 * numbers their text form.
 */
#include "runtime/Bind.h"

#include "runtime/NumberText.h"
#include "runtime/ScriptError.h"

namespace runtime {

void argumentError(size_t index, std::string_view function, std::string_view problem) {
    // Callers count from 0 and the message from 1: index 1 to 'split' reads "bad argument #2 to
    // 'split'".
    throw ScriptError("bad argument #" + std::to_string(index + 1) + " to '" + std::string(function) + "' (" +
                      std::string(problem) + ")");
}

void argumentKindError(size_t index, std::string_view function, std::string_view expected, const Value& got) {
    argumentError(index, function, std::string(expected) + " expected, got " + std::string(typeName(got)));
}

std::optional<std::string> textOf(const Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return numberText(v.asNumber());
    return std::nullopt;
}

}  // namespace runtime
