/*
 * Starts the lobby through its device entry and checks what that entry makes of the host's init
 * parameters. launch() hands the parameters to the smart-asset module, starts the package and
 * returns its script state; the tests then look at the context stored in that state and at the
 * fields recorded on the Stage class. Those fields belong to a script state, so reading them needs
 * a CurrentState guard for the package's state.
 */
#include "features/orvo/orvo/Stage.h"

#include "features/orvo/orvo/EntryFixture.h"
#include "libs/mvc/base/AnalyticsReporter.h"

using runtime::Table;
using runtime::Value;

namespace {

struct StageTest : lobbytest::EntryFixture {
    // The lobby started on the device road, as the host starts a package.
    runtime::ScriptState* launch(runtime::TableRef initParams) {
        // The parameters have to be there before the launch, and the frame after it carries the
        // launch out. Without that frame the state would be asked for too early.
        smartAsset->setInitParams("Orvo", initParams);
        smartAsset->launch("Orvo");
        host.frame(0.1);
        return smartAsset->stateOf("Orvo");
    }
    // On the device the package's script folder holds its configuration files.
    runtime::TableRef deviceParams() const {
        // No assetKey is given, so the entry falls back to assetName. biLevel sits in the nested
        // params table, from where it reaches the analytics reporter.
        return Table::record({{"scriptUrl", "main/features/orvo/orvo/config/"},
                              {"scriptName", "stage"},
                              {"assetUrl", "main/assets/orvo/"},
                              {"assetVer", "7"},
                              {"assetName", "Orvo"},
                              {"params", Table::record({{"biLevel", 10}})}});
    }
};

}  // namespace

TEST_F(StageTest, TheDeviceEntryBuildsTheLobbyContextAndRecordsItsPathsOnTheClass) {
    auto* state = launch(deviceParams());
    ASSERT_TRUE(state);
    auto context = contextOf(state);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->analyticsReporter->level, 10);
    EXPECT_EQ(context->feature, "orvo");
    EXPECT_EQ(context->factory->commands.size(), 9u);
    EXPECT_EQ(context->assetsPath, Value("main/assets/orvo/"));
    // Only the start of these lines is compared, because the rest is a text for the object that
    // differs between runs.
    EXPECT_TRUE(printedStarting("Stage:initParams\ttable: "));
    EXPECT_TRUE(printedStarting("Stage.run context =\tOrvoContext: "));
    EXPECT_EQ(state->global("RUNNING_IN_WEXO"), Value(false));

    // Makes the package's state the current one for the field lookups below; it has to stay in
    // scope until the last of them.
    runtime::CurrentState guard(*state);
    // frameworkPath and configPath both come from scriptUrl, viewConfigPath from assetUrl.
    EXPECT_EQ(orvo::Stage::field("frameworkPath"), Value("main/features/orvo/orvo/config/"));
    EXPECT_EQ(orvo::Stage::field("configPath"), Value("main/features/orvo/orvo/config/"));
    EXPECT_EQ(orvo::Stage::field("viewConfigPath"), Value("main/assets/orvo/"));
    EXPECT_EQ(orvo::Stage::field("assetKey"), Value("Orvo"));  // no assetKey: the asset's name
    EXPECT_EQ(orvo::Stage::field("assetVer"), Value("7"));
    EXPECT_EQ(orvo::Stage::field("contextClass"), Value("OrvoContext"));
    EXPECT_EQ(orvo::Stage::field("serviceFile"), Value("serviceConfig"));
}

TEST_F(StageTest, TheContextGetsTheElapsedTimeAloneWithTheExtrasAbsentAndGoesWithTheEntry) {
    auto* state = launch(deviceParams());
    auto context = contextOf(state);
    ASSERT_TRUE(context);
    auto probe = std::make_shared<lobbytest::FrameProbe>();
    // Added after the frame that launch() runs, so the probe sees exactly the one frame below. Its
    // 0.25 seconds arrive as dt, and the two absolute values stay empty rather than becoming zero.
    context->addUpdateable(probe);
    host.frame(0.25);
    ASSERT_EQ(probe->frames.size(), 1u);
    EXPECT_EQ(probe->frames[0], (std::vector<std::optional<double>>{0.25, std::nullopt, std::nullopt}));

    // Destroying the asset has to take the context with it. The local pointer keeps the object
    // alive, so its state can still be read afterwards.
    smartAsset->destroy("Orvo");
    EXPECT_TRUE(printed("Calling stage destroy for Orvo"));
    EXPECT_TRUE(context->isDestroyed);
    EXPECT_EQ(host.module<host::Events>()->listenerCount("FAIL_SAFE_EVENT"), 0u);
}

TEST_F(StageTest, AnAssetKeyGivenIsKept) {
    auto params = deviceParams();
    // A given key takes precedence over the fallback to the asset's name, and assetName itself
    // stays "Orvo".
    params->set("assetKey", "OrvoKey");
    auto* state = launch(params);
    ASSERT_TRUE(state);
    runtime::CurrentState guard(*state);
    EXPECT_EQ(orvo::Stage::field("assetKey"), Value("OrvoKey"));
    EXPECT_EQ(orvo::Stage::field("assetName"), Value("Orvo"));
}
