/*
 * Runs the bonus game shell as a package whose staging file names either a missing module or a
 * recording one. The recording module notes the name of each function the shell calls, and the
 * tests compare that list or the journal. A failed load must leave the package running and send
 * one analytics report, without the error event.
 */
#include "libs/mvc/smartAsset/SmartBigBonusGame.h"

#include <gtest/gtest.h>

#include "libs/mvc/smartAsset/PackageHost.h"

using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

struct BonusGame : ::testing::Test, testutil::PackageHost {
    BonusGame() {
        // The loader and its closures hold `this`, so what they record lands in the fixture's
        // `calls` whichever state loads the module.
        catalog->add("tests/bonus/game", [this](runtime::ScriptState&, const std::string&) -> Value {
            auto module = Table::make();
            for (const char* name : {"run", "update", "destroy", "close"})
                module->set(name, Value(Function::closure([this, name](runtime::Args) -> Value {
                                calls.emplace_back(name);
                                return {};
                            })));
            return Value(module);
        });
    }
    runtime::ScriptState* start(const char* stagingFile) {
        return launch("b1", Table::record({{"scriptUrl", "main/libs/mvc/smartAsset"},
                                           {"scriptName", "SmartBigBonusGame"},
                                           {"assetName", "b1"},
                                           {"params", Table::record({{"stagingFile", stagingFile}})}}));
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(BonusGame, AFailedLoadIsOnlyReported) {
    ASSERT_NE(start("noSuchBonus"), nullptr);
    auto reports = host.journal().callsOf("Analytics", "reportAnalytics");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].args[2], Value("bonusGameCantLoad"));
    EXPECT_EQ(reports[0].args[3].asTable()->get("assetName"), Value("b1"));
    // The text starts with a quote because the shell wraps the error message in a pair of them.
    EXPECT_EQ(runtime::toText(reports[0].args[3].asTable()->get("errorMessage")).rfind("\"module 'noSuchBonus'", 0),
              0u);
    EXPECT_TRUE(dispatched("SMART_GAME_ERROR").empty());
    EXPECT_TRUE(host.journal().callsOf("Events", "listenTo").empty());
    host.frame(0.1);  // updates without a game do nothing
}

TEST_F(BonusGame, RunsUpdatesAndDestroysTheGameAndHearsNoEvent) {
    ASSERT_NE(start("game"), nullptr);
    host.frame(0.1);
    events->dispatch("SMART_GAME_CLOSE_EVENT");
    smartAsset->destroy("b1");
    // The first update comes from the frame inside launch, the second from the explicit frame. The
    // module offers "close", so its absence shows that the close event did not reach the game.
    EXPECT_EQ(calls, (std::vector<std::string>{"run", "update", "update", "destroy"}));
}
