#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// Sets the rendering and behaviour flags of a 3D venue, on hosts with or without VindelEngine.setVenueFlags (then
// only a debug line is written). Each flag's value is its own name.
namespace orvo::VenueFlagsUtil {

inline constexpr const char* VENUE_FLAG_SUPPORT_GROUPS = "VENUE_FLAG_SUPPORT_GROUPS";
// Avatars are loaded with their lower body (left out where avatars sit in booths).
inline constexpr const char* VENUE_FLAG_AVATAR_HAS_LOWER_BODY = "VENUE_FLAG_AVATAR_HAS_LOWER_BODY";
inline constexpr const char* VENUE_FLAG_AVATAR_HAS_PROFILE_PIC = "VENUE_FLAG_AVATAR_HAS_PROFILE_PIC";
inline constexpr const char* VENUE_FLAG_AVATAR_HAS_SHADOW = "VENUE_FLAG_AVATAR_HAS_SHADOW";
// The venue's items change state (on, off, occupied, win, ...) only as the game server says, passed on by the host.
inline constexpr const char* VENUE_FLAG_DISPATCH_ITEM_STATE_CHANGED = "VENUE_FLAG_DISPATCH_ITEM_STATE_CHANGED";
// Tapping an avatar opens that player's profile.
inline constexpr const char* VENUE_FLAG_ENABLE_TAP_FOR_USER_PROFILE = "VENUE_FLAG_ENABLE_TAP_FOR_USER_PROFILE";

// Clears every flag (setVenueFlags with nothing, not an empty list).
void resetVenueFlags();
// The tournament venue's flags: shadow, lower body, item states from the game server, in that order.
void setCasinoTrnVenueFlags();

// The module body of "VenueFlagsUtil": loads "globals" and gives the functions and the constants above.
runtime::Value loadVenueFlagsUtil(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::VenueFlagsUtil
