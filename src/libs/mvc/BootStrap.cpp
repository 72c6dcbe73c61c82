/*
 * Runs one context from creation to teardown for the component table that scripts call. The
 * context is held by the script state's global `_context`, not by this class, so `initComponent`
 * stores it there and the later calls fetch it again through `liveContext`. `loadBootStrap` builds
 * the table whose functions lead to these static methods.
 */
#include "libs/mvc/BootStrap.h"

#include "libs/mvc/base/Context.h"
#include "runtime/Bind.h"
#include "runtime/Class.h"
#include "runtime/ScriptError.h"

namespace orvo {

using runtime::Args;
using runtime::ScriptError;
using runtime::ScriptState;
using runtime::Table;
using runtime::Value;

namespace {

// The context to drive, or null; one destroyed meanwhile is cleared here.
std::shared_ptr<Context> liveContext(ScriptState& state) {
    auto context = state.global("_context").as<Context>();
    if (context && context->isDestroyed) {
        // Dropping the global here means a context destroyed from outside gets neither another
        // update nor a second destroy.
        state.setGlobal("_context", Value());
        return nullptr;
    }
    return context;
}

}  // namespace

void BootStrap::initComponent(const runtime::TableRef& params) {
    auto* state = ScriptState::current();
    if (!state) throw ScriptError("BootStrap.initComponent: no script state");
    // Runs before the context's module is required, so an error raised by the check stops the
    // start before that module is loaded.
    if (state->global("RUN_REQUIRE_DUPLICATES").truthy()) {
        Value requirePath = state->require("requirepath");
        Value check = requirePath.isTable() ? requirePath.asTable()->get("checkDuplicatePath") : Value();
        if (!check.isFunction()) throw ScriptError("attempt to call field 'checkDuplicatePath' (a nil value)");
        (*check.asFunction())({});
    }
    Value contextClass = params ? params->get("contextClass") : Value();
    // A null init table ends up here too, because its class name is then nil.
    if (!contextClass.isString()) runtime::argumentKindError(0, "require", "string", contextClass);
    Value module = state->require(contextClass.asString());
    // A module that yields something other than a class raises below, before `_context` is
    // touched.
    auto cls = module.as<runtime::Class>();
    if (!cls)
        throw ScriptError("attempt to call field 'new' of module '" + contextClass.asString() + "' (a " +
                          std::string(runtime::typeName(module)) + " value)");
    state->setGlobal("_context", Value(cls->create(params)));
}

void BootStrap::update(const FrameTime& frame) {
    auto* state = ScriptState::current();
    // Without a script state there is no context to drive, so this returns quietly, whereas
    // `initComponent` raises.
    if (!state) return;
    if (auto context = liveContext(*state)) context->update(frame.dt, frame.absoluteDt, frame.absoluteTime);
}

void BootStrap::destroyComponent() {
    auto* state = ScriptState::current();
    if (!state) return;
    if (auto context = liveContext(*state)) context->destroy();
    // Cleared whether or not a live context was found, so a repeated call only prints the
    // separator again.
    state->setGlobal("_context", Value());
    state->print(std::string(kSeparatorLength, '-') + "\n");
}

Value loadBootStrap(ScriptState& state, const std::string&) {
    auto component = Table::make();
    using runtime::define;
    define(component, "initComponent", &BootStrap::initComponent);
    // Goes through a lambda because the script's arguments must first be gathered into a
    // FrameTime.
    define(component, "update", [](Args args) { BootStrap::update(FrameTime::fromArgs(args)); });
    define(component, "destroyComponent", &BootStrap::destroyComponent);
    define(component, "config", &BootStrap::config);
    state.setGlobal("BootStrap", Value(component));
    return Value(component);
}

}  // namespace orvo
