#pragma once

#include <optional>
#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// Takes the player to one slot machine wherever the player is: in the lobby portal, in the machine's venue (at
// another machine or at none) or in another venue. It keeps no state, logs what each road decided, and ends a dead
// end (a machine no venue holds, a 3D venue, a machine that cannot be left, a venue the games menu cannot name)
// quietly after its log line.
namespace orvo::MachinesTravelingUtils {

// The app-configuration flag that is true while the player is moved off one machine to reach another, and the
// listener that waits for that machine to close.
inline constexpr const char* LEFT_GAME_TO_SWITCH_GAME = "leftGameToSwitchGame";
inline constexpr const char* GAME_CLOSED_LISTENER_ID = "EVENT_GAME_CLOSED_navigate_listener";
// From this host app version on, PortalManager.enterVenue opens the machine on arrival.
inline constexpr double ENTER_VENUE_VERSION = 111;

// `machineCasinoName` is the display name of the venue that holds the machine, when the caller knows it;
// `clickFrom` is passed on for analytics. A switch of machines in the same venue waits for the machine left to
// close before it asks for the seat pick; a second travel meanwhile replaces the first one's wait.
void travelToMachine(const std::string& machineUiName, const std::optional<std::string>& machineCasinoName = {},
                     const runtime::Value& clickFrom = {});

// The module body of "MachinesTravelingUtils": loads "globals" and gives travelToMachine.
runtime::Value loadMachinesTravelingUtils(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::MachinesTravelingUtils
