#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ScriptState.h"
#include "runtime/Table.h"
#include "runtime/Value.h"
#include "util/globalsBase.h"

// The scenario runner's library: harness logging, assertions, the event wait with its single retry, scene buttons,
// debug dumps and the scenario operations. Loading the module puts each function in the state's globals under its
// name, for scenarios that call them by name; C++ scenarios call the functions below, which name their caller.
// Every failure writes an "ERROR" harness line and raises a ScriptError on the scenario thread.
namespace orvo::integrationTests {

using runtime::TableRef;
using runtime::Value;
using Message = std::initializer_list<Value>;

inline constexpr double DEFAULT_EVENT_WAIT_TIME = 30000;
// The runtime's module file extension, which log lines and errors show on the file name.
inline constexpr std::string_view kModuleExtension = ".lua";

// Where a log call or an assertion comes from: the caller's source name (a compiled module's path in the source
// layout, without the C++ suffix) and line.
struct Position {
    std::string source;
    long line = 0;
};
Position positionOf(const CallerLocation& at);

// The internal steps, as the library's globals.
std::string getFileNameFromPath(const std::string& source);
// Fails (an "ERROR" line and a raise) when the extension stands twice in the name.
std::string addExtentionToFileName(const std::string& name);
// Each value's printed form followed by a tab, up to the first absent value.
std::string logText(runtime::Args message);
std::string createErrorMsgAux(const Position& at, runtime::Args message);
void LOGWRAP(const std::string& level, const Position& at, runtime::Args message);

void LOG_INFO(Message message, CallerLocation at = CallerLocation::current());
void LOG_WARN(Message message, CallerLocation at = CallerLocation::current());
void LOG_DEBUG(Message message, CallerLocation at = CallerLocation::current());
[[noreturn]] void LOG_ERROR(Message message, CallerLocation at = CallerLocation::current());
// Fails only when the condition is exactly false.
void ASSERT(const Value& condition, Message message = {}, CallerLocation at = CallerLocation::current());
void logAt(const std::string& level, const Position& at, runtime::Args message);
[[noreturn]] void errorAt(const Position& at, runtime::Args message);
void assertAt(const Value& condition, const Position& at, runtime::Args message);

Value PROTECTED_RETRIEVE(const Value& result, const std::string& fieldName, const Value& expected = {});
// Wait options: {timer (ms), clearPreviousEvent}.
TableRef waitForEventWrapper(const std::string& name, const Value& options = {});
void pressButtonWrapper(const Value& scene, const Value& button);
TableRef getActiveButtonsWrapper(const Value& scene, const Value& printButtons = {});
TableRef printActiveButtons(const Value& scene);
void printAllButtons(const Value& buttons);
bool checkButtonIsActive(const Value& scene, const Value& buttonId);
void pressButtonInsideEntity(const Value& sceneId, const Value& entity, const Value& buttonId,
                             const Value& entityNum = {});
void recursive_log(const Value& value, const std::string& prefix = {});
void printTable(const Value& value, const std::string& indent = {});
void listenToThreeFingersPress();

// The scenario operations.
void applyCheat(const Value& nameKey, const Value& values = {});
std::string buildUrlWithParams(const std::string& base, const Value& id, const Value& names, const Value& values);
void onCompleteActivateCheatRequestIntegTest(const Value& response);
void printAllCheats();
void login();
void closePopups(const Value& waitIfNoPopupQueued = {});
TableRef runSpinSequence(const Value& options = {});
void handleFSM(const TableRef& spinResult, const Value& spins);
void handleReSpin(const TableRef& spinResult);
void handleRegularSpin(const TableRef& spinResult);
void handleBalloonWrapper(const Value& treatAmount, const Value& expectedType);
void popTreatWrapper(const Value& treatId, const Value& userId);
void enterVenue(const Value& venueNum = {}, const Value& enter = {}, const Value& isWEXO = {});
void pickASeat(const Value& seatNum = {});
void clickGamesMenuWrapper(const Value& machineStr);
void enterMachineFromGamesMenu(const Value& machineStr);
void clearGamesButtonEvents();
bool isTimeRewardReady();
void changeBetLeftOrRight(const Value& clickDirection, const Value& numOfClicks = {}, const Value& slotViewName = {});
void leaveMachine();

// The module bodies: the library (its globals, the host modules it binds, the cheat table) and the cheat table.
Value loadIntegrationTestsUtils(runtime::ScriptState& state, const std::string& name);
Value loadCheatsTable(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::integrationTests
