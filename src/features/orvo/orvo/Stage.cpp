/*
 * Runs a package's entry on the device: loading the module puts a StageClass in the global Stage,
 * and creating an instance from it leads to init. That records paths and file names on the class,
 * loads the context's module by name and stores the new context in the global _context. update and
 * destroy reach the context through that global and not through a member, so they act on whatever
 * context it holds at the time. A package changes the behaviour through package(), not by
 * repeating init.
 */
#include "features/orvo/orvo/Stage.h"

#include "libs/mvc/base/Context.h"
#include "runtime/ScriptError.h"
#include "util/globalsBase.h"

namespace orvo {

using runtime::ScriptState;
using runtime::Table;
using runtime::Value;

namespace {

// Used by init, which cannot go on without a state; field, update and destroy check for a missing
// state themselves and return quietly.
ScriptState& currentState() {
    auto* state = ScriptState::current();
    if (!state) throw runtime::ScriptError("Stage: no script state");
    return *state;
}

}  // namespace

// The default creator builds a plain Stage; another package passes its own creator to the other
// constructor to have its subclass built instead.
StageClass::StageClass()
    : StageClass([](const runtime::TableRef& params) -> runtime::ObjectRef { return runtime::make<Stage>(params); }) {}

StageClass::StageClass(Creator creator) : runtime::Class("Stage", std::move(creator)) {}

// Built once and returned by reference, so an override must also return something that outlives
// the call.
const StagePackage& Stage::package() const {
    static const StagePackage lobby{kContextClass, "Orvo", true, false};
    return lobby;
}

// Gives nil without a script state, and also when the global Stage is not a StageClass, as with
// the plain table the desktop runner puts there.
Value Stage::field(std::string_view name) {
    auto* state = ScriptState::current();
    auto cls = state ? state->global("Stage").as<StageClass>() : nullptr;
    return cls ? cls->fields->get(Value(name)) : Value();
}

void Stage::init(const runtime::TableRef& initParams) {
    ScriptState& state = currentState();
    runtime::TableRef p = initParams ? initParams : Table::make();
    log("Stage:initParams", Value(p));
    state.require("requirepath");

    auto cls = state.global("Stage").as<StageClass>();
    if (!cls) throw runtime::ScriptError("Stage: the global class Stage is gone");
    const auto& f = cls->fields;
    Value scriptUrl = p->get("scriptUrl");
    Value assetUrl = p->get("assetUrl");
    // Scripts lie in one flat folder here, so three paths share scriptUrl, and the two view paths
    // share assetUrl.
    for (const char* key : {"frameworkPath", "contextPath", "configPath"}) f->set(key, scriptUrl);
    for (const char* key : {"viewPath", "viewConfigPath"}) f->set(key, assetUrl);
    f->set("assetVer", p->get("assetVer"));
    f->set("assetName", p->get("assetName"));
    const StagePackage& pkg = package();
    // A given assetKey wins. Without one, a package with assetKeyFromName set uses the asset's
    // name: for the lobby, assetName "A" and no key give "A". Other packages get nil.
    f->set("assetKey", p->get("assetKey").isNil() && pkg.assetKeyFromName ? p->get("assetName") : p->get("assetKey"));
    f->set("contextClass", pkg.contextClass);
    f->set("modelFile", "modelConfig");
    f->set("viewFile", "viewConfig");
    f->set("controlFile", "controlConfig");
    f->set("serviceFile", "serviceConfig");

    // The class fields are filled before these modules load, so code that reads them through
    // Stage::field while loading finds them set.
    state.require("globals");
    Value module = state.require(pkg.contextClass);
    auto contextClass = module.as<runtime::Class>();
    if (!contextClass)
        throw runtime::ScriptError(std::string("attempt to call field 'new' of module '") + pkg.contextClass + "'");
    if (pkg.tracesViewPath) log("Creating context instance Stage.viewPath is", assetUrl);
    auto contextParams = Table::record({{"contextClass", pkg.contextClass},
                                        {"modelFile", "modelConfig"},
                                        {"viewFile", "viewConfig"},
                                        {"controlFile", "controlConfig"},
                                        {"serviceFile", "serviceConfig"},
                                        {"modelPath", scriptUrl},
                                        {"controlPath", scriptUrl},
                                        {"servicePath", scriptUrl},
                                        {"basePath", scriptUrl},
                                        {"viewPath", assetUrl},
                                        {"assetVer", p->get("assetVer")},
                                        // The very record: the context writes into it.
                                        {"biParams", p->get("params")}});
    // The global is set once create has returned; code that runs while the context is being built
    // still sees the earlier value of _context.
    state.setGlobal("_context", Value(contextClass->create(contextParams)));
    log("Stage.run context =", state.global("_context"));
}

void Stage::update(const FrameTime& frame) {
    auto* state = ScriptState::current();
    auto context = state ? state->global("_context").as<Context>() : nullptr;
    if (context) context->update(frame.dt, std::nullopt, std::nullopt);
}

void Stage::destroy() {
    log(std::string("Calling stage destroy for ") + package().name);
    auto* state = ScriptState::current();
    if (!state) return;
    // The context is destroyed before the global is cleared, so its teardown code can still find
    // it there. Clearing it afterwards makes later update calls do nothing.
    if (auto context = state->global("_context").as<Context>()) context->destroy();
    state->setGlobal("_context", Value());
}

Value loadStage(ScriptState& state, const std::string&) { return defineStage(state, std::make_shared<StageClass>()); }

// The global and the module's value are the same object, so fields recorded by init are seen
// through either.
Value defineStage(ScriptState& state, std::shared_ptr<StageClass> cls) {
    state.setGlobal("RUNNING_IN_WEXO", false);
    state.setGlobal("Stage", Value(cls));
    return Value(cls);
}

}  // namespace orvo
