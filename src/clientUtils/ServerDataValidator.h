#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"
#include "util/globalsBase.h"

// Checks a table of parameters received from a server against a validation table the calling feature writes:
// which parameters each sub-table must hold, of which type, with which default and under which conditions. It
// repairs what it can in place (casts to the wanted type, fills a missing optional parameter with its default),
// writes every finding in develop-build log lines, raises one alert for each vital error and tells whether there
// were any. Meant for server parameters only. Each call has a run state of its own, so a conversion function may
// itself validate.
namespace orvo::ServerDataValidator {

using runtime::Value;

// A condition on a parameter: `greaterThan` and `lessThan` (strict, against `value`; operands that cannot be
// compared, such as a number and a text, fail) and `isArray` (a table with a first list element).
struct Condition {
    Value value;
    bool mandatory = false;  // a failure is a vital error
};

struct ValidationObject {
    std::optional<std::string> type;  // "string", "number" or "table"; none is a vital error
    bool opt = false;                 // optional; mandatory otherwise
    std::optional<Value> def;         // `default`: set for a missing optional parameter, as it is (not checked)
    // Converts a value of another type; nothing when it cannot.
    std::function<std::optional<Value>(const Value&)> conversionFunction;
    std::map<std::string, Condition> conditions;
};

// Parameter name to its validation object; nothing (a false entry) is skipped.
using ValidationObjects = std::map<std::string, std::optional<ValidationObject>>;
// Sub-table path to the validation objects of its parameters. "baseTable" is the parameters table itself; any
// other path is cut at "_" into names followed downwards, a name that reads as a number indexing a list
// ("offer_items_2": the second element of `items` of `offer`).
using ValidationTable = std::map<std::string, ValidationObjects>;

struct Result {
    Value params;      // the table that was passed, repaired in place
    bool vitalErrors;  // also true when an argument was no table with at least one entry
};

// `caller` names the calling function and file in the log lines.
Result validate(const Value& paramsTable, const ValidationTable& validation,
                CallerLocation caller = CallerLocation::current());
// The same with the validation table as data: path to {name = {type, opt, default, conversionFunction, conditions =
// {name = {value, mandatory}}}}, a false entry skipped.
Result validate(const Value& paramsTable, const Value& allValidationObjectsTables,
                CallerLocation caller = CallerLocation::current());

// The module body of "ServerDataValidator": loads "globals" and gives its function table `Validator`, with
// `validate(paramsTable, allValidationObjectsTables)`, which answers {params, vitalErrors}.
Value loadServerDataValidator(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::ServerDataValidator
