#pragma once

#include <memory>
#include <string>

#include "host/desktop/DesktopSettings.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/PortalManager.h"
#include "host/modules/SoundEngine.h"
#include "host/modules/Users.h"
#include "host/modules/VindelEngine.h"

namespace host {

// The signed-in player and the way they signed in come from the settings.
class DesktopUsers : public Users {
public:
    DesktopUsers(Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : Users(journal), settings_(std::move(settings)) {}

protected:
    std::string doGetMyVindelId() override { return settings_->myVindelId; }
    bool doIsLoggedInWithFirebase() override { return settings_->firebaseLogin; }

private:
    std::shared_ptr<const DesktopSettings> settings_;
};

// Whether the portal shows is a setting the runner can change while it runs.
class DesktopPortalManager : public PortalManager {
public:
    DesktopPortalManager(Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : PortalManager(journal), settings_(std::move(settings)) {}

protected:
    bool doIsPortalShown() override { return settings_->portalShown; }

private:
    std::shared_ptr<const DesktopSettings> settings_;
};

class DesktopVindelEngine : public VindelEngine {
public:
    using VindelEngine::VindelEngine;
};

// The lobby music's mute state lives for the run; the desktop plays no music.
class DesktopSoundEngine : public SoundEngine {
public:
    using SoundEngine::SoundEngine;

protected:
    bool doIsBackgroundMusicMuted() override { return backgroundMusicMuted_; }
    void doMuteBackgroundMusic() override { backgroundMusicMuted_ = true; }
    void doUnmuteBackgroundMusic() override { backgroundMusicMuted_ = false; }

private:
    bool backgroundMusicMuted_ = false;
};

// The desktop has no sales facility of its own: its calls are only journalled.
class DesktopCDSHandler : public CDSHandler {
public:
    using CDSHandler::CDSHandler;

protected:
    void doInternalTrigger(const std::string&, const runtime::Value&) override {}
    void doCallCDSUpdate(const runtime::Value&) override {}
    void doCallCDSView(const runtime::Value&) override {}
};

}  // namespace host
