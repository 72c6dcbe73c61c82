#pragma once

#include <string>

#include "runtime/ScriptState.h"
#include "runtime/Value.h"

// Mutes groups of sounds in one call, on hosts with or without the sound engine's group calls (then only a debug
// line says so). The sound group ids are the host's.
namespace orvo::SoundEngineUtil {

inline constexpr int MAIN_SOUND_GROUP = 0;
inline constexpr int GAME_FRAME_SOUND_GROUP = 1;
inline constexpr int ENV_SOUND_GROUP = 2;
inline constexpr int BONUS_GAME_SOUND_GROUP = 3;
inline constexpr int MACHINES_SOUND_GROUP = 4;
inline constexpr int EVENTS_SOUND_GROUP = 5;
inline constexpr int FEATURES_MANAGER_SOUND_GROUP = 6;

// Mute (true) or unmute (false) the groups of a preset, in ascending order; the main and features-manager groups
// are never touched. Events: groups 1 to 4; GRELT: 1 to 5; rewards: 2 to 4.
void muteSoundsForEvents(bool mute);
void muteSoundsForGRELT(bool mute);
void muteSoundsForRewards(bool mute);
// The group the sounds started from now on belong to, passed to the host as it is.
void setContextSoundGroup(const runtime::Value& groupId);

// The module body of "SoundEngineUtil": loads "globals" and gives the functions and the constants above.
runtime::Value loadSoundEngineUtil(runtime::ScriptState& state, const std::string& name);

}  // namespace orvo::SoundEngineUtil
