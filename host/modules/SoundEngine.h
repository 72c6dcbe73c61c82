#pragma once

#include "host/HostModule.h"

namespace host {

// The sound engine's groups and music. Sounds belong to numbered groups (0 the main group); both group calls are
// optional members (`offers` tells).
class SoundEngine : public HostModule {
public:
    static constexpr std::string_view kName = "SoundEngine";
    static constexpr std::string_view kSetMuteBySoundGroup = "setMuteBySoundGroup";
    static constexpr std::string_view kSetContextSoundGroup = "setContextSoundGroup";
    explicit SoundEngine(Journal& journal) : HostModule(kName, journal) {
        optionalMembers({kSetMuteBySoundGroup, kSetContextSoundGroup});
    }
    // The lobby's background music: whether it is muted now, and muting or unmuting it (either is harmless when
    // the music already is so).
    bool isBackgroundMusicMuted() {
        return journalled("isBackgroundMusicMuted", &SoundEngine::doIsBackgroundMusicMuted);
    }
    void muteBackgroundMusic() { journalled("muteBackgroundMusic", &SoundEngine::doMuteBackgroundMusic); }
    void unmuteBackgroundMusic() { journalled("unmuteBackgroundMusic", &SoundEngine::doUnmuteBackgroundMusic); }
    // Mutes (true) or unmutes (false) every sound of the group.
    void setMuteBySoundGroup(int group, bool mute) {
        journalledIfOffered(kSetMuteBySoundGroup, &SoundEngine::doSetMuteBySoundGroup, group, mute);
    }
    // The group the sounds started from now on belong to.
    void setContextSoundGroup(const runtime::Value& group) {
        journalledIfOffered(kSetContextSoundGroup, &SoundEngine::doSetContextSoundGroup, group);
    }

protected:
    virtual bool doIsBackgroundMusicMuted() = 0;
    virtual void doMuteBackgroundMusic() = 0;
    virtual void doUnmuteBackgroundMusic() = 0;
    virtual void doSetMuteBySoundGroup(int group, bool mute) = 0;
    virtual void doSetContextSoundGroup(const runtime::Value& group) = 0;
};

}  // namespace host
