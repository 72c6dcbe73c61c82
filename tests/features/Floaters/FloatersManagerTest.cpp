/*
 * Launches the floaters package against a desktop test host, feeds it bus events and reads back
 * the "showFloater" calls the host journal recorded. The fixture keeps no results of its own:
 * shown() rebuilds its list from the journal, so what a test sees is everything shown since the
 * last clear. The tests go from event payloads to user id, state and parameters, and end with the
 * teardown of the package.
 */
#include "features/Floaters/FloatersManager.h"

#include <gtest/gtest.h>

#include "libs/mvc/smartAsset/PackageHost.h"
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"
#include "runtime/Class.h"
#include "runtime/Table.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// The floaters package launched as the smart-asset runner launches it; the player is "100001".
struct FloatersTest : ::testing::Test, testutil::PackageHost {
    runtime::ScriptState* state = nullptr;

    void SetUp() override {
        state = launch("Floaters", Table::record({{"scriptUrl", "main/features/Floaters"},
                                                  {"scriptName", "FloatersManager"},
                                                  {"assetName", "Floaters"}}));
        ASSERT_NE(state, nullptr);
        // Drops what the launch itself recorded, so that shown() starts from an empty journal.
        host.journal().clear();
    }
    void send(const std::string& eventId, const TableRef& payload) {
        host.call(nullptr, [&] { events->dispatch(eventId, Value(payload)); });
    }
    // The floaters shown: {user id, state, parameters or nil}.
    std::vector<runtime::Values> shown() const {
        // A call recorded with fewer than three arguments is padded with nil, so floater[2] can be
        // read even when no parameters were passed.
        std::vector<runtime::Values> out;
        for (const auto& c : host.journal().callsOf("Floaters", "showFloater")) {
            runtime::Values args = c.args;
            args.resize(3);
            out.push_back(args);
        }
        return out;
    }
};

// Expects an entry made by shown(), as it reads index 2 without checking the size.
Value param(const runtime::Values& floater, const char* key) { return runtime::field(floater[2], key); }

}  // namespace

TEST_F(FloatersTest, APlayersWinShowsTheFloaterOfItsTypeWithTheAmountInShortForm) {
    struct Case {
        Value type;
        Value brokeRecord;
        std::optional<std::string> state;
    };
    // WIN1 to WIN3 show nothing by themselves, but a boolean true in brokeRecord turns WIN2 into
    // "brokeRecord"; the text "true" does not count. An unknown type such as "FOO" is passed on as
    // the state unchanged, and a nil type shows nothing.
    const Case cases[] = {
        {"HUGE_WIN", {}, "hugeWin"},    {"BIG_WIN", {}, "bigWin"},   {"BROKE_RECORD", {}, "brokeRecord"},
        {"EPIC_WIN", {}, "epicWin"},    {"MEGA_WIN", {}, "megaWin"}, {"WIN1", {}, std::nullopt},
        {"WIN2", {}, std::nullopt},     {"WIN3", {}, std::nullopt},  {"WIN2", true, "brokeRecord"},
        {"WIN2", "true", std::nullopt}, {"FOO", {}, "FOO"},          {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(runtime::toText(c.type) + " " + runtime::toText(c.brokeRecord));
        // The cases share one launched package, so without this clear the floaters of earlier
        // cases would be counted again.
        host.journal().clear();
        send("SLOTS_WIN_CALLOUT_EVENT",
             Table::record({{"type", c.type}, {"amount", 125000}, {"brokeRecord", c.brokeRecord}}));
        auto floaters = shown();
        if (!c.state) {
            EXPECT_TRUE(floaters.empty());
            continue;
        }
        ASSERT_EQ(floaters.size(), 1u);
        EXPECT_EQ(floaters[0][0], Value("100001"));
        EXPECT_EQ(floaters[0][1], Value(*c.state));
        EXPECT_EQ(param(floaters[0], "winAmount"), Value(125000));
        EXPECT_EQ(param(floaters[0], "shortNumber"), Value(true));
    }
}

TEST_F(FloatersTest, SharedBalloonsAndRaceObstaclesShowOverTheirPlayers) {
    send("TreatsManager_showingTreat", Table::record({{"initiator", Table::record({{"stringUserId", "777"}})}}));
    send("raceObstacle", Table::record({{"amount", 50}, {"userIds", Table::array({123, "456"})}}));
    // Without userIds this event shows nothing: one treat plus the two ids of the event before
    // make the three floaters expected.
    send("raceObstacle", Table::record({{"amount", 50}}));
    auto floaters = shown();
    ASSERT_EQ(floaters.size(), 3u);
    EXPECT_EQ(floaters[0], (runtime::Values{"777", "sharedBalloons", {}}));
    // The id was sent as the number 123 and arrives as text, like the "456" beside it.
    EXPECT_EQ(floaters[1][0], Value("123"));
    EXPECT_EQ(floaters[1][1], Value("raceObstacle"));
    EXPECT_EQ(param(floaters[1], "winAmount"), Value(50));
    EXPECT_TRUE(param(floaters[1], "shortNumber").isNil());
    EXPECT_EQ(floaters[2][0], Value("456"));
}

TEST_F(FloatersTest, FloaterListsReadTheirAmountsAsNumbersAndPassAddParamsThrough) {
    // The text "big" would not survive a conversion to a number, so finding it unchanged shows
    // that addParams bypasses the amount parsing.
    auto extra = Table::record({{"winAmount", "big"}, {"color", Table::array({1, 2})}});
    // Amounts are parsed from text: " 7778 " loses its blanks, "abc" leaves winAmount nil though
    // the floater still shows, and "0x1E" is read as hexadecimal, 1 * 16 + 14 = 30.
    send("SHOW_FLOATERS",
         Table::record(
             {{"floaters",
               Table::array(
                   {Table::record({{"userId", "1"}, {"state", "bigWin"}, {"amount", " 7778 "}, {"shortNumber", true}}),
                    Table::record({{"userId", "2"}, {"state", "x"}, {"amount", "abc"}}),
                    Table::record({{"userId", "3"}, {"state", "x"}, {"amount", "0x1E"}}),
                    Table::record({{"state", "x"}})})}}));
    send("SHOW_FLOATERS_WITH_ADDPARAMS",
         Table::record({{"floaters", Table::array({Table::record(
                                         {{"userId", "4"}, {"state", "epicWin"}, {"addParams", extra}})})}}));
    // A text in place of the list and a payload without the key both show nothing, so the total
    // stays at three entries here plus the one with addParams.
    send("SHOW_FLOATERS", Table::record({{"floaters", "none"}}));
    send("SHOW_FLOATERS", Table::make());

    auto floaters = shown();
    ASSERT_EQ(floaters.size(), 4u);  // the entry without a user id is a log line
    EXPECT_EQ(param(floaters[0], "winAmount"), Value(7778));
    EXPECT_EQ(param(floaters[0], "shortNumber"), Value(true));
    EXPECT_EQ(floaters[1][0], Value("2"));
    EXPECT_TRUE(param(floaters[1], "winAmount").isNil());
    EXPECT_EQ(param(floaters[2], "winAmount"), Value(30));
    EXPECT_TRUE(host::Journal::matches(floaters[3][2], Value(extra)));
    EXPECT_TRUE(printedStarting("[ERROR] FloatersManager - a floater needs a user id and a state"));
    EXPECT_TRUE(printedStarting("[ERROR] FloatersManager.onFloaterCalled - floaters is no list"));
}

TEST_F(FloatersTest, DestroyedItHearsNoFloaterEventAndIsGone) {
    // Held weakly and fetched before the destroy: a shared pointer here would itself keep the
    // manager alive and the last check could not succeed.
    std::weak_ptr<runtime::Object> manager = state->global("_launcher").as<orvo::SmartAssetLauncher>()->instance;
    EXPECT_TRUE(state->global("FloatersManager").as<runtime::Class>());  // a global of its package
    smartAsset->destroy("Floaters");
    // Goes through the manager's own event list, so an event added there is checked here too. Zero
    // also requires that nothing else in this host listens to these ids.
    for (const char* id : orvo::FloatersManager::kEvents) EXPECT_EQ(events->listenerCount(id), 0u) << id;
    send("SLOTS_WIN_CALLOUT_EVENT", Table::record({{"type", "BIG_WIN"}, {"amount", 1}}));
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(manager.expired());
}
