/*
 * Walks a validation table path by path, finds the sub-table each path names and checks or repairs
 * its parameters one at a time. A value passes from presence to type to conditions, and the
 * outcome is written back into the caller's table. Findings gather in a Run that is handed down
 * through the helpers; vital ones are also kept in a flat list that decides the result and feeds
 * the alerts. Validation tables written as script data are first turned into the typed form, so
 * both forms share one engine.
 */
#include "clientUtils/ServerDataValidator.h"

#include <vector>

#include "runtime/Function.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "runtime/Text.h"
#include "util/globals.h"

namespace orvo::ServerDataValidator {

using runtime::argAt;
using runtime::Args;
using runtime::Table;
using runtime::TableRef;
using runtime::toText;

namespace {

constexpr const char* kBaseTable = "baseTable";

// Stricter than a plain kind check: an empty table counts as no table. It guards the two arguments
// of a validation, while a sub-table found by path may be empty and then has its mandatory
// parameters reported as missing.
bool isTable(const Value& v) { return v.isTable() && !v.asTable()->empty(); }

// One run's findings. Each call has its own, so nothing of a run (an error included) reaches the next.
struct Run {
    std::string prefix;
    // With param below, the place the next finding is filed under. validateWith must set both
    // before it calls a helper that records.
    std::string path;
    std::string param;
    TableRef status = Table::make();  // path to parameter name to its messages
    std::vector<std::string> vitals;  // in the order recorded

    // Files a message under the current path and parameter, making both levels on first use, so
    // status holds entries only for places with a finding. A vital message goes into vitals as
    // well, as a line that names its place, because the alerts show it without the table around
    // it.
    void record(const std::string& message, bool vital = false) {
        Value sub = status->get(path);
        if (!sub.isTable()) {
            sub = Value(Table::make());
            status->set(path, sub);
        }
        Value messages = sub.asTable()->get(param);
        if (!messages.isTable()) {
            messages = Value(Table::make());
            sub.asTable()->set(param, messages);
        }
        messages.asTable()->append(message);
        if (vital)
            vitals.push_back("sub table name: '" + path + "', " + "param name '" + param +
                             "': " + runtime::toUpper("* vital " + message + " *"));
    }
    void vital(const std::string& message) { record(message, true); }
};

// Finds the table a path names, or null when a step is missing or is no table. Names are cut at
// each "_", so a key that itself contains one cannot be reached by a path.
TableRef subTable(const Value& params, const std::string& path) {
    // Needs params to be a table, which validateWith has checked before the first call.
    if (path == kBaseTable) return params.asTable();
    Value at = params;
    TableRef names = splitString(path, "_");
    // List positions start at 1. The walk also ends as soon as a step gives something other than a
    // table, and the last line then turns that into null.
    if (names)
        for (size_t i = 1; i <= names->length() && at.isTable(); ++i) {
            Value name = names->get(static_cast<double>(i));
            // A name that reads as a number indexes a list.
            auto index = runtime::toNumber(name);
            at = runtime::field(at, index ? Value(*index) : name);
        }
    return at.isTable() ? at.asTable() : nullptr;
}

std::string cannotConvert(const std::string& name, const std::string& actual, const std::string& wanted) {
    return "validator can't convert param: '" + name + "' of type: '" + actual + "' to type: '" + wanted + "'";
}

// The value in the wanted type, or nothing when it cannot be had.
std::optional<Value> checkType(Run& run, const std::string& name, const ValidationObject& object, const Value& value) {
    std::string actual(runtime::typeName(value));
    const std::string& wanted = *object.type;
    if (actual == wanted) return value;
    run.record("got param of type: '" + actual + "' instead of type: '" + wanted + "' trying to cast to relevant type");
    std::optional<Value> converted;
    // Replaces the built-in casts entirely: when it gives nothing, they are not tried. The type of
    // what it returns is not compared with the wanted one again.
    if (object.conversionFunction) {
        converted = object.conversionFunction(value);
    } else if (wanted == "string") {
        if (value.isTable()) {
            run.vital(cannotConvert(name, actual, wanted));
            return std::nullopt;
        }
        converted = Value(toText(value));
    } else if (wanted == "number") {
        if (value.isString())
            if (auto n = runtime::parseNumber(value.asString())) converted = Value(*n);
    } else if (wanted == "table") {
        run.vital("validator can't convert param: '" + name + "' of type: '" + actual + "' to type 'table'");
        return std::nullopt;
    }
    // Also reached by pairs with no built-in cast, such as a boolean where a number is wanted, or
    // a wanted type outside the three handled above.
    if (!converted || converted->isNil()) {
        run.vital(cannotConvert(name, actual, wanted));
        return std::nullopt;
    }
    run.record("casted param to right type");
    return converted;
}

// Operands of different kinds cannot be compared: the condition fails.
bool less(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.asNumber() < b.asNumber();
    if (a.isString() && b.isString()) return a.asString() < b.asString();
    return false;
}

// Tests each condition, so one value can collect several findings, in the name order of the map. A
// failure is recorded, as vital only when the condition is mandatory, and leaves the value as it
// is.
void checkConditions(Run& run, const ValidationObject& object, const Value& value) {
    for (const auto& [name, condition] : object.conditions) {
        bool passed = false;
        std::string failure;
        if (name == "greaterThan") {
            // The operands are swapped to reuse less, which keeps the test strict: with a limit of
            // 5, a value of 6 passes and 5 fails.
            passed = less(condition.value, value);
            failure = "param is not greater than: '" + toText(condition.value) + "'";
        } else if (name == "lessThan") {
            passed = less(value, condition.value);
            failure = "param is not less than: '" + toText(condition.value) + "'";
        } else if (name == "isArray") {
            passed = value.isTable() && value.asTable()->has(1);
            failure = "param is not an array";
        } else {
            // A misspelt condition is reported with the same weight as a failed one, so a
            // mandatory condition cannot be lost through its name.
            run.record("coudn't find function for conditon: '" + name + "'", condition.mandatory);
            continue;
        }
        if (!passed) run.record(failure, condition.mandatory);
    }
}

// The parameter's resulting value: cast, defaulted or as it was.
Value validateSpecificParam(Run& run, const std::string& name, const ValidationObject& object, Value value) {
    if (!object.type) {
        run.vital("Validator.validateSpecificParam couldn't get type for param: " + name);
        return value;
    }
    auto typed = checkType(run, name, object, value);
    // The uncast value is kept and its conditions are skipped, since they are meant for a value of
    // the wanted type. checkType has already recorded why.
    if (!typed) return value;
    // Works on the cast value: "7" wanted as a number passes greaterThan 5 as 7, where the text
    // would have failed against a number.
    checkConditions(run, object, *typed);
    return *typed;
}

// Decides by presence first. A missing mandatory parameter is vital, a missing optional one takes
// its default or is passed over without a finding, and a present one of either kind goes through
// the same type and condition checks.
void validateParam(Run& run, const TableRef& sub, const std::string& name, const ValidationObject& object) {
    Value value = sub->get(name);
    if (object.opt) {
        if (!value.isNil()) {
            run.record("got optional param: " + name + " value = " + toText(value));
            value = validateSpecificParam(run, name, object, value);
        } else if (object.def && !object.def->isNil()) {
            run.record("setting optional param: " + name + " to defalut value: " + toText(*object.def));
            value = *object.def;
        }
    } else if (value.isNil()) {
        run.vital("got madatory param:'" + name + "' a nil value");
    } else {
        value = validateSpecificParam(run, name, object, value);
    }
    // This write is how casts and defaults reach the caller, whose own table is changed.
    sub->set(name, value);
}

// The engine behind both validate overloads and the script function. The typed validation drives
// the checks; shown is the same table as a value and serves only for printing.
Result validateWith(const Value& params, const ValidationTable& validation, const Value& shown,
                    const std::string& function, const std::string& file) {
    Run run;
    run.prefix = "[Validator]: for function:" + function + "(), in file: " + file + " :\n";
    // Refused input comes back untouched and marked vital, with a debug line but no alert.
    if (!isTable(params) || validation.empty()) {
        logDebug("Validator.validateParams got 'paramsTable': " + toText(params) +
                 " and 'validationObjTable':" + toText(shown));
        return {params, true};
    }
    logDebug(run.prefix + "\nValidation srtart!\nparamsTable:");
    dPrintTable(params);
    logDebug("allValidationObjectsTables:");
    dPrintTable(shown);
    // Paths run in the sorted order of the map, not as written. Each one is looked up afresh, so a
    // repair made under an earlier path is seen by a later one.
    for (const auto& [path, objects] : validation) {
        run.path = path;
        // Cleared so that a missing sub-table is not filed under the last parameter of the path
        // before it.
        run.param.clear();
        auto sub = subTable(params, path);
        if (!sub) {
            run.vital("couldn't find table");
            continue;
        }
        for (const auto& [name, object] : objects) {
            if (!object) continue;
            run.param = name;
            validateParam(run, sub, name, *object);
        }
    }
    logDebug(run.prefix + "validation conclusion");
    bool vital = !run.vitals.empty();
    if (vital) {
        logDebug("******************* VITAL ERRORS: *******************");
        // Alerts wait until the checks are over, so a vital error does not stop the parameters
        // after it from being checked and repaired.
        for (const auto& line : run.vitals) logAlert(line);
    } else {
        logDebug("*THERE WERE NO VITAL ERROR!!!!*");
    }
    logDebug("* ALL PARAMS STATUS *");
    // Empty only when nothing at all was recorded. An optional parameter that is present, or a
    // successful cast, already leaves an entry, so a printed status need not mean an error.
    if (run.status->empty()) {
        logDebug("*ALL PARAMS WERE OK*");
    } else {
        dPrintTable(Value(run.status));
    }
    logDebug("returnedParamsTable:");
    dPrintTable(params);
    return {params, vital};
}

// The typed validation table as data, for the develop-build print.
Value described(const ValidationTable& validation) {
    auto out = Table::make();
    for (const auto& [path, objects] : validation) {
        auto sub = Table::make();
        for (const auto& [name, object] : objects) {
            if (!object) {
                // A skipped entry is shown as false, the form it has in a validation table written
                // as data.
                sub->set(name, false);
                continue;
            }
            auto conditions = Table::make();
            for (const auto& [c, data] : object->conditions)
                conditions->set(c, Value(Table::record({{"value", data.value}, {"mandatory", data.mandatory}})));
            sub->set(name, Value(Table::record({{"type", object->type ? Value(*object->type) : Value()},
                                                {"opt", object->opt},
                                                {"default", object->def.value_or(Value())},
                                                {"conversionFunction", object->conversionFunction ? "function" : ""},
                                                {"conditions", Value(conditions)}})));
        }
        out->set(path, Value(sub));
    }
    return Value(out);
}

// A validation object written as data. A conversion function that raises converts nothing.
ValidationObject objectOf(const Value& data) {
    ValidationObject object;
    Value type = runtime::field(data, "type");
    // A type that is no string leaves the field empty, which validateSpecificParam later reports
    // as a vital error.
    if (type.isString()) object.type = type.asString();
    // Only the boolean true makes a parameter optional; another value, even a truthy one, leaves
    // it mandatory. The mandatory mark of a condition below is looser and takes what is truthy.
    object.opt = runtime::field(data, "opt") == Value(true);
    Value def = runtime::field(data, "default");
    if (!def.isNil()) object.def = def;
    if (auto fn = runtime::field(data, "conversionFunction").asFunction()) {
        // Keeps its own hold on the script function, since the object outlives this call. A raised
        // error and a nil result both become nothing, which checkType turns into a vital error for
        // the parameter.
        object.conversionFunction = [fn](const Value& v) -> std::optional<Value> {
            Value out;
            if (auto error = runtime::protectedCall([&] { out = (*fn)({v}); })) {
                logError("Validator conversionFunction failed: " + *error);
                return std::nullopt;
            }
            if (out.isNil()) return std::nullopt;
            return out;
        };
    }
    Value conditions = runtime::field(data, "conditions");
    if (conditions.isTable())
        conditions.asTable()->forEach([&](const Value& name, const Value& c) {
            object.conditions[toText(name)] = {runtime::field(c, "value"), runtime::field(c, "mandatory").truthy()};
        });
    return object;
}

ValidationTable tableOf(const Value& data) {
    ValidationTable out;
    if (!data.isTable()) return out;
    data.asTable()->forEach([&](const Value& path, const Value& objects) {
        // The entry is made before the kind check, so a path whose objects are no table stays in
        // the result with no parameters. The run then still demands that its sub-table exists.
        auto& entries = out[toText(path)];
        if (!objects.isTable()) return;
        objects.asTable()->forEach([&](const Value& name, const Value& object) {
            entries[toText(name)] = object == Value(false) ? std::nullopt : std::optional(objectOf(object));
        });
    });
    return out;
}

}  // namespace

Result validate(const Value& paramsTable, const ValidationTable& validation, CallerLocation caller) {
    return validateWith(paramsTable, validation, described(validation), caller.function_name(), caller.file_name());
}

Result validate(const Value& paramsTable, const Value& allValidationObjectsTables, CallerLocation caller) {
    // Anything but a filled table becomes an empty validation, which validateWith refuses, while
    // its debug line shows the value that was really passed.
    ValidationTable validation =
        isTable(allValidationObjectsTables) ? tableOf(allValidationObjectsTables) : ValidationTable{};
    return validateWith(paramsTable, validation, allValidationObjectsTables, caller.function_name(),
                        caller.file_name());
}

Value loadServerDataValidator(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto validator = Table::make();
    // A compiled module's caller has no script position to name.
    validator->set("validate",
                   Value(runtime::Function::closure(
                       [](Args a) -> Value {
                           ValidationTable validation = isTable(argAt(a, 1)) ? tableOf(argAt(a, 1)) : ValidationTable{};
                           Result r = validateWith(argAt(a, 0), validation, argAt(a, 1), "?", "?");
                           return Value(Table::record({{"params", r.params}, {"vitalErrors", r.vitalErrors}}));
                       },
                       "Validator.validate")));
    return Value(validator);
}

}  // namespace orvo::ServerDataValidator
