/*
 * Assembles the desktop host by building the shared objects and registering the modules that use
 * them. The constructor puts the settings in one shared object, makes the database store if
 * persistence is on, adds the modules, and finally applies the settings' lists of modules and
 * members to leave out. Modules work together through the pointers passed here (settings, store,
 * app package, component manager, venue room), so each shared object must exist before the first
 * module that receives it.
 */
#include "host/desktop/DesktopHost.h"

#include <algorithm>
#include "host/desktop/DesktopLobbyModules.h"
#include "host/scene/FrameGameScene.h"

#include "host/core/FrameTimer.h"
#include "host/core/FrameTweener.h"
#include "host/core/NativeLRU.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/DesktopDevModules.h"
#include "host/desktop/DesktopDevTools.h"
#include "host/desktop/DesktopDirectories.h"
#include "host/desktop/DesktopDownloadManager.h"
#include "host/desktop/DesktopGamingNetwork.h"
#include "host/desktop/DesktopHttp.h"
#include "host/desktop/DesktopIntegrationTests.h"
#include "host/desktop/DesktopLocalCache.h"
#include "host/desktop/DesktopMediaBuyers.h"
#include "host/desktop/DesktopModules.h"
#include "host/desktop/DesktopPopup.h"
#include "host/desktop/DesktopPopupModules.h"
#include "host/desktop/DesktopRewardModules.h"
#include "host/desktop/DesktopSalesModules.h"
#include "host/desktop/DesktopScriptController.h"
#include "host/desktop/DesktopSmartAsset.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/desktop/DesktopVenueModules.h"
#include "host/desktop/SqliteStore.h"

namespace host {

// The settings move into a shared object, so modules given the pointer see the same values and
// keep them alive for as long as they need them.
DesktopHost::DesktopHost(DesktopSettings settings) : settings_(std::make_shared<DesktopSettings>(std::move(settings))) {
    // Without persistence store_ stays null, and the app config and local cache below are handed
    // that null pointer. With it, the store is made even if no data directory resolves, and then
    // gets no file path.
    if (settings_->persistent) {
        std::optional<std::filesystem::path> file;
        if (auto dir = settings_->resolvedDataDir()) file = *dir / kDatabaseName;
        // The store logs through write() when it is first used, by when the output has been set.
        store_ = std::make_shared<SqliteStore>(file, [this](std::string_view entry) { write(entry); });
    }
    addModule(std::make_shared<DesktopAlerts>(*this, journal(), settings_->echoAlerts));
    addModule(std::make_shared<DesktopPlatformAppData>(journal(), settings_));
    addModule(std::make_shared<DesktopStringUtils>(journal()));
    addModule(std::make_shared<DesktopAnalytics>(journal(), settings_));
    addModule(std::make_shared<DesktopAppConfig>(*this, journal(), store_, settings_->appConfig));
    addModule(std::make_shared<DesktopLocalCache>(journal(), store_));
    addModule(std::make_shared<DesktopServerTimeManager>(journal(), this, settings_));
    addModule(std::make_shared<DesktopScreen>(journal(), settings_));
    addModule(std::make_shared<DesktopScriptController>(*this, journal()));
    // The app's catalogs, set by the runner, are shared by the package states and the directory listing.
    auto app = std::make_shared<AppPackage>();
    // Held in a local of its concrete type because the smart-asset and developer-tools modules
    // need this same object, which addModule alone would not give them.
    auto components = std::make_shared<DesktopComponentManager>(*this, journal(), app);
    addModule(components);
    addModule(std::make_shared<DesktopSmartAsset>(*this, journal(), components));
    addModule(std::make_shared<DesktopDirectories>(journal(), app));
    addModule(std::make_shared<DesktopHttp>(*this, journal(), settings_));
    addModule(std::make_shared<DesktopDownloadManager>(*this, journal(), settings_));
    addModule(std::make_shared<NativeLRU>(*this, journal()));
    addModule(std::make_shared<DesktopGamingNetwork>(*this, journal()));
    addModule(std::make_shared<FrameTimer>(*this, journal()));
    addModule(std::make_shared<FrameTweener>(*this, journal()));
    // This pointer aims at the `scenes` member but shares ownership of the whole settings object.
    // A separate owning pointer to the member would try to free it on its own.
    addModule(std::make_shared<FrameGameScene>(*this, journal(),
                                               std::shared_ptr<const SceneSettings>(settings_, &settings_->scenes)));
    // Shares ownership in the same way but is not const: the game frame, slots game and script
    // utilities get one changeable lobby record, so what one of them writes there the others see.
    auto lobby = std::shared_ptr<DesktopLobbySettings>(settings_, &settings_->lobby);
    addModule(std::make_shared<DesktopGameFrame>(*this, journal(), lobby));
    addModule(std::make_shared<DesktopSlotsGame>(journal(), lobby, this));
    addModule(std::make_shared<DesktopPopup>(*this, journal(), app));
    addModule(std::make_shared<DesktopGrantCollector>(*this, journal()));
    addModule(std::make_shared<DesktopWebUtils>(*this, journal(), settings_));
    addModule(std::make_shared<DesktopAppProperties>(journal(), settings_));
    addModule(std::make_shared<DesktopAppResources>(journal(), settings_));
    addModule(std::make_shared<GameEntity>(journal()));
    addModule(std::make_shared<DesktopScriptUtils>(*this, journal(), lobby));
    addModule(std::make_shared<DesktopContextConfig>(*this, journal()));
    // The room is no module itself. It is the common state of the users, engine, avatar and user
    // profile modules, so it is made ahead of them and kept as a member of the host.
    room_ = std::make_shared<DesktopVenueRoom>(*this, settings_);
    addModule(std::make_shared<DesktopUsers>(journal(), settings_, room_));
    addModule(std::make_shared<DesktopPortalManager>(*this, journal(), settings_));
    addModule(std::make_shared<DesktopVindelEngine>(*this, journal(), settings_, room_));
    addModule(std::make_shared<DesktopAvatar>(journal(), room_));
    addModule(std::make_shared<DesktopUserProfile>(journal(), room_));
    addModule(std::make_shared<DesktopSoundEngine>(*this, journal()));
    addModule(std::make_shared<DesktopCDSHandler>(*this, journal()));
    addModule(std::make_shared<DesktopSAS>(*this, journal()));
    addModule(std::make_shared<DesktopVindelFileUtils>(*this, journal()));
    addModule(std::make_shared<DesktopRewardsStore>(*this, journal()));
    addModule(std::make_shared<DesktopGamesMenu>(*this, journal(), settings_));
    addModule(std::make_shared<DesktopBackStateHandler>(*this, journal()));
    addModule(std::make_shared<DesktopInputHandler>(journal()));
    addModule(std::make_shared<DesktopFloaters>(*this, journal()));
    addModule(std::make_shared<DesktopUserActivityLogger>(*this, journal()));
    addModule(std::make_shared<DesktopMediaBuyers>(*this, journal()));
    addModule(std::make_shared<DesktopIntegrationTests>(*this, journal()));
    auto sales = std::shared_ptr<const DesktopSalesSettings>(settings_, &settings_->sales);
    addModule(std::make_shared<DesktopVelmar>(*this, journal(), sales));
    addModule(std::make_shared<DesktopCostumesCacheManager>(*this, journal(), settings_));
    // Kept in a local so the imgui module can be tied to this window. That module holds it weakly:
    // it does not keep the window alive, and its layout calls do nothing once the window is gone.
    auto devTools = std::make_shared<DesktopDevTools>(*this, journal(), components);
    addModule(devTools);
    addModule(std::make_shared<DesktopImgui>(journal(), devTools));
    addModule(std::make_shared<DesktopKeyboardController>(*this, journal()));
    addModule(std::make_shared<DesktopGame>(*this, journal()));
    addModule(std::make_shared<DesktopDebug>(*this, journal()));
    addModule(std::make_shared<DesktopNotifications>(*this, journal()));
    addModule(std::make_shared<DesktopCDSHandlerDebug>(*this, journal()));
    addModule(std::make_shared<DesktopHaptic>(*this, journal()));
    addModule(std::make_shared<DesktopAds>(*this, journal()));
    addModule(std::make_shared<DesktopAdsDebug>(*this, journal()));
    addModule(std::make_shared<DesktopRavlo>(*this, journal()));
    // Runs after all the modules are added, since a name can only be removed once it is
    // registered. A shared object such as the component manager stays alive for the modules that
    // still hold it.
    for (const auto& name : settings_->withoutModules) removeModule(name);
    // Comes after the removals, so a member of a removed module finds no owner and is passed over
    // quietly.
    for (const auto& member : settings_->withoutMembers) withholdMember(member);
}

// Splits at the first dot: "Mod.part" asks module "Mod" to withhold "part", and "Mod.a.b" asks it
// for "a.b". True means the module did withhold the member. A text without a dot has no owner and
// cannot succeed.
bool DesktopHost::withholdMember(std::string_view member) {
    auto dot = member.find('.');
    auto owner = dot == std::string_view::npos ? nullptr : module(member.substr(0, dot));
    // The owner is tested first because it is null when there is no dot, and only with a dot does
    // dot + 1 mark the start of the member's name.
    if (owner && owner->withhold(member.substr(dot + 1))) return true;
    // A module left out on purpose has no members to take away.
    const auto& left = settings_->withoutModules;
    // Silence is kept for modules the settings leave out. A misspelt module, or a member its
    // module will not withhold, goes on to the warning.
    if (!owner && std::find(left.begin(), left.end(), member.substr(0, dot)) != left.end()) return false;
    write("[WARN] withoutMembers: \"" + std::string(member) + "\" is no optional member of a host module");
    return false;
}

DesktopHost::~DesktopHost() = default;

// Empty when persistence is off; otherwise the answer is whatever the store reports, which need
// not be the path worked out in the constructor.
std::optional<std::filesystem::path> DesktopHost::databaseFile() const {
    if (!store_) return std::nullopt;
    return store_->file();
}

}  // namespace host
