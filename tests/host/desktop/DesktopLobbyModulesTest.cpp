/*
 * Checks the modules that tell scripts about the current slot machine, the frame scene, popups,
 * resets and context properties. The fixture's settings object is shared with the modules that
 * take it, so a test writes a field and the next call must see it. Calls are also checked through
 * the host's journal and printed lines.
 */
#include "host/desktop/DesktopLobbyModules.h"
#include "host/desktop/DesktopPopup.h"

#include <gtest/gtest.h>

#include "host/scene/FrameGameScene.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::Value;

namespace {

struct LobbyModules : ::testing::Test {
    host::TestHost host;
    std::shared_ptr<host::DesktopLobbySettings> settings = std::make_shared<host::DesktopLobbySettings>();
    // Built from the journal and the settings, so it must stay declared after both.
    host::DesktopSlotsGame slots{host.journal(), settings};
};

}  // namespace

TEST_F(LobbyModules, TheVenueIsAsTheSettingsSayNowAndLeavingUnseatsThePlayer) {
    EXPECT_FALSE(slots.getCurrent());
    EXPECT_FALSE(slots.getGamesData());
    EXPECT_TRUE(slots.getCurrBonusUIName().isNil());

    std::vector<std::string> warnings;
    // The machine list comes in as JSON text through apply(), while the current machine is a plain
    // field that names an entry by its uiName.
    settings->apply("slots.games", R"([{"uiName": "m1", "childGameUIName": "Wheel"}])", "t", warnings);
    settings->currentMachine = "m1";
    auto machine = slots.getCurrent();
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->getGameData()->get("childGameUIName"), Value("Wheel"));
    // Callers get copies: nothing they write reaches the settings.
    machine->getGameData()->set("childGameUIName", "x");
    slots.getGamesData()->get(1).asTable()->set("uiName", "x");
    EXPECT_EQ(slots.getCurrent()->getGameData()->get("childGameUIName"), Value("Wheel"));
    EXPECT_TRUE(slots.isActiveGame());

    // A name missing from the list still counts as a current machine, with game data that carries
    // the name.
    settings->currentMachine = "unknown";
    EXPECT_EQ(slots.getCurrent()->getGameData()->get("uiName"), Value("unknown"));
    slots.leaveGame(true);
    EXPECT_FALSE(slots.getCurrent());
    EXPECT_FALSE(slots.isActiveGame());
    EXPECT_EQ(host.journal().callsOf("SlotsGame", "leaveGame").at(0).args, (runtime::Values{true}));
}

TEST_F(LobbyModules, TheFrameSceneIsTheOneHandedOverElseGameScenesByTheSetting) {
    host::DesktopGameFrame frame(host, host.journal(), settings);
    EXPECT_FALSE(frame.getScene());

    // The module is added after the frame was built, so the frame must look it up at the call and
    // not in its constructor.
    auto scenes = std::make_shared<host::FrameGameScene>(host, host.journal());
    host.addModule(scenes);
    auto byId = scenes->createEmptyScene(Value("gameFrame"));
    settings->frameSceneId = "gameFrame";
    EXPECT_EQ(frame.getScene(), byId);

    auto given = scenes->createEmptyScene(Value("other"));
    // A scene handed over wins over the one the setting names, for as long as it is not released.
    frame.setScene(given);
    EXPECT_EQ(frame.getScene(), given);
    given->release();
    EXPECT_EQ(frame.getScene(), byId);  // a released scene is no frame
    frame.setScene(nullptr);
    byId->release();
}

TEST_F(LobbyModules, PopupsResetsAndContextPropertiesAreKeptAndLogged) {
    host::DesktopPopup popup(host, host.journal());
    auto params = Table::record({{"a", 1}});
    popup.showPopup("sp_42", Value(params), true);
    // The popup keeps a copy of the params, so this later write must not show in what was
    // recorded.
    params->set("a", 2);
    ASSERT_EQ(popup.shown().size(), 1u);
    EXPECT_EQ(popup.shown()[0].params.asTable()->get("a"), Value(1));
    EXPECT_EQ(host.printed().back(), "Popup: no popup named sp_42; nothing is shown");

    host::DesktopScriptUtils utils(host, host.journal(), settings);
    EXPECT_FALSE(utils.isMemoryLow());
    settings->memoryLow = true;
    EXPECT_TRUE(utils.isMemoryLow());
    utils.appResetAndLogin();
    EXPECT_EQ(utils.resets(), 1);

    host::DesktopContextConfig store(host, host.journal());
    store._setPropertyOnSpecificContext("MatchAsset", "state", "MATCH_DEAD");
    EXPECT_EQ(store.property("MatchAsset", "state"), Value("MATCH_DEAD"));
    // A property is found by context and name together; a match on one of them gives nil.
    EXPECT_TRUE(store.property("MatchAsset", "other").isNil());
    EXPECT_TRUE(store.property("Other", "state").isNil());
}
