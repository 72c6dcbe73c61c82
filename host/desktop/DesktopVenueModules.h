#pragma once

#include <memory>
#include <string>

#include "host/desktop/DesktopSettings.h"
#include "host/desktop/DesktopVenueRoom.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/PortalManager.h"
#include "host/modules/SoundEngine.h"
#include "host/modules/Users.h"
#include "host/modules/VindelEngine.h"

namespace host {

// The signed-in player and the way they signed in come from the settings, the others from the venue room.
class DesktopUsers : public Users {
public:
    DesktopUsers(Journal& journal, std::shared_ptr<const DesktopSettings> settings,
                 std::shared_ptr<DesktopVenueRoom> room = nullptr)
        : Users(journal), settings_(std::move(settings)), room_(std::move(room)) {}

protected:
    std::string doGetMyVindelId() override { return settings_->myVindelId; }
    bool doIsLoggedInWithFirebase() override { return settings_->firebaseLogin; }
    bool doIsMeByVindelId(const runtime::Value& userId) override;
    bool doIsUserInMyGroup(const runtime::Value& userId) override;
    runtime::TableRef doGetData(const runtime::Value& userId) override;
    runtime::Value doGetRoomUserDulmIdByKestovId(const runtime::Value& kestovId) override;

private:
    std::shared_ptr<const DesktopSettings> settings_;
    std::shared_ptr<DesktopVenueRoom> room_;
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

// The room's avatars; whether bubbles may open is the setting venue.showUserProfile.
class DesktopVindelEngine : public VindelEngine {
public:
    DesktopVindelEngine(Journal& journal, std::shared_ptr<const DesktopSettings> settings,
                        std::shared_ptr<DesktopVenueRoom> room)
        : VindelEngine(journal), settings_(std::move(settings)), room_(std::move(room)) {}

protected:
    runtime::TableRef doGetActiveGroupUsers() override;
    bool doShouldShowUserProfile() override { return settings_->showUserProfile; }
    runtime::Value doHitTestMovingItems(const runtime::TableRef& point) override;

private:
    std::shared_ptr<const DesktopSettings> settings_;
    std::shared_ptr<DesktopVenueRoom> room_;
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
