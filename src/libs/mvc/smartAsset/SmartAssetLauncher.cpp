/*
 * Starts a package's entry object, forwards frames to it and takes it down again. `initComponent`
 * builds the runner and stores it in the state's global `_launcher`; `update` and
 * `destroyComponent` find it there through the current script state, so separate states keep
 * separate runners. Before `initComponent` and after `destroyComponent` there is no runner, and
 * both calls return quietly.
 */
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"

#include "host/modules/ScriptController.h"
#include "runtime/Bind.h"
#include "runtime/Class.h"
#include "runtime/ScriptError.h"

namespace orvo {

using runtime::Args;
using runtime::ScriptError;
using runtime::ScriptState;
using runtime::Table;
using runtime::Value;

using runtime::field;

namespace {

// Used on the construction path, where a missing state is an error; `update` and
// `destroyComponent` treat it as nothing to do.
ScriptState& currentState(const char* who) {
    auto* state = ScriptState::current();
    if (!state) throw ScriptError(std::string(who) + ": no script state");
    return *state;
}

// `function` names the call the text is meant for, so a missing `scriptName` is reported as a
// wrong first argument of `require`.
std::string textArgument(const Value& v, const char* function) {
    if (!v.isString()) runtime::argumentKindError(0, function, "string", v);
    return v.asString();
}

// Callers must test for null, since the global is nil while no runner exists.
std::shared_ptr<SmartAssetLauncher> launcherOf(const ScriptState& state) {
    return state.global("_launcher").as<SmartAssetLauncher>();
}

}  // namespace

void SmartAssetLauncher::init(const runtime::TableRef& params) {
    ScriptComponent::init(params);
    initParamsTable = params;
    ScriptState& state = currentState("SmartAssetLauncher");
    auto controller = state.bind<host::ScriptController>();
    if (!controller) throw ScriptError("attempt to index a nil value (global 'ScriptController')");
    std::string scriptUrl = textArgument(field(params, "scriptUrl"), "addScriptSearchPath");
    // Relative folders lie in the app's folders; one that climbs out would let the loader read any file as
    // configuration.
    if (!runtime::isSafePackagePath(scriptUrl))
        throw ScriptError("SmartAssetLauncher: the script folder '" + scriptUrl +
                          "' lies outside the app's folders; the package is not started");
    // Has to come before `require`, so that the entry module can be found in the package's own
    // folder.
    controller->addScriptSearchPath(scriptUrl);
    std::string scriptName = textArgument(field(params, "scriptName"), "require");
    Value module = state.require(scriptName);
    auto cls = module.as<runtime::Class>();
    if (!cls)
        throw ScriptError("attempt to call field 'new' of module '" + scriptName + "' (a " +
                          std::string(runtime::typeName(module)) + " value)");
    instance = cls->create(params);
}

void SmartAssetLauncher::initComponent(const runtime::TableRef& params) {
    ScriptState& state = currentState("SmartAssetLauncher.initComponent");
    auto launcher = runtime::make<SmartAssetLauncher>(params);
    // Set only once construction has succeeded; an exception from `make` leaves the global as it
    // was.
    state.setGlobal("_launcher", Value(launcher));
}

void SmartAssetLauncher::update(const FrameTime& frame) {
    auto* state = ScriptState::current();
    auto launcher = state ? launcherOf(*state) : nullptr;
    if (!launcher) return;
    // The local copy serves the whole call, because an entry's update may reach
    // `destroyComponent`, which nulls the launcher's field.
    runtime::ObjectRef instance = launcher->instance;
    if (auto* entry = dynamic_cast<EntryUpdate*>(instance.get())) entry->update(frame);
}

void SmartAssetLauncher::destroyComponent() {
    auto* state = ScriptState::current();
    auto launcher = state ? launcherOf(*state) : nullptr;
    if (!launcher) return;
    if (runtime::ObjectRef instance = launcher->instance) {
        std::string scriptName = runtime::toText(field(launcher->initParamsTable, "scriptName"));
        if (auto* entry = dynamic_cast<EntryDestroy*>(instance.get())) {
            state->print("destroying class " + scriptName);
            entry->destroy();
        } else {
            state->print("no destroy function for class " + scriptName);
        }
        // Dropped only after the entry's `destroy` has returned, while `_launcher` still names
        // this runner.
        launcher->instance = nullptr;
    }
    state->setGlobal("_launcher", Value());
    state->setGlobal("SmartAssetLauncher", Value());
}

Value loadSmartAssetLauncher(ScriptState& state, const std::string&) {
    auto component = Table::make();
    using runtime::define;
    define(component, "initComponent", &SmartAssetLauncher::initComponent);
    // Example: arguments (0.016, nil, 12.5) give a `dt` of 0.016, no `absoluteDt` and an
    // `absoluteTime` of 12.5; no arguments give a `dt` of 0.
    define(component, "update", [](Args args) { SmartAssetLauncher::update(FrameTime::fromArgs(args)); });
    define(component, "destroyComponent", &SmartAssetLauncher::destroyComponent);
    state.setGlobal("SmartAssetLauncher", Value(component));
    define(state.globals(), "moduleRelease", [] {
        // Looks up the state when called instead of capturing the one that loaded the module.
        if (auto* s = ScriptState::current()) s->setGlobal("_module", Value());
    });
    return Value(component);
}

}  // namespace orvo
