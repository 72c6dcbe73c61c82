/*
 * Loads a package's staging module, starts it and forwards frames and destruction to it. The
 * module is kept in the state's global `_staging`, not in the shell, and `stagingFunction` reads
 * that global at each call; replacing or clearing it changes what the next call reaches.
 */
#include "libs/mvc/smartAsset/StagingShell.h"

#include "host/modules/Analytics.h"
#include "runtime/Bind.h"
#include "runtime/ScriptError.h"
#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::ScriptError;
using runtime::ScriptState;
using runtime::Value;

// Example: the text a "b", a line feed and c comes out as "a bc". An empty error gives just the
// two outer quotes.
std::string StagingShell::errorMessage(const std::string& error) {
    std::string out = "\"";
    for (char c : error)
        if (c != '"' && c != '\n' && c != '\r') out += c;
    return out + "\"";
}

Value StagingShell::stagingFileOf(const runtime::TableRef& initParams) {
    Value params = initParams ? initParams->get("params") : Value();
    return params.isTable() ? params.asTable()->get("stagingFile") : Value();
}

// No state, no module table and no function under the name all end in null, so callers need one
// test.
runtime::FunctionRef StagingShell::stagingFunction(const char* name) {
    auto* state = ScriptState::current();
    Value staging = state ? state->global("_staging") : Value();
    if (!staging.isTable()) return nullptr;
    Value fn = staging.asTable()->get(name);
    return fn.isFunction() ? fn.asFunction() : nullptr;
}

std::optional<std::string> StagingShell::loadStaging(const runtime::TableRef& initParams) {
    auto* state = ScriptState::current();
    if (!state) throw ScriptError("the staging module is loaded outside a script state");
    Value stagingFile = stagingFileOf(initParams);
    Value module;
    auto error = runtime::protectedCall([&] {
        // Checked inside the protected call, so a missing file name becomes a returned message
        // like other load errors, not an exception.
        if (!stagingFile.isString()) runtime::argumentKindError(0, "require", "string", stagingFile);
        module = state->require(stagingFile.asString());
    });
    if (!error && module.isTable()) {
        // Set before `run`, so the module can already be reached through the global while it
        // starts.
        state->setGlobal("_staging", module);
        Value run = module.asTable()->get("run");
        // A table without `run` throws instead of returning a message, so the callers' failure
        // reporting is skipped.
        if (!run.isFunction())
            throw ScriptError("attempt to call field 'run' (a " + std::string(runtime::typeName(run)) + " value)");
        (*run.asFunction())({initParams ? Value(initParams) : Value()});
        return std::nullopt;
    }
    state->setGlobal("_staging", Value());
    return errorMessage(error ? *error : runtime::toText(module));
}

void StagingShell::reportLoadFailure(const char* action, const std::string& message) const {
    auto analytics = hostModule<host::Analytics>();
    if (!analytics) return;
    analytics->reportAnalytics(
        "error", "client", action,
        runtime::Table::record({{"errorMessage", message}, {"assetName", runtime::toText(assetName)}}));
}

void StagingShell::update(const FrameTime& frame) {
    if (auto fn = stagingFunction("update")) fn->call(frame.toValues());
}

void StagingShell::destroy() {
    // Set before the module's own `destroy`, so control events that arrive during that call are
    // already ignored by `SmartGame`.
    destroyed = true;
    if (auto fn = stagingFunction("destroy")) (*fn)({});
}

}  // namespace orvo
