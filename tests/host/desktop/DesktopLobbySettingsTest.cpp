/*
 * Checks how key and value texts become lobby settings, and which smart assets the defaults
 * preset. Values go in through apply(), which changes a field or leaves it alone and adds a
 * warning to the caller's list. The first test builds up good values and then tries bad ones on
 * the same object, so its order matters.
 */
#include "host/desktop/DesktopLobbySettings.h"

#include <gtest/gtest.h>

#include "host/modules/SmartAsset.h"
#include "host/test/TestFakes.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

using host::DesktopLobbySettings;
using runtime::Value;

TEST(DesktopLobbySettings, ReadsTheVenueKeysAndRefusesBadValues) {
    DesktopLobbySettings s;
    std::vector<std::string> warnings;
    // The result has three outcomes: true for a value taken, false for a known key with a bad
    // value, and no value for a key that is not handled here.
    auto set = [&](std::string_view key, std::string_view value) { return s.apply(key, value, "f:1", warnings); };

    // Spaces around the word are ignored, and yes counts as true.
    EXPECT_EQ(set("utils.memoryLow", " yes "), true);
    EXPECT_TRUE(s.memoryLow);
    EXPECT_EQ(s.fbConnected, Value(false));
    // This setting has three states: none makes it nil, which differs from the default false.
    EXPECT_EQ(set("utils.fbConnected", "none"), true);
    EXPECT_TRUE(s.fbConnected.isNil());
    EXPECT_EQ(set("utils.fbConnected", "on"), true);
    EXPECT_EQ(s.fbConnected, Value(true));
    EXPECT_EQ(set("slots.games", R"([{"uiName": "m1", "bonusGameName": "Wheel"}, {"uiName": "m2"}])"), true);
    EXPECT_EQ(s.machine("m1").asTable()->get("bonusGameName"), Value("Wheel"));
    EXPECT_TRUE(s.machine("m3").isNil());
    EXPECT_EQ(set("slots.current", "m1"), true);
    EXPECT_EQ(set("slots.bonusGamesInCasino", "2"), true);
    EXPECT_EQ(set("slots.currBonusUIName", "Wheel"), true);
    EXPECT_EQ(s.currBonusUIName, Value("Wheel"));
    // An empty text clears the name to nil and does not store an empty string.
    EXPECT_EQ(set("slots.currBonusUIName", ""), true);
    EXPECT_TRUE(s.currBonusUIName.isNil());
    EXPECT_EQ(set("frame.sceneId", "gameFrame"), true);
    EXPECT_EQ(set("smartAsset.ACS", R"({"asset": "acs", "version": "2"})"), true);
    EXPECT_EQ(set("smartAsset.Ustrel", "none"), true);
    // none leaves no entry at all, so code that walks the map does not meet a nil asset.
    EXPECT_EQ(s.smartAssets.count("Ustrel"), 0u);
    EXPECT_TRUE(warnings.empty());

    // An unknown word, JSON cut short, JSON that is no list, a negative count and a text where a
    // table is needed.
    for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{{"utils.memoryLow", "maybe"},
                                                                              {"slots.games", "[1,"},
                                                                              {"slots.games", "3"},
                                                                              {"slots.bonusGamesInCasino", "-1"},
                                                                              {"smartAsset.ACS", "\"text\""},
                                                                              {"utils.fbConnected", "maybe"}})
        EXPECT_EQ(set(key, value), false) << key;
    EXPECT_EQ(warnings.size(), 6u);
    EXPECT_EQ(s.fbConnected, Value(true));
    EXPECT_EQ(warnings[0],
              "[WARN] f:1: bad value \"maybe\" for utils.memoryLow, expected true or false; keeping the one before");
    // The values set earlier survive the refusals.
    EXPECT_TRUE(s.memoryLow);
    EXPECT_EQ(s.bonusGamesInCasino, 2);
    EXPECT_EQ(s.smartAssets.at("ACS").asTable()->get("asset"), Value("acs"));

    EXPECT_FALSE(set("screenWidth", "10").has_value());
    // The prefix without an asset name is no key, even though the value is valid JSON.
    EXPECT_FALSE(set("smartAsset.", "{}").has_value());
}

TEST(DesktopLobbySettings, ByDefaultTheServerConfiguresUstrelWhichThisBuildDoesNotContain) {
    host::Journal journal;
    host::FakeSmartAsset recorder(journal);
    host::presetSmartAssets(recorder, DesktopLobbySettings{});
    // Untouched settings preset exactly one asset.
    ASSERT_EQ(recorder.assets.size(), 1u);
    const auto& ustrel = recorder.assets.at("Ustrel");
    EXPECT_EQ(runtime::toText(ustrel->get("asset")), "Ustrel");
    EXPECT_EQ(runtime::toText(ustrel->get("version")), "1");
}
