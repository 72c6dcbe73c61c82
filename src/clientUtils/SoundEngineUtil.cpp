/*
 * Sends mute and sound group calls to the host's sound engine, and publishes them with the group
 * ids as a script module. Each preset is a fixed list of groups handed to muteGroups, which asks
 * offering() for an engine that has the needed member. Nothing is remembered between calls, so a
 * preset neither knows nor restores what was muted before it.
 */
#include "clientUtils/SoundEngineUtil.h"

#include <initializer_list>

#include "host/modules/SoundEngine.h"
#include "runtime/Function.h"
#include "runtime/Table.h"
#include "util/globalsBase.h"
#include "util/hostModule.h"

namespace orvo::SoundEngineUtil {

using runtime::argAt;
using runtime::Args;
using runtime::Value;

namespace {

// The sound engine when it offers the member; otherwise a debug line that the call is not supported.
std::shared_ptr<host::SoundEngine> offering(std::string_view member, const std::string& caller) {
    // Asked again on each call, by member and not just by module, since a host may have a sound
    // engine without the group calls.
    if (auto sound = hostModuleOffering<host::SoundEngine>(member)) return sound;
    logDebug("SoundEngineUtil." + caller + " - SoundEngine." + std::string(member) + " is not supported");
    return nullptr;
}

// `preset` serves only the log lines. Groups outside the list get no call: after
// muteSoundsForEvents(true), muteSoundsForRewards(false) sends false for groups 2, 3 and 4, and
// nothing for group 1.
void muteGroups(const std::string& preset, std::initializer_list<int> groups, bool mute) {
    logDebug("SoundEngineUtil." + preset, mute);
    auto sound = offering(host::SoundEngine::kSetMuteBySoundGroup, preset);
    if (!sound) return;
    for (int group : groups) sound->setMuteBySoundGroup(group, mute);
}

}  // namespace

// Leaves group 5 as it is, the one difference from muteSoundsForGRELT.
void muteSoundsForEvents(bool mute) {
    muteGroups("muteSoundsForEvents",
               {GAME_FRAME_SOUND_GROUP, ENV_SOUND_GROUP, BONUS_GAME_SOUND_GROUP, MACHINES_SOUND_GROUP}, mute);
}

void muteSoundsForGRELT(bool mute) {
    muteGroups(
        "muteSoundsForGRELT",
        {GAME_FRAME_SOUND_GROUP, ENV_SOUND_GROUP, BONUS_GAME_SOUND_GROUP, MACHINES_SOUND_GROUP, EVENTS_SOUND_GROUP},
        mute);
}

// Leaves group 1 as it is too, unlike the other presets.
void muteSoundsForRewards(bool mute) {
    muteGroups("muteSoundsForRewards", {ENV_SOUND_GROUP, BONUS_GAME_SOUND_GROUP, MACHINES_SOUND_GROUP}, mute);
}

void setContextSoundGroup(const Value& groupId) {
    logDebug("SoundEngineUtil.setContextSoundGroup", groupId);
    if (auto sound = offering(host::SoundEngine::kSetContextSoundGroup, "setContextSoundGroup"))
        sound->setContextSoundGroup(groupId);
}

Value loadSoundEngineUtil(runtime::ScriptState& state, const std::string&) {
    state.require("globals");
    auto m = runtime::Table::record({{"MAIN_SOUND_GROUP", MAIN_SOUND_GROUP},
                                     {"GAME_FRAME_SOUND_GROUP", GAME_FRAME_SOUND_GROUP},
                                     {"ENV_SOUND_GROUP", ENV_SOUND_GROUP},
                                     {"BONUS_GAME_SOUND_GROUP", BONUS_GAME_SOUND_GROUP},
                                     {"MACHINES_SOUND_GROUP", MACHINES_SOUND_GROUP},
                                     {"EVENTS_SOUND_GROUP", EVENTS_SOUND_GROUP},
                                     {"FEATURES_MANAGER_SOUND_GROUP", FEATURES_MANAGER_SOUND_GROUP}});
    // Each closure copies its function pointer, because the loop variables are gone by the time a
    // script calls it.
    for (auto [name, preset] : {std::pair{"muteSoundsForEvents", &muteSoundsForEvents},
                                {"muteSoundsForGRELT", &muteSoundsForGRELT},
                                {"muteSoundsForRewards", &muteSoundsForRewards}})
        m->set(name, Value(runtime::Function::closure(
                         [preset](Args a) -> Value {
                             // Scripts may pass any value: nil and false unmute.
                             preset(argAt(a, 0).truthy());
                             return {};
                         },
                         name)));
    m->set("setContextSoundGroup", Value(runtime::Function::closure(
                                       [](Args a) -> Value {
                                           setContextSoundGroup(argAt(a, 0));
                                           return {};
                                       },
                                       "setContextSoundGroup")));
    return Value(m);
}

}  // namespace orvo::SoundEngineUtil
