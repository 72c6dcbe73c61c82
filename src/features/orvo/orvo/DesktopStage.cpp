/*
 * Builds the global table Stage for the desktop runner and carries out its functions. Control
 * starts in loadDesktopStage, which fills the table; autorun then records paths and file names in
 * it, sets the search path and ends by calling run, which hands those fields to the BootStrap
 * component. The functions share no C++ state: each finds the current script state afresh and
 * works through its globals, chiefly Stage and _context. Because run and stop read fields that
 * autorun writes, autorun has to come first.
 */
#include "features/orvo/orvo/DesktopStage.h"

#include "host/modules/ComponentManager.h"
#include "host/modules/Events.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/ScriptController.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/EventManager.h"
#include "runtime/Bind.h"
#include "runtime/ScriptError.h"
#include "util/globalsBase.h"
#include "util/mytable.h"
#include "util/requirePath.h"

namespace orvo::desktopStage {

using runtime::ScriptState;
using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

constexpr const char* kScriptExtension = ".lua";

// Returns a reference, so callers need no null check; outside a running script state it throws
// instead.
ScriptState& currentState() {
    auto* state = ScriptState::current();
    if (!state) throw runtime::ScriptError("Stage: no script state");
    return *state;
}

// Looks the global up at each call, so a script that puts another table in `Stage` is followed
// from the next call on. A value that is not a table ends in a script error worded as Lua words
// it.
TableRef stageTable(ScriptState& state) {
    Value stage = state.global("Stage");
    if (!stage.isTable()) throw runtime::ScriptError("attempt to index a nil value (global 'Stage')");
    return stage.asTable();
}

std::string text(const TableRef& t, const char* key) { return runtime::toText(t->get(key)); }

// For modules the stage cannot work without: a failed bind becomes a script error here, while
// onTouchEvent binds directly and carries on without its module.
template <class T>
std::shared_ptr<T> module(ScriptState& state) {
    auto m = state.bind<T>();
    if (!m) throw runtime::ScriptError("attempt to index a nil value (global '" + std::string(T::kName) + "')");
    return m;
}

// Collects the parameters BootStrap gets from what autorun recorded. The model, control and
// service files share the config directory; the view file and the assets share the assets
// directory.
TableRef initTable(const TableRef& stage) {
    Value config = stage->get("configPath");
    Value assets = stage->get("assetsPath");
    return Table::record({{"contextClass", stage->get("contextClass")},
                          {"modelFile", stage->get("modelFile")},
                          {"modelPath", config},
                          {"controlFile", stage->get("controlFile")},
                          {"controlPath", config},
                          {"serviceFile", stage->get("serviceFile")},
                          {"servicePath", config},
                          {"viewFile", stage->get("viewFile")},
                          {"viewPath", assets},
                          {"viewParams", Table::make()},
                          {"assetPath", assets},
                          {"basePath", ""}});
}

}  // namespace

void autorun(const TableRef& initParams) {
    ScriptState& state = currentState();
    TableRef stage = stageTable(state);
    TableRef p = initParams ? initParams : Table::make();

    // The mark is added to every search directory below: with "/" the entry "src/libs/mvc" becomes
    // "src/libs/mvc/", with "" it stays as it is.
    std::string end = "/";
    if (p->get("useDebugger") == Value("true")) {
        // No remote script debugger in this build: only the directories' end mark changes.
        log("Stage.autorun: no remote script debugger in this build");
        end = "";
    }
    Value width = p->get("screen_width");
    Value height = p->get("screen_height");
    // Both sizes are needed, since the form factor is the two texts joined: 1024 and 768 give
    // "1024_768". With one missing the field is left alone.
    if (!width.isNil() && !height.isNil())
        stage->set("formFactor", runtime::toText(width) + "_" + runtime::toText(height));
    Value stagePath = p->get("stagePath");
    Value assetsPath = p->get("assetsPath");
    stage->set("basePath", stagePath.truthy() ? stagePath : Value(kDefaultStagePath));
    stage->set("assetsPath", assetsPath.truthy() ? assetsPath : Value(kDefaultAssetsPath));

    // Subdirectories are appended with no separator, so the base has to end in a slash: "src/"
    // gives "src/libs/mvc", while "src" would give "srclibs/mvc".
    std::string base = text(stage, "basePath");
    std::string fw = base + "libs/mvc";
    std::string ctx = base + "features/orvo/orvo";
    std::string config = ctx + "/config";
    stage->set("frameworkPath", fw);
    stage->set("contextPath", ctx);
    stage->set("configPath", config);
    stage->set("viewConfigPath", config);
    log("view config path is " + config);

    // A value of 1 replaces the extension set by loadDesktopStage with an empty one. This has to
    // happen before run, which reads the global and passes it to the component loader.
    auto obfuscated = runtime::toNumber(p->get("scriptObfuscated"));
    if (obfuscated && *obfuscated == 1) state.setGlobal("scriptFileExtension", "");

    // The host learns the framework directory before the first require below; the full list of
    // directories follows once it has been put together.
    module<host::ScriptController>(state)->addScriptSearchPath(fw);
    Value requirePathModule = state.require("requirepath");

    stage->set("serverModel", Table::make());
    stage->set("contextClass", "OrvoContext");
    stage->set("modelFile", "modelConfig");
    stage->set("viewFile", "viewConfig");
    stage->set("controlFile", "controlConfig");
    stage->set("serviceFile", "serviceConfig");

    log("setting path " + runtime::toText(requirePathModule));
    std::vector<std::string> framework = {base, fw};
    for (const char* sub :
         {"/base", "/model", "/viewf", "/control", "/control/command", "/service", "/engine/viewf", "/engine/control"})
        framework.push_back(fw + sub);
    for (const char* sub : {"/libs/services/gameServerService", "/util", "/libs/view/scrollView"})
        framework.push_back(base + sub);
    std::vector<std::string> context = {ctx};
    for (const char* sub : {"/config", "/viewf", "/control", "/service"}) context.push_back(ctx + sub);
    for (auto& dir : framework) dir += end;
    for (auto& dir : context) dir += end;
    // Each call puts its block in front: the context's directories are searched first.
    requirePath::setPathAbsolute(framework);
    requirePath::setPathAbsolute(context);

    // Loaded after the search path is complete and before run starts the component.
    state.require("globals");
    mytable::log(Value(p));
    // The host is given the function's name, not the function: it must match the global that
    // loadDesktopStage defines.
    module<host::ScriptController>(state)->registerCallback("touchEvent", "onTouchEvent");
    run();
}

// Takes everything from the Stage table and the globals, so changes a script makes there after
// loading reach the component.
void run() {
    ScriptState& state = currentState();
    TableRef stage = stageTable(state);
    log("Stage.run", stage->get("configPath"));
    Value extension = state.global("scriptFileExtension");
    module<host::ComponentManager>(state)->loadComponent("BootStrap", text(stage, "frameworkPath") + "/", true,
                                                         initTable(stage), extension);
    log("Stage.run context =", state.global("_context"));
}

void stop() {
    ScriptState& state = currentState();
    TableRef stage = stageTable(state);
    log("Stage.stop");
    module<host::ComponentManager>(state)->unloadComponent("BootStrap", stage->get("frameworkPath"));
    log("Stage.stop component unloaded");
}

void kill() {
    // The global keeps the destroyed context; BootStrap lets it go at its next frame.
    if (auto context = currentState().global("_context").as<Context>()) {
        context->destroy();
    } else {
        logWarn("Stage.kill: no context is running");
    }
}

// Goes through the context's event manager and not straight to a command, so the coupon takes the
// route of any other onReenterAppThroughUrl event; OrvoContext maps that id to a command.
void coupon() {
    auto context = currentState().global("_context").as<Context>();
    if (!context || !context->eventManager) {
        logWarn("Stage.coupon: no context is running");
        return;
    }
    context->eventManager->postEvent(
        Event::make("onReenterAppThroughUrl", {}, Value(Table::record({{"coupon", kTestCoupon}}))));
}

void onTouchEvent(const Value& evt, double x, double y) {
    ScriptState& state = currentState();
    if (auto platform = state.bind<host::PlatformAppData>()) {
        TableRef scale = platform->getDisplayScale();
        // A missing scale table counts as 0 and so leaves the coordinates unscaled, as a zero
        // scale does. With a scale of 2, a touch at 300 becomes 150.
        double sx = scale ? scale->get("x").asNumber() : 0;
        double sy = scale ? scale->get("y").asNumber() : 0;
        // A zero scale would put the touch at infinity.
        if (sx != 0) x /= sx;
        if (sy != 0) y /= sy;
    }
    const char* handler = evt == Value(0) ? "onPress" : evt == Value(1) ? "onRelease" : "onDrag";
    // The handler is looked up by name at each touch, so a script can replace Stage.onPress and
    // its siblings at run time; a value that is not a function is skipped.
    Value fn = stageTable(state)->get(handler);
    if (fn.isFunction()) (*fn.asFunction())({Value(x), Value(y)});
}

Value loadDesktopStage(ScriptState& state, const std::string&) {
    state.bind<host::PlatformAppData>();
    state.bind<host::Events>();
    state.setGlobal("scriptFileExtension", kScriptExtension);
    state.setGlobal("RUNNING_IN_WEXO", true);

    auto stage = Table::make();
    // The bound name carries the table's prefix, as in "Stage.run", while the key in the table is
    // the bare "run".
    auto define = [&](const char* name, auto f) {
        stage->set(name, Value(runtime::bind(std::string("Stage.") + name, f)));
    };
    define("autorun", &autorun);
    define("run", &run);
    define("stop", &stop);
    define("kill", &kill);
    define("coupon", &coupon);
    for (const char* empty : {"config", "onPress", "onRelease", "onDrag"}) define(empty, [] {});
    // The triggers refer to their functions by text, so renaming a function above means changing
    // its `func` here too.
    stage->set("triggers", Table::array({Table::record({{"name", "kill"}, {"func", "Stage.kill"}, {"icon", ""}}),
                                         Table::record({{"name", "coupon"}, {"func", "Stage.coupon"}, {"icon", ""}})}));
    state.setGlobal("Stage", Value(stage));
    // The host always gives numbers; anything else counts as 0 rather than failing the touch.
    runtime::define(state.globals(), "onTouchEvent", [](const Value& evt, const Value& x, const Value& y) {
        onTouchEvent(evt, x.asNumber(), y.asNumber());
    });
    return Value(stage);
}

}  // namespace orvo::desktopStage
