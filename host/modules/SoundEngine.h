#pragma once

#include "host/HostModule.h"

namespace host {

// The sound engine's groups and music.
class SoundEngine : public HostModule {
public:
    static constexpr std::string_view kName = "SoundEngine";
    explicit SoundEngine(Journal& journal) : HostModule(kName, journal) {}
    // The lobby's background music: whether it is muted now, and muting or unmuting it (either is harmless when
    // the music already is so).
    bool isBackgroundMusicMuted() {
        return journalled("isBackgroundMusicMuted", &SoundEngine::doIsBackgroundMusicMuted);
    }
    void muteBackgroundMusic() { journalled("muteBackgroundMusic", &SoundEngine::doMuteBackgroundMusic); }
    void unmuteBackgroundMusic() { journalled("unmuteBackgroundMusic", &SoundEngine::doUnmuteBackgroundMusic); }

protected:
    virtual bool doIsBackgroundMusicMuted() = 0;
    virtual void doMuteBackgroundMusic() = 0;
    virtual void doUnmuteBackgroundMusic() = 0;
};

}  // namespace host
