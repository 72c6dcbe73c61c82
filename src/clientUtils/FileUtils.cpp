/*
 * Turns text into script tables and back: JSON files go through the host's parser, cache entries
 * through an encoder and a decoder looked up in a script module at each call. Arguments arrive as
 * untyped values, so the functions test their kinds themselves and answer a bad one with a log
 * line, an alert or a nil result. The loader at the end wraps the same functions for scripts, so
 * both kinds of caller get the same checks.
 */
#include "clientUtils/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/modules/LocalCache.h"
#include "host/modules/ScriptUtils.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::FileUtils {

using runtime::argAt;
using runtime::Args;

namespace {

// A function of "logicServiceUtils", loaded now; nil after an error line when it cannot be.
Value logicServiceFunction(const char* caller, const char* name) {
    auto* state = runtime::ScriptState::current();
    Value module;
    if (state) {
        // An error raised while the module loads comes back here as text, so it costs the caller a
        // log line instead of unwinding through the cache function. Without a current script state
        // the module stays nil and the lookup below reports it.
        auto error = runtime::protectedCall([&] { module = state->require("logicServiceUtils"); });
        if (error) {
            logError(std::string("FileUtils.") + caller + " - logicServiceUtils could not be loaded: " + *error);
            return {};
        }
    }
    Value fn = module.isTable() ? module.asTable()->get(name) : Value();
    if (!fn.isFunction()) logError(std::string("FileUtils.") + caller + " - logicServiceUtils has no " + name);
    return fn;
}

}  // namespace

Value jsonFileToScriptTable(const Value& filePath, const Value& optional) {
    // Made before the kind is checked, so that the alert can show even a path that is no string.
    std::string path = runtime::toText(filePath);
    std::error_code ec;
    std::ifstream file;
    // Some platforms let a stream open a directory and then read nothing, so directories are ruled
    // out first. The error code overload keeps a missing path from throwing; it then fails in open
    // like any unreadable file.
    if (filePath.isString() && !std::filesystem::is_directory(path, ec)) file.open(path);
    if (!file.is_open()) {
        if (!optional.truthy()) logAlert("failed loading json at path: " + path, "Json loading Error");
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto utils = orvo::hostModule<host::ScriptUtils>();
    if (!utils) {
        logError("FileUtils.jsonFileToScriptTable - the host offers no ScriptUtils");
        return {};
    }
    Value parsed = utils->jsonStringToScriptTable(text.str());
    if (parsed.isNil()) logError("FileUtils.jsonFileToScriptTable - " + path + " is not valid JSON");
    return parsed;
}

void writeTableToLocalCache(const Value& key, const Value& tbl) {
    Value encode = logicServiceFunction("writeTableToLocalCache", "encodeTableToBase64");
    if (!encode.isFunction()) return;
    Value text = (*encode.asFunction())({tbl});
    // An encoder result that is no string ends here too, and what the cache already held under the
    // key stays as it was.
    if (!key.isString() || !text.isString()) {
        logError("FileUtils.writeTableToLocalCache - nothing to store under " + runtime::toText(key));
        return;
    }
    if (auto cache = orvo::hostModule<host::LocalCache>()) cache->writeToLocalCache(key.asString(), text.asString());
}

Value readTableFromLocalCache(const Value& key) {
    Value text;
    auto cache = orvo::hostModule<host::LocalCache>();
    if (cache && key.isString())
        if (auto stored = cache->readFromLocalCache(key.asString())) text = *stored;
    // The decoder runs even when nothing was found: text is then nil, and the decoder's answer to
    // nil becomes the result.
    Value decode = logicServiceFunction("readTableFromLocalCache", "decodeBase64ToTable");
    return decode.isFunction() ? (*decode.asFunction())({text}) : Value();
}

Value loadFileUtils(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    state.bind<host::ScriptUtils>();
    state.bind<host::LocalCache>();
    using runtime::Function;
    return Value(runtime::Table::record(
        {{"jsonFileToScriptTable",
          Function::closure([](Args a) -> Value { return jsonFileToScriptTable(argAt(a, 0), argAt(a, 1)); },
                            "jsonFileToScriptTable")},
         {"writeTableToLocalCache", Function::closure(
                                        [](Args a) -> Value {
                                            writeTableToLocalCache(argAt(a, 0), argAt(a, 1));
                                            return {};
                                        },
                                        "writeTableToLocalCache")},
         {"readTableFromLocalCache",
          Function::closure([](Args a) -> Value { return readTableFromLocalCache(argAt(a, 0)); },
                            "readTableFromLocalCache")}}));
}

}  // namespace orvo::FileUtils
