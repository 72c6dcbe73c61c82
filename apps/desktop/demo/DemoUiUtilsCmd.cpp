/*
 * Calls functions of two script modules by name through the current script state and logs what
 * comes back. The calls run in sequence inside execute, and without a current state the command
 * completes with nothing logged.
 */
#include "demo/DemoUiUtilsCmd.h"

#include "libs/mvc/base/Event.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"

namespace orvo::demo {

using runtime::Table;

void DemoUiUtilsCmd::execute(const TableRef& event) {
    auto* state = runtime::ScriptState::current();
    if (!state) return complete();
    Value ux = state->require("clientUtils/UxUtils");
    Value ui = state->require("clientUtils/UIUtils");
    // The looked-up field is dereferenced as a function straight away, so each name passed here
    // has to be a function of its module.
    auto call = [](const Value& module, const char* name, runtime::Values args) {
        return (*runtime::field(module, name).asFunction())(runtime::Args(args));
    };
    Value payload = Event::payload(event);
    // Either may be missing or falsy; the calls below then use 50 and "player".
    Value param = runtime::field(payload, "param"), name = runtime::field(payload, "name");
    log("DemoUiUtilsCmd combineTextWithExtraParam",
        call(ux, "combineTextWithExtraParam", {"You won @@ coins", param.truthy() ? param : Value(50)}));
    log("DemoUiUtilsCmd setTextWithPlaceHolder",
        call(ux, "setTextWithPlaceHolder",
             {"Welcome back, {{name}}!", Value(Table::record({{"name", name.truthy() ? name : Value("player")}}))}));
    Value fixed = call(ux, "getFixedTargetResolutionHorizontal", {});
    log("DemoUiUtilsCmd getFixedTargetResolutionHorizontal", runtime::field(fixed, 1), runtime::field(fixed, 5));
    auto target = Table::record({{"x", 1136}, {"y", 640}});
    // Each string is the name of a constant in the module: the value read from that field goes to
    // the function, and the name itself only to the log.
    for (const char* mode : {"CANVAS_SCALE_SCREEN", "CANVAS_SCALE_MIN", "CANVAS_SCALE_MAX"}) {
        Value scale = call(ux, "getCanvasScaleFactorByType", {Value(target), runtime::field(ux, mode)});
        log("DemoUiUtilsCmd getCanvasScaleFactorByType", mode, runtime::field(scale, "x"), runtime::field(scale, "y"));
    }
    Value start = call(ui, "onCollectGetDobbersMarker", {});
    log("DemoUiUtilsCmd onCollectGetDobbersMarker", runtime::field(runtime::field(start, "startingPoint"), "x"),
        runtime::field(runtime::field(start, "startingPoint"), "y"), runtime::field(start, "scale"));
    // What the first call returns is handed to the second, so the two have to stay in this order.
    Value muted = call(ux, "handleBGSounds", {false});
    call(ux, "handleBGSounds", {true, muted});
    log("DemoUiUtilsCmd handleBGSounds", muted);
    complete();
}

}  // namespace orvo::demo
