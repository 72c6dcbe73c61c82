#pragma once

#include <string>

#include "runtime/ScriptState.h"

namespace orvo {

// Self-checks of the host's timers and tweens for the native harness: the harness calls a global check function
// by name, lets the app run and reads the module's globals. "TimerTest": `timerCalled`, `hadError` and the timer
// checks; "TweenTest": `callCounter` and the tween checks.
runtime::Value loadTimerTest(runtime::ScriptState& state, const std::string& name);
runtime::Value loadTweenTest(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo
