#include "util/myparser.h"

#include "host/modules/Analytics.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"

namespace orvo::myparser {

namespace {

// Names come from downloadable packages: one that climbs out of its folder or names an absolute path is
// refused like a missing file.
bool safeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

void reportFailure(const std::string& file, const Value& path, const std::string& message) {
    log("!!!--Load failed --!!! No File " + file);
    auto* state = runtime::ScriptState::current();
    if (!state) return;
    // Straight to the host: sent at every analytics level, without `el`.
    auto analytics = std::dynamic_pointer_cast<host::Analytics>(state->bindModule("Analytics"));
    if (!analytics) return;
    analytics->reportAnalytics(
        "error", "error", "myparserPCallFail",
        runtime::Table::record({{"file", file}, {"path", runtime::toText(path)}, {"errorMsg", message}}));
}

std::string extension(runtime::ScriptState& state) {
    Value ext = state.global("scriptFileExtension");
    return ext.isString() ? ext.asString() : std::string(".lua");
}

void resolveIncludes(const TableRef& record, const Value& path) {
    Value includes = record->get("includes");
    if (!includes.isTable()) return;
    const auto& list = includes.asTable();
    size_t n = list->length();
    for (size_t i = 1; i <= n; ++i) {
        Value name = list->get(i);
        list->set(i, Value(get(name, path)));
    }
}

// The collector that stands in for `entry` while a file runs: keeps the last record declared.
runtime::FunctionRef collector(TableRef& kept, const Value& path) {
    return runtime::Function::closure([&kept, path](runtime::Args args) -> Value {
        Value record = runtime::argAt(args, 0);
        if (record.isTable()) {
            resolveIncludes(record.asTable(), path);
            kept = record.asTable();
        }
        return {};
    });
}

}  // namespace

void parse(const Value& parseFunc, const Value& file, const Value& path, bool raiseError) {
    if (!parseFunc.isFunction() || !file.isString()) {
        log("myparser", runtime::toText(file), "parse - bad params");
        if (raiseError) throw runtime::ScriptError("myparser.parse: bad params for " + runtime::toText(file));
        return;
    }
    auto* state = runtime::ScriptState::current();
    if (!state) return;
    const std::string& name = file.asString();
    if (!safeName(name)) {
        reportFailure(name, path, "refused configuration file name '" + name + "'");
        return;
    }
    std::string savedPath = state->searchPath();
    bool prefixed = !path.isNil();
    if (prefixed) {
        std::string prefix = runtime::toText(path) + name;
        state->setSearchPath(prefix + ";" + prefix + extension(*state) + ";" + savedPath);
    }
    Value savedEntry = state->global("entry");
    state->setGlobal("entry", parseFunc);
    auto error = runtime::protectedCall([&] { state->require(name); });
    state->setGlobal("entry", savedEntry);
    if (prefixed) state->setSearchPath(savedPath);
    if (error) reportFailure(name, path, *error);
}

TableRef get(const Value& file, const Value& path) {
    TableRef kept;
    parse(Value(collector(kept, path)), file, path);
    return kept;
}

void parseFromTable(const Value& parseFunc, const Value& t, bool raiseError) {
    if (!parseFunc.isFunction() || !t.isTable()) {
        log("myparser", "nil", "parseFromTable - bad params");
        if (raiseError) throw runtime::ScriptError("myparser.parseFromTable: bad params");
        return;
    }
    (*parseFunc.asFunction())({t});
}

TableRef getFromTable(const Value& t) {
    TableRef kept;
    parseFromTable(Value(collector(kept, Value())), t);
    return kept;
}

}  // namespace orvo::myparser
