#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/desktop/DesktopSettings.h"
#include "host/desktop/DesktopVenueRoom.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/CostumesCacheManager.h"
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
    // The balance, xp and lp of the analytics settings.
    double doMyBalance() override { return settings_->analytics.balance; }
    bool doIsLoggedInWithFirebase() override { return settings_->firebaseLogin; }
    bool doIsMeByVindelId(const runtime::Value& userId) override;
    bool doIsUserInMyGroup(const runtime::Value& userId) override;
    runtime::TableRef doGetData(const runtime::Value& userId) override;
    runtime::Value doGetRoomUserDulmIdByKestovId(const runtime::Value& kestovId) override;

private:
    std::shared_ptr<const DesktopSettings> settings_;
    std::shared_ptr<DesktopVenueRoom> room_;
};

// Whether the portal shows, and the venue the player is in, are settings the runner can change while it runs.
// Travel is a log line; the player arrives in the next frame's completions: in the venue (by its display name in
// the settings' venues, else its name), seated at the machine enterVenue names or at none, announced with the bus event
// "ON_VENUE_READY_TO_BE_SHOWN" (venueEventPayload), after which the app configuration's "leftGameToSwitchGame"
// is false again.
class DesktopPortalManager : public PortalManager {
public:
    DesktopPortalManager(Host& host, Journal& journal, std::shared_ptr<DesktopSettings> settings)
        : PortalManager(journal), host_(host), settings_(std::move(settings)) {}

protected:
    bool doIsPortalShown() override { return settings_->portalShown; }
    std::string doGetCurrentCasinoDisplayName() override { return settings_->casinoDisplayName; }
    void doEnterVenue(const runtime::TableRef& params) override;
    void doTravelCasinoWithoutPortal(const runtime::TableRef& params) override;

private:
    void travel(const runtime::TableRef& params, bool openMachine);
    Host& host_;
    std::shared_ptr<DesktopSettings> settings_;
};

// The room's avatars; whether bubbles may open is the setting venue.showUserProfile. No 3D venue on the desktop:
// the venue flags are kept and written as a log line.
class DesktopVindelEngine : public VindelEngine {
public:
    DesktopVindelEngine(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings,
                        std::shared_ptr<DesktopVenueRoom> room)
        : VindelEngine(journal), host_(host), settings_(std::move(settings)), room_(std::move(room)) {}
    const std::vector<std::string>& venueFlags() const { return flags_; }

protected:
    runtime::TableRef doGetActiveGroupUsers() override;
    bool doShouldShowUserProfile() override { return settings_->showUserProfile; }
    runtime::Value doHitTestMovingItems(const runtime::TableRef& point) override;
    void doSetVenueFlags(const std::optional<std::vector<std::string>>& flags) override;
    // A 3D venue's world is only a mark here (the setting venue.world3D).
    runtime::Value doGetVenueWorld() override {
        return settings_->venueWorld3D ? runtime::Value(true) : runtime::Value();
    }

private:
    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
    std::shared_ptr<DesktopVenueRoom> room_;
    std::vector<std::string> flags_;
};

// No sound on the desktop: the lobby music's mute state, the muted groups and the context group are kept for the
// run, the group calls written as log lines.
class DesktopSoundEngine : public SoundEngine {
public:
    DesktopSoundEngine(Host& host, Journal& journal) : SoundEngine(journal), host_(host) {}
    bool muted(int group) const { return muted_.count(group) > 0; }
    const runtime::Value& contextSoundGroup() const { return context_; }

protected:
    bool doIsBackgroundMusicMuted() override { return backgroundMusicMuted_; }
    void doMuteBackgroundMusic() override { backgroundMusicMuted_ = true; }
    void doUnmuteBackgroundMusic() override { backgroundMusicMuted_ = false; }
    void doSetMuteBySoundGroup(int group, bool mute) override;
    void doSetContextSoundGroup(const runtime::Value& group) override;

private:
    Host& host_;
    bool backgroundMusicMuted_ = false;
    std::set<int> muted_;
    runtime::Value context_;
};

// The desktop shows no sales content: triggers and purchases are journalled and written as log lines. Items come
// from the embedded back-end's sales service when a package fetches them itself.
class DesktopCDSHandler : public CDSHandler {
public:
    DesktopCDSHandler(Host& host, Journal& journal) : CDSHandler(journal), host_(host) {}

protected:
    void doInternalTrigger(const std::string& name, const runtime::Value& params) override;
    void doCallCDSUpdate(const runtime::Value& record) override;
    void doCallCDSView(const runtime::Value&) override {}
    void doPurchaseItemAtIndex(const std::string& trigger, const runtime::Value& item,
                               const runtime::Value& index) override;

private:
    Host& host_;
};

// The outfits are the settings' `costume.ID` records ({"pics": [...], "externalData": {...}}); an outfit the
// settings lack has no files and no data. Answers go out in the next frame's completions, each a copy.
class DesktopCostumesCacheManager : public CostumesCacheManager {
public:
    DesktopCostumesCacheManager(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : CostumesCacheManager(journal), host_(host), settings_(std::move(settings)) {}

protected:
    void doGetPath(const runtime::Value& id, const std::string& kind, const runtime::Value& owner,
                   const runtime::FunctionRef& callback) override;
    void doGetMetaData(const runtime::Value& id, const std::string& kind, const runtime::Value& owner,
                       const runtime::FunctionRef& callback) override;

private:
    runtime::Value outfitField(const runtime::Value& id, const std::string& kind) const;
    void answer(const runtime::Value& owner, const runtime::FunctionRef& callback, runtime::TableRef record);
    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
};

}  // namespace host
