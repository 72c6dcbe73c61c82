#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"

// The lobby's entry on the desktop runner (module "desktopStage"): the global table `Stage`, whose `autorun` sets
// the package's search path from the source tree, loads the global log functions, registers the touch callback
// and loads the `BootStrap` component, which builds the lobby context into `_context`. Its triggers are the
// developer's: "kill" destroys the running context, "coupon" re-enters the app as through a coupon link.
namespace orvo::desktopStage {

// The coupon text the "coupon" trigger re-enters with.
inline constexpr const char* kTestCoupon = "TESTCOUPON";
// Where the source tree and the lobby's resources are when the runner names none (relative to the working
// directory, the project's root).
inline constexpr const char* kDefaultStagePath = "src/";
inline constexpr const char* kDefaultAssetsPath = "src/features/orvo/orvo/config/";

// The Stage table's functions, for the current state.
void autorun(const runtime::TableRef& initParams);
void run();
void stop();
void kill();
void coupon();
// The host's touch callback: the coordinates over the display scale (unscaled for a scale of 0), to onPress (evt 0),
// onRelease (evt 1) or onDrag (anything else) of `Stage`.
void onTouchEvent(const runtime::Value& evt, double x, double y);

// The module body: binds PlatformAppData and Events, sets scriptFileExtension and RUNNING_IN_WEXO, defines the
// global table `Stage` (with its `triggers`) and the global function `onTouchEvent`.
runtime::Value loadDesktopStage(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::desktopStage
