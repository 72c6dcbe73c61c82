#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"

namespace orvo::devmenu::CheatsHandler {

// Status codes, shared with the account editor and the window's widgets.
enum Status { kFailed = -1, kIdle = 0, kPending = 1, kComplete = 2 };

// Runs the cheat through its steps: confirmation, keyboard input, context-configuration write, client function,
// server request. The first two pause the run until the developer answers.
void executeCheat(const runtime::TableRef& cheat);
// Draws the cheat's button; a press in this frame runs it.
void drawCheatButton(const runtime::TableRef& cheat);
int getCheatExecutionStatus(const std::string& cheatId);
// Marks the run failed and shows "Cheat Execution Error" with the message.
void reportCheatExecutionError(const std::string& cheatId, const std::string& message);
// Drops every status record that is not pending.
void resetCheatStatuses();
// Reports each cheat's change to complete or to failed since the last pass.
void update();
// Calls `onAnswer` with the button index of the next answer of any two-button alert, once.
void onNextAlertAnswer(std::function<void(int buttonIndex)> onAnswer);
// The restart offer after a change that wants it: "Do it!" closes the app.
void offerRestart(const std::string& title);

// The module body of "Cheats/CheatsHandler".
runtime::Value loadCheatsHandler(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::devmenu::CheatsHandler
