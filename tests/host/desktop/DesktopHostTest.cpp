/*
 * Checks which modules the desktop host offers and how settings take some of them away. A table
 * pairs module names with their interfaces and is compared with the headers found on disk, so the
 * list cannot fall behind the source tree. The other tests feed setting text through
 * readSettingsText, build a host from the result and ask it for modules and optional members. Here
 * the real DesktopHost is used with persistence off, not the test host of the other tests.
 */
#include "host/desktop/DesktopHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "host/modules/Ads.h"
#include "host/modules/Alerts.h"
#include "host/modules/Analytics.h"
#include "host/modules/AppConfig.h"
#include "host/modules/AppProperties.h"
#include "host/modules/AppResources.h"
#include "host/modules/Avatar.h"
#include "host/modules/BackStateHandler.h"
#include "host/modules/CDSHandler.h"
#include "host/modules/CDSHandlerDebug.h"
#include "host/modules/ComponentManager.h"
#include "host/modules/ContextConfig.h"
#include "host/modules/CostumesCacheManager.h"
#include "host/modules/Debug.h"
#include "host/modules/DevTools.h"
#include "host/modules/Directories.h"
#include "host/modules/DownloadManager.h"
#include "host/modules/Events.h"
#include "host/modules/Floaters.h"
#include "host/modules/Game.h"
#include "host/modules/GameEntity.h"
#include "host/modules/GameFrame.h"
#include "host/modules/GameScene.h"
#include "host/modules/GamesMenu.h"
#include "host/modules/GamingNetwork.h"
#include "host/modules/GrantCollector.h"
#include "host/modules/Haptic.h"
#include "host/modules/Http.h"
#include "host/modules/Imgui.h"
#include "host/modules/InputHandler.h"
#include "host/modules/IntegrationTests.h"
#include "host/modules/KeyboardController.h"
#include "host/modules/LRU.h"
#include "host/modules/LocalCache.h"
#include "host/modules/MediaBuyers.h"
#include "host/modules/Notifications.h"
#include "host/modules/PlatformAppData.h"
#include "host/modules/Popup.h"
#include "host/modules/PortalManager.h"
#include "host/modules/Ravlo.h"
#include "host/modules/RewardsStore.h"
#include "host/modules/SAS.h"
#include "host/modules/Screen.h"
#include "host/modules/ScriptController.h"
#include "host/modules/ScriptUtils.h"
#include "host/modules/ServerTimeManager.h"
#include "host/modules/SlotsGame.h"
#include "host/modules/SmartAsset.h"
#include "host/modules/SoundEngine.h"
#include "host/modules/StringUtils.h"
#include "host/modules/Timer.h"
#include "host/modules/Tweener.h"
#include "host/modules/UserActivityLogger.h"
#include "host/modules/UserProfile.h"
#include "host/modules/Users.h"
#include "host/modules/Velmar.h"
#include "host/modules/VindelEngine.h"
#include "host/modules/VindelFileUtils.h"
#include "host/modules/WebUtils.h"

namespace {

struct Offered {
    std::string header;  // the interface's file in host/modules
    const char* name;
    // Holds the type check as a callable, since rows of different interface types have to fit in
    // one array.
    std::function<bool(const std::shared_ptr<host::HostModule>&)> isIt;
};

// Builds a row whose check casts to T at run time. A module registered under the right name but
// with another interface gives null there and fails the test.
template <class T>
Offered offered(std::string header, const char* name) {
    return {std::move(header), name,
            [](const std::shared_ptr<host::HostModule>& m) { return std::dynamic_pointer_cast<T>(m) != nullptr; }};
}

}  // namespace

// One row per interface of host/modules: a module added there and not made by the desktop host fails here.
TEST(DesktopHost, OffersEveryModuleOfTheHostUnderItsName) {
    const Offered modules[] = {
        offered<host::Alerts>("Alerts", "Alerts"),
        offered<host::Ads>("Ads", "Ads"),
        offered<host::AdsDebug>("Ads", "AdsDebug"),
        offered<host::CDSHandlerDebug>("CDSHandlerDebug", "CDSHandlerDebug"),
        offered<host::Debug>("Debug", "Debug"),
        offered<host::DevTools>("DevTools", "DevTools"),
        offered<host::Game>("Game", "Game"),
        offered<host::Haptic>("Haptic", "Haptic"),
        offered<host::Imgui>("Imgui", "imgui"),
        offered<host::KeyboardController>("KeyboardController", "KeyboardController"),
        offered<host::Notifications>("Notifications", "Notifications"),
        offered<host::Ravlo>("Ravlo", "Ravlo"),
        offered<host::CDSHandler>("CDSHandler", "CDSHandler"),
        offered<host::CostumesCacheManager>("CostumesCacheManager", "CostumesCacheManager"),
        offered<host::PortalManager>("PortalManager", "PortalManager"),
        offered<host::SoundEngine>("SoundEngine", "SoundEngine"),
        offered<host::Users>("Users", "Users"),
        offered<host::VindelEngine>("VindelEngine", "VindelEngine"),
        offered<host::Avatar>("Avatar", "Avatar"),
        offered<host::UserProfile>("UserProfile", "UserProfile"),
        offered<host::Velmar>("Velmar", "Velmar"),
        offered<host::Analytics>("Analytics", "Analytics"),
        offered<host::AppConfig>("AppConfig", "AppConfig"),
        offered<host::AppProperties>("AppProperties", "AppProperties"),
        offered<host::AppResources>("AppResources", "AppResources"),
        offered<host::ComponentManager>("ComponentManager", "ComponentManager"),
        offered<host::ContextConfig>("ContextConfig", "_ContextConfig"),
        offered<host::Directories>("Directories", "Directories"),
        offered<host::DownloadManager>("DownloadManager", "DownloadManager"),
        offered<host::Events>("Events", "Events"),
        offered<host::GameFrame>("GameFrame", "GameFrame"),
        offered<host::GameEntity>("GameEntity", "GameEntity"),
        offered<host::GameScene>("GameScene", "GameScene"),
        offered<host::GamingNetwork>("GamingNetwork", "GamingNetwork"),
        offered<host::GrantCollector>("GrantCollector", "GrantCollector"),
        offered<host::Http>("Http", "Http"),
        offered<host::LRU>("LRU", "LRU"),
        offered<host::LocalCache>("LocalCache", "LocalCache"),
        offered<host::PlatformAppData>("PlatformAppData", "PlatformAppData"),
        offered<host::Popup>("Popup", "Popup"),
        offered<host::Screen>("Screen", "Screen"),
        offered<host::ScriptController>("ScriptController", "ScriptController"),
        offered<host::ScriptUtils>("ScriptUtils", "ScriptUtils"),
        offered<host::ServerTimeManager>("ServerTimeManager", "ServerTimeManager"),
        offered<host::SlotsGame>("SlotsGame", "SlotsGame"),
        offered<host::SmartAsset>("SmartAsset", "SmartAsset"),
        offered<host::StringUtils>("StringUtils", "StringUtils"),
        offered<host::Timer>("Timer", "Timer"),
        offered<host::Tweener>("Tweener", "Tweener"),
        offered<host::WebUtils>("WebUtils", "WebUtils"),
        offered<host::SAS>("SAS", "SAS"),
        offered<host::VindelFileUtils>("VindelFileUtils", "VindelFileUtils"),
        offered<host::RewardsStore>("RewardsStore", "RewardsStore"),
        offered<host::GamesMenu>("GamesMenu", "GamesMenu"),
        offered<host::BackStateHandler>("BackStateHandler", "BackStateHandler"),
        offered<host::InputHandler>("InputHandler", "InputHandler"),
        offered<host::Floaters>("Floaters", "Floaters"),
        offered<host::UserActivityLogger>("UserActivityLogger", "UserActivityLogger"),
        offered<host::MediaBuyers>("MediaBuyers", "MediaBuyers"),
        offered<host::IntegrationTests>("IntegrationTests", "IntegrationTests"),
    };
    host::DesktopSettings settings;
    // Keeps this run from depending on, or leaving behind, stored data.
    settings.persistent = false;
    host::DesktopHost desktop(settings);
    for (const auto& m : modules) {
        SCOPED_TRACE(m.name);
        auto module = desktop.module(m.name);
        // ASSERT, because the lines below use the pointer. The trace names the module, which the
        // failure text alone would not show.
        ASSERT_TRUE(module);
        EXPECT_TRUE(m.isIt(module));
        // Compares the module's own idea of its name with the key it was found under, as the two
        // are set separately.
        EXPECT_EQ(module->moduleName(), m.name);
    }

    // Headers that hold only handles scripts get from a module, not a module of their own.
    std::set<std::string> listed{"Entity", "Scene"}, headers;
    // The set folds repeated headers into one, so the two rows for Ads.h count once.
    for (const auto& m : modules) listed.insert(m.header);
    // The macro must be a string literal, as it is joined with the relative path at compile time.
    // The folder is read when the test runs, so the source tree has to be present then.
    for (const auto& file : std::filesystem::directory_iterator(ORVO_TEST_DATA "/../../host/modules"))
        if (file.path().extension() == ".h") headers.insert(file.path().stem().string());
    // Equality works both ways: a header without a row fails, and so does a row whose header is
    // gone. On failure the two printed sets show the difference.
    EXPECT_EQ(listed, headers) << "the list above is missing a module of host/modules";
}

// An optional module can be taken away by a setting, to run as on a host without it.
TEST(DesktopHost, LeavesOutTheModulesASettingNames) {
    host::DesktopSettings settings;
    settings.persistent = false;
    std::vector<std::string> warnings;
    // Blanks around a name are trimmed, and the empty entries left by the closing commas are
    // dropped without a warning.
    host::readSettingsText("withoutModules = CDSHandler, Users ,,", "test", settings, warnings);
    EXPECT_TRUE(warnings.empty());
    host::DesktopHost desktop(settings);
    EXPECT_FALSE(desktop.module<host::CDSHandler>());
    EXPECT_FALSE(desktop.module<host::Users>());
    // A module that the setting does not name must still be there, which shows that the list
    // removes just what it lists.
    EXPECT_TRUE(desktop.module<host::PortalManager>());
}

// Optional members are taken away by a setting too; a name that is no optional member of a module is a warning.
TEST(DesktopHost, WithholdsTheOptionalMembersASettingNames) {
    host::DesktopSettings settings;
    settings.persistent = false;
    std::vector<std::string> warnings;
    // The adjacent literals join into two settings, split by the one newline; the second list runs
    // on over two source lines. It mixes two true optional members with a required one, one of a
    // module left out, and one of a module that does not exist.
    host::readSettingsText(
        "withoutModules = VindelEngine\n"
        "withoutMembers = CDSHandler.purchaseItemAtIndex, SoundEngine.setMuteBySoundGroup, CDSHandler.internalTrigger, "
        "VindelEngine.setVenueFlags, Nowhere.x",
        "test", settings, warnings);
    // Reading the text does not check the member names, so even the unknown ones give no warning
    // here; they are judged by the host.
    EXPECT_TRUE(warnings.empty());
    std::vector<std::string> printed;
    host::DesktopHost desktop(settings);
    auto cds = desktop.module<host::CDSHandler>();
    auto sound = desktop.module<host::SoundEngine>();
    EXPECT_FALSE(cds->offers(host::CDSHandler::kPurchaseItemAtIndex));
    EXPECT_TRUE(cds->offers("internalTrigger"));  // no optional member: always there
    // Members are withheld one by one: another optional member of the same module is still
    // offered.
    EXPECT_FALSE(sound->offers(host::SoundEngine::kSetMuteBySoundGroup));
    EXPECT_TRUE(sound->offers(host::SoundEngine::kSetContextSoundGroup));

    // A withheld member's call does nothing, and is not journalled: there is no such member to call.
    desktop.setOutput([&](std::string_view line) { printed.emplace_back(line); });
    // The journal is switched on just before the three calls, so the count below covers them
    // alone.
    desktop.journal().setEnabled(true);
    sound->setMuteBySoundGroup(2, true);
    cds->purchaseItemAtIndex("closedStore", {}, 1);
    sound->setContextSoundGroup(3);
    // Of three calls only setContextSoundGroup is recorded, and the one printed line comes from it
    // as well.
    EXPECT_EQ(desktop.journal().calls().size(), 1u);
    EXPECT_EQ(printed, std::vector<std::string>{"SoundEngine: context sound group 3"});

    // False means that nothing was withheld. This name belongs to a module that is present but is
    // no optional member of it, so a warning is printed too.
    EXPECT_FALSE(desktop.withholdMember("CDSHandler.internalTrigger"));
    EXPECT_FALSE(desktop.withholdMember("VindelEngine.setVenueFlags"));  // its module was left out
    // One line from the sound call plus one warning makes two, so the refusal for the left-out
    // module was silent.
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed.back(),
              "[WARN] withoutMembers: \"CDSHandler.internalTrigger\" is no optional member of a host "
              "module");
}
