#include "util/myparser.h"

#include "host/modules/Analytics.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "runtime/ScriptState.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::myparser {

namespace {

// Includes nest no deeper than this: each level is a nested read on the stack.
constexpr int kMaxIncludeDepth = 32;

void reportFailure(const std::string& file, const Value& path, const std::string& message) {
    log("!!!--Load failed --!!! No File " + file);
    // Straight to the host: sent at every analytics level, without `el`.
    auto analytics = hostModule<host::Analytics>();
    if (!analytics) return;
    analytics->reportAnalytics(
        "error", "error", "myparserPCallFail",
        runtime::Table::record({{"file", file}, {"path", runtime::toText(path)}, {"errorMsg", message}}));
}

std::string extension(runtime::ScriptState& state) {
    Value ext = state.global("scriptFileExtension");
    return ext.isString() ? ext.asString() : std::string(".lua");
}

TableRef getAt(const Value& file, const Value& path, int depth);

void resolveIncludes(const TableRef& record, const Value& path, int depth) {
    Value includes = record->get("includes");
    if (!includes.isTable()) return;
    const auto& list = includes.asTable();
    size_t n = list->length();
    for (size_t i = 1; i <= n; ++i) {
        Value name = list->get(i);
        list->set(i, Value(getAt(name, path, depth + 1)));
    }
}

// The collector that stands in for `entry` while a file runs: keeps the last record declared.
runtime::FunctionRef collector(TableRef& kept, const Value& path, int depth) {
    return runtime::Function::closure([&kept, path, depth](runtime::Args args) -> Value {
        Value record = runtime::argAt(args, 0);
        if (record.isTable()) {
            resolveIncludes(record.asTable(), path, depth);
            kept = record.asTable();
        }
        return {};
    });
}

TableRef getAt(const Value& file, const Value& path, int depth) {
    TableRef kept;
    if (depth > kMaxIncludeDepth) {
        reportFailure(runtime::toText(file), path,
                      "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " levels");
        return kept;
    }
    parse(Value(collector(kept, path, depth)), file, path);
    return kept;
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
    // Names come from downloadable packages: one that could climb out of its folder or reach other search-path
    // entries is refused like a missing file.
    if (name.empty() || !runtime::isSafePackagePath(name)) {
        reportFailure(name, path, "refused configuration file name '" + name + "'");
        return;
    }
    // The file in the folder is tried for this name alone, before the search path; the path itself is left as
    // it is, so what loads meanwhile is looked up as usual.
    std::vector<std::string> inFolder;
    if (!path.isNil()) {
        std::string file = runtime::toText(path) + name;
        inFolder = {file, file + extension(*state)};
    }
    Value savedEntry = state->global("entry");
    state->setGlobal("entry", parseFunc);
    auto error = runtime::protectedCall([&] { state->require(name, inFolder); });
    state->setGlobal("entry", savedEntry);
    if (error) reportFailure(name, path, *error);
}

TableRef get(const Value& file, const Value& path) { return getAt(file, path, 0); }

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
    parseFromTable(Value(collector(kept, Value(), 0)), t);
    return kept;
}

}  // namespace orvo::myparser
