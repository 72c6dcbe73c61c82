/*
 * Tests the scenario operations (spins, balloons, venues, seats, bets, popups) against an app that
 * is played by tables of reactions. An operation blocks on the scenario thread and presses scene
 * buttons; after each frame react() finds the new presses in the host's journal, schedules the
 * occurrences set for them and dispatches those that are due. The operation then goes on or fails,
 * and the test compares its error, its presses and its result. Cases share one host, so reset()
 * must run between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/IntegrationTests/ScenarioFixture.h"
#include "features/IntegrationTests/integrationTestsUtils.h"
#include "host/desktop/DesktopPopup.h"
#include "host/modules/GameScene.h"
#include "host/scene/FrameGameScene.h"
#include "runtime/Function.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;
namespace it = orvo::integrationTests;

namespace {

const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes/scenario";

// An occurrence the app sends `after` seconds after a press; `then` runs on the main thread as it goes out.
struct Occurrence {
    std::string name;
    TableRef payload = nullptr;
    double after = 0;
    // Runs after the occurrence has been dispatched and may be left empty.
    std::function<void()> then = {};
};
using Presses = std::vector<std::string>;

// The machine, lobby, seat and balloon scenes of a venue on screen, and the app's side of them: a press of a
// button brings the occurrences set for it with `on`, in order, on the following frames.
struct ScenarioOperationsTest : scenariotest::ScenarioFixture {
    std::shared_ptr<host::FrameGameScene> scenes;
    // The keys must be spelled as pressText() builds them, with the entity part for presses inside
    // an entity. A press without an entry gets no answer.
    std::map<std::string, std::vector<Occurrence>> reactions;  // "scene/button"
    // Each entry pairs a host time with what goes out then. The list is kept in the order of
    // scheduling, not of time, so occurrences due on the same frame go out as they were listed.
    std::vector<std::pair<double, Occurrence>> due;
    // How many of the journal's presses have been answered. It is an index into the journal, so it
    // has to return to zero whenever the journal is cleared.
    size_t pressesSeen = 0;

    void SetUp() override {
        // The base class creates the scenario state and harness that the operations below need.
        ScenarioFixture::SetUp();
        scenes = host.module<host::FrameGameScene>();
        for (const char* id : {"SlotsView", "PickASeat", "smart_lobby_paginator", "GameFrame", "balloons_assetsEnv"})
            scenes->addToManager(scenes->createFromFile(Value(std::string(id) + ".json"), Value(kScenes)));
        // The starting balance for the spins: a bet of 100 brings it to 900. The current machine
        // must be set as well, since a spin without one fails before any press.
        host.settings().analytics.balance = 1000;
        host.settings().lobby.currentMachine = "ui_dragon";
    }
    void on(const std::string& press, std::vector<Occurrence> occurrences) {
        // Replaces what was set for the press before; it does not add to it.
        reactions[press] = std::move(occurrences);
    }

    // "scene/button", with "entity#n/" before the button for a press inside the n-th entity of that id.
    std::string pressText(const host::HostCall& call) const {
        std::string scene = runtime::toText(call.args[0]);
        std::string text = scene + "/";
        auto holder = scenes->getSceneById(Value(scene));
        // The entity part is written just when the call says the press was inside an entity and
        // the scene is still on screen. Otherwise the text is simply scene and button.
        if (call.args.size() > 3 && call.args[2].truthy() && holder) {
            // The journal shows the entity by its identity: find it among the scene's.
            auto nth = [&](const Value& id) {
                // Counts from 1 among the entities that share the id, and gives an empty text when
                // none of them matches. The second "casino" of the paginator thus reads
                // "casino#2/".
                TableRef same = holder->getAll(id);
                for (size_t i = 1; same && i <= same->length(); ++i)
                    if (host::Journal::matches(call.args[3], same->get(static_cast<double>(i))))
                        return runtime::toText(id) + "#" + std::to_string(i) + "/";
                return std::string();
            };
            // The id is not in the journal, so the entity is first found by its identity to learn
            // its id, and nth() then works out its place among its namesakes.
            TableRef all = holder->getAll(Value(""));
            for (size_t i = 1; all && i <= all->length(); ++i)
                if (host::Journal::matches(call.args[3], all->get(static_cast<double>(i))))
                    text += nth(all->get(static_cast<double>(i)).as<host::Entity>()->id());
        }
        return text + runtime::toText(call.args[1]);
    }
    Presses presses() const {
        Presses out;
        for (const auto& call : host.journal().callsOf("GameScene", "pressButton")) out.push_back(pressText(call));
        return out;
    }
    // The app's side, after every frame.
    void react() {
        // The full list is read again after each frame, but the loop starts at the first press not
        // yet seen, so no press is answered twice.
        auto calls = host.journal().callsOf("GameScene", "pressButton");
        for (; pressesSeen < calls.size(); ++pressesSeen) {
            auto found = reactions.find(pressText(calls[pressesSeen]));
            if (found == reactions.end()) continue;
            // The occurrence is copied with its due time, so changing the reactions later does not
            // affect what is already scheduled. One without a delay goes out in this same call.
            for (const auto& o : found->second) due.emplace_back(host.time() + o.after, o);
        }
        for (auto i = due.begin(); i != due.end();) {
            // Host time is a sum of steps of 0.1, which floating point does not hit exactly. The
            // small tolerance keeps an occurrence from slipping to the next frame by a rounding
            // error.
            if (i->first > host.time() + 1e-9) {
                ++i;
                continue;
            }
            // Copied and taken off the list before it is sent, so it goes out once; erase()
            // returns the next entry to look at.
            Occurrence o = i->second;
            i = due.erase(i);
            dispatch(o.name, o.payload);
            if (o.then) o.then();
        }
    }
    std::optional<std::string> play(const std::function<void()>& body) {
        return run(
            [&] {
                // Loaded on the scenario thread in front of the operation, which needs the module
                // in this state.
                state->require("integrationTestsUtils");
                body();
            },
            4000, [&] { react(); });
    }
    // A fresh start for the next case: no reactions, nothing recorded or pressed.
    void reset() {
        reactions.clear();
        due.clear();
        // The waits look at recorded events, so one left over from the last case could answer a
        // wait of this one. The harness log is not cleared here: log lines add up over all cases
        // of a test.
        for (auto name : host::DesktopIntegrationTests::recordedEvents()) harness->clearEvent(std::string(name));
        host.journal().clear();
        // Goes together with the clearing of the journal above. An old count would make react()
        // skip the first presses of the next case.
        pressesSeen = 0;
    }
    // False when there was no error at all, so an unexpected pass is reported as a failure.
    bool hasError(const std::optional<std::string>& error, const std::string& text) const {
        return error && error->find(text) != std::string::npos;
    }
};

TableRef rec(std::initializer_list<std::pair<std::string, Value>> fields) {
    auto t = Table::make();
    for (const auto& [k, v] : fields) t->set(k, v);
    return t;
}

TEST_F(ScenarioOperationsTest, ASpinChecksTheBetAndTheFinalBalanceWithinTwoCoinsAndReportsWhatItWon) {
    // The balance after the bet is taken. A version of -1 marks the client's own update; the case
    // with version 7 and the flag "false" sends the extra one that must be passed over.
    auto betTaken = [](Value version, double balance, const char* updated = "true") {
        return Occurrence{"BALANCE_UPDATED",
                          rec({{"balanceVerUpdated", updated}, {"balanceVersion", version}, {"newBlanace", balance}})};
    };
    // The delays fix the order: the bet at once, the spin's end after 0.5 seconds and the final
    // balance after 1 second.
    auto ended = [](std::initializer_list<std::pair<std::string, Value>> fields) {
        return Occurrence{"SPIN_ENDED", rec(fields), 0.5};
    };
    auto settled = [](double balance) { return Occurrence{"BALANCE_UPDATED", rec({{"newBlanace", balance}}), 1}; };
    struct Case {
        const char* name;
        TableRef options;
        std::vector<Occurrence> app;  // what a press of the spin button brings
        std::string error = {};       // empty: passes
        size_t spinPresses = 1;
    };
    // Starting from 1000, an update to 902 means a bet of 98, which is 2 below the reported 100
    // and passes; 903 means 97, a difference of -3, and fails. At the end 900 + 50 makes 950, so
    // 947 fails with a difference of 3. Bonus coins are compared with the expected number but are
    // not part of this sum. Numbers and numeric texts count as equal, as the first case mixes
    // both.
    const Case cases[] = {
        {"a win, bet and bonus as expected",
         rec({{"expectedTotalBet", 100}, {"expectedBonus", "5"}}),
         {betTaken(-1, 900), ended({{"totalBet", "100"}, {"chipsWon", 50}, {"bonusCoins", 5}}), settled(950)}},
        {"a bet two coins off",
         nullptr,
         {betTaken(-1, 902), ended({{"totalBet", 100}, {"chipsWon", 0}}), settled(902)}},
        {"a bet three coins off",
         nullptr,
         {betTaken(-1, 903), ended({{"totalBet", 100}, {"chipsWon", 0}}), settled(903)},
         "ASSERT FAILED. total bet calculation went wrong. diff is: -3"},
        {"a final balance three coins off",
         nullptr,
         {betTaken(-1, 900), ended({{"totalBet", 100}, {"chipsWon", 50}}), settled(947)},
         "ASSERT FAILED. final balance calculation went wrong. diff is: 3"},
        {"no balance checks",
         rec({{"assertBalance", false}, {"expectedTotalBet", 7}}),
         {betTaken(-1, 10), ended({{"totalBet", 100}, {"chipsWon", 50}}), settled(20)}},
        {"the extra update after a win",
         nullptr,
         {betTaken(7, 1234, "false"), betTaken(-1, 900), ended({{"totalBet", 100}, {"chipsWon", 0}}), settled(900)}},
        {"the client's own update is not the extra one",
         nullptr,
         {betTaken(-1, 900, "false"), ended({{"totalBet", 100}, {"chipsWon", 0}}), settled(900)}},
        {"no bonus coins against an expected bonus",
         rec({{"expectedBonus", 5}}),
         {betTaken(-1, 900), ended({{"totalBet", 100}, {"chipsWon", 0}}), settled(900)},
         "bonusCoins doesn't equal expectedBonus"},
        {"stopped reels",
         rec({{"spinStop", true}, {"expectedBonus", 0}}),
         {betTaken(-1, 900), ended({{"totalBet", 100}, {"chipsWon", 0}}), settled(900)},
         "",
         2},
        {"a free-spin win without its number of free spins",
         nullptr,
         {betTaken(-1, 900), ended({{"totalBet", 100}, {"chipsWon", 0}, {"wonFreeSpin", "true"}})},
         "a free-spin win needs the number of free spins"},
        {"the spin never ends", nullptr, {betTaken(-1, 900)}, "Event 'SPIN_ENDED' didn't fire, even after retry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Each case scripts the spin button alone, and the operation's waits are served from its
        // list.
        on("SlotsView/m_spinButton", c.app);
        TableRef result;
        auto error = play([&] { result = it::runSpinSequence(Value(c.options)); });
        if (c.error.empty()) {
            ASSERT_FALSE(error) << *error;
            // Stopping the reels is a second press of the same button, so that case expects two
            // equal entries.
            Presses spins(c.spinPresses, "SlotsView/m_spinButton");
            EXPECT_EQ(presses(), spins);
        } else {
            EXPECT_TRUE(hasError(error, c.error)) << (error ? *error : "passed");
            EXPECT_TRUE(logged("LOG ERROR "));
        }
    }
    // The first case's result, in full.
    reset();
    // Run without options this time, so no expected bet or bonus is compared and the result table
    // can be read by itself.
    on("SlotsView/m_spinButton", cases[0].app);
    TableRef result;
    ASSERT_FALSE(play([&] { result = it::runSpinSequence(); }));
    EXPECT_EQ(result->get("finalBalance"), Value(950));
    EXPECT_EQ(result->get("balanceAfterDecreasedBet"), Value(900));
    EXPECT_EQ(runtime::field(result->get("eventData"), "chipsWon"), Value(50));
    EXPECT_TRUE(logged("************************  finalBalance: 950"));
    // This line and the next come from the cases in the table, where an update carried the flag
    // "false" and spins had no bonus field. They are still here because reset() keeps the log.
    EXPECT_TRUE(logged("got a balance update event with flag 'balanceVerUpdated' false."));
    EXPECT_TRUE(logged("didn't get bonusCoins field. using 0."));

    reset();
    // Without an open machine the operation must give up at once, so no button has been pressed.
    host.settings().lobby.currentMachine.clear();
    auto error = play([&] { it::runSpinSequence(); });
    EXPECT_TRUE(hasError(error, "Error - runSpinSequence failed! There is no opened machine!"));
    EXPECT_TRUE(presses().empty());
}

TEST_F(ScenarioOperationsTest, FreeSpinsAddUpIntoTheSpinsWinAndABalloonWonOnTheSpinIsWaitedFor) {
    // The spin itself wins 5 and starts the free spins; the view for choosing them appears after
    // one second.
    on("SlotsView/m_spinButton",
       {{"BALANCE_UPDATED", rec({{"balanceVerUpdated", "true"}, {"balanceVersion", -1}, {"newBlanace", 900}})},
        {"SPIN_ENDED", rec({{"totalBet", 100}, {"chipsWon", 5}, {"wonFreeSpin", "true"}}), 0.5},
        {"SCRATCH_VIEW_DISPLAYED", nullptr, 1}});
    // The pick starts three free spins that end at 3, 6 and 9 seconds with 10, 20 and 30 chips.
    // With the 5 from the spin that makes 65, and 900 + 65 is the 965 that collecting brings.
    on("SlotsView/m_pick2#1/m_pickButton", {{"SPIN_ENDED", rec({{"chipsWon", 10}}), 3},
                                            {"SPIN_ENDED", rec({{"chipsWon", 20}}), 6},
                                            {"SPIN_ENDED", rec({{"chipsWon", 30}}), 9}});
    on("SlotsView/collectBtn", {{"BALANCE_UPDATED", rec({{"newBlanace", 965}}), 1}});
    TableRef result;
    double start = host.time();
    // The SPIN_ENDED event does not say how many free spins there are, so the caller has to; the
    // three given here match the three endings scripted above.
    auto error = play([&] { result = it::runSpinSequence(Value(rec({{"FSMSpins", 3}}))); });
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(presses(),
              (Presses{"SlotsView/m_spinButton", "SlotsView/m_pick2#1/m_pickButton", "SlotsView/collectBtn"}));
    EXPECT_EQ(runtime::field(result->get("eventData"), "chipsWon"), Value(65));
    EXPECT_EQ(runtime::field(result->get("eventData"), "wonFSM"), Value(true));
    EXPECT_EQ(result->get("finalBalance"), Value(965));
    EXPECT_TRUE(logged("************************  chipsWon is: 65"));
    // The summary's collect button is pressed 20 seconds after the last free spin.
    EXPECT_GE(host.time() - start, 29.0);

    reset();
    // Makes the operation report a re-spin. reset() does not touch script globals, so the value
    // also holds for the last run of this test.
    state->setGlobal("respinData", true);
    // The balloon is up after one second and the final balance follows at 1.5, so the wait for the
    // balloon falls between the spin's end and the balance check.
    on("SlotsView/m_spinButton",
       {{"BALANCE_UPDATED", rec({{"balanceVerUpdated", "true"}, {"balanceVersion", -1}, {"newBlanace", 900}})},
        {"SPIN_ENDED", rec({{"totalBet", 100}, {"chipsWon", 0}, {"wonTreat", true}}), 0.5},
        {"BALLOON_INFLATE_COMPLETE", nullptr, 1},
        {"BALANCE_UPDATED", rec({{"newBlanace", 900}}), 1.5}});
    error = play([&] { result = it::runSpinSequence(); });
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(result->get("wonTreat"), Value(true));
    EXPECT_EQ(result->get("wonReSpin"), Value(true));
    EXPECT_TRUE(host.hasPrinted("handleReSpin"));
    EXPECT_TRUE(logged("got balloon from spin result.."));

    // Without its balloon the spin fails in the wait.
    reset();
    // The same spin without the balloon event and without a final balance. The error names the
    // balloon, so that is the wait that comes first.
    on("SlotsView/m_spinButton",
       {{"BALANCE_UPDATED", rec({{"balanceVerUpdated", "true"}, {"balanceVersion", -1}, {"newBlanace", 900}})},
        {"SPIN_ENDED", rec({{"totalBet", 100}, {"chipsWon", 0}, {"wonTreat", true}}), 0.5}});
    error = play([&] { it::runSpinSequence(); });
    EXPECT_TRUE(hasError(error, "Event 'BALLOON_INFLATE_COMPLETE' didn't fire, even after retry"));
}

TEST_F(ScenarioOperationsTest, ABalloonIsPoppedAndPaysItsAmountIntoTheValueOfItsType) {
    // Together with the balance of 1000 from SetUp() these are the values before the pop, one for
    // each balloon type.
    host.settings().analytics.xp = 40;
    host.settings().analytics.lpBalance = 7;
    struct Case {
        const char* type;
        const char* shownType;  // what the balloon says it is
        const char* update;     // the update the pop brings
        const char* field;
        double after;
        std::string error;
    };
    // The value after the pop must be the old one plus the amount: 1000 + 250 = 1250 for coins, 40
    // + 12 = 52 for xp and 7 + 1 = 8 for lp. The fourth case ends at 43 in place of 52, hence the
    // difference of -9. The last two fail on the type, once because the balloon shows another one
    // and once because the expected type is unknown.
    const Case cases[] = {
        {"coins", "coins", "BALANCE_UPDATED", "newBlanace", 1250, ""},
        {"xp", "xp", "USER_XP_UPDATED", "newXp", 52, ""},
        {"lp", "lp", "USER_LP_UPDATED", "newLp", 8, ""},
        {"xp", "xp", "USER_XP_UPDATED", "newXp", 43,
         "ASSERT FAILED. TREAT BALANCE calculation went wrong. diff is: -9"},
        {"coins", "xp", "BALANCE_UPDATED", "newBlanace", 1250,
         "Error. Ballons type is different than expected type. resTreatType=xp expectedType=coins"},
        {"gold", "gold", "BALANCE_UPDATED", "newBlanace", 0,
         "handleBalloonWrapper - expected type is not a valid type!"},
    };
    const std::map<std::string, double> amounts = {{"coins", 250}, {"xp", 12}, {"lp", 1}, {"gold", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.error);
        reset();
        auto balloon = rec({{"treatId", 7}, {"treatType", c.shownType}});
        // The balloon is shown and inflated before the operation begins, so it must find both
        // among the recorded events. They are sent after reset(), which would have removed them.
        dispatch("BALLOON_DISPLAYED", balloon);
        dispatch("BALLOON_INFLATE_COMPLETE", balloon);
        // An update from before the pop does not count.
        dispatch(c.update, rec({{c.field, 99999}}));
        // The pop reports the balloon's id as the text "7", while it was displayed with the number
        // 7; the two must be taken as the same balloon. The new value follows a second later.
        on("balloons_assetsEnv/balloon7100001",
           {{"BALLOON_POPPED", rec({{"treatId", "7"}})}, {c.update, rec({{c.field, c.after}}), 1}});
        double start = host.time();
        auto error = play([&] { it::handleBalloonWrapper(amounts.at(c.type), c.type); });
        if (c.error.empty()) {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(presses(), Presses{"balloons_assetsEnv/balloon7100001"});
        } else {
            EXPECT_TRUE(hasError(error, c.error)) << (error ? *error : "passed");
        }
        if (std::string(c.type) == "gold") {
            EXPECT_LT(host.time() - start, 0.2);  // failed before waiting for anything
            EXPECT_TRUE(presses().empty());
        }
    }
}

// Operations that press scene buttons and wait for the app's answer share one shape: what the app answers, the
// presses they make in order, and how they fail.
TEST_F(ScenarioOperationsTest, VenuesSeatsBetsAndLeavingPressTheirButtonsInOrderAndFailOnAMissingAnswer) {
    // Kept at hand for the "betRight" button, which is hidden when the bet reaches its end and
    // shown again before each case.
    auto slots = scenes->getSceneById(Value("SlotsView"));
    // Shared by reference with the reaction below, so it must be set back for each case.
    int rightClicks = 0;
    // The answers of an app that works as it should. A case that needs a failure replaces single
    // entries and leaves the rest in place.
    const std::map<std::string, std::vector<Occurrence>> app = {
        {"smart_lobby_paginator/forwardArrowPaginator", {{"PAGINATOR_SCROLL_TWEEN_COMPLETE", nullptr, 0.3}}},
        {"smart_lobby_paginator/casino#1/button", {{"USER_HAS_ENTERED_ENV"}, {"ON_VENUE_READY_TO_BE_SHOWN"}}},
        {"smart_lobby_paginator/casino#2/button", {{"USER_HAS_ENTERED_ENV"}}},
        {"PickASeat/arrowBtn", {{"GAME_DISPLAYED"}}},
        {"SlotsView/m_betButton", {{"BET_PANEL_OPENED"}}},
        {"SlotsView/betLeft", {{"BET_CHANGED"}}},
        // The bet reaches its end on the second step right.
        {"SlotsView/betRight",
         {{"BET_CHANGED", nullptr, 0,
           [&] {
               // Hiding the button is how the bet's end shows on screen. Asked for five steps, the
               // operation presses twice, finds the button gone and finishes without an error.
               if (++rightClicks == 2) slots->setChildVisible(Value("betRight"), Value(false));
           }}}},
        {"GameFrame/casinosBtn", {{"GAME_DELETED"}}},
    };
    struct Case {
        const char* name;
        std::function<void()> operation;
        Presses presses;
        std::string error;                                            // empty: passes
        // An empty list for a press means that the app stays silent, which leads to one retry and
        // then to the error.
        std::map<std::string, std::vector<Occurrence>> answers = {};  // in place of the app's
    };
    const std::string forward = "smart_lobby_paginator/forwardArrowPaginator";
    // The forward arrow is pressed once for each venue counted, so venue 3 takes three presses
    // before its button. When the venue's answer is missing, the retry presses the arrow again and
    // not the venue's button, which explains the third press in those cases. Seats, bet panel and
    // leaving repeat their own button. A wrong direction or an unusable seat fails before anything
    // is pressed.
    const Case cases[] = {
        {"venue 1", [] { it::enterVenue(); }, {forward, "smart_lobby_paginator/casino#1/button"}, ""},
        {"venue 3",
         [] { it::enterVenue(3); },
         {forward, forward, forward, "smart_lobby_paginator/casino#2/button"},
         ""},
        {"paging only", [] { it::enterVenue(2, false); }, {forward, forward}, ""},
        {"entered on the desktop",
         [] { it::enterVenue(1, true, true); },
         {forward, "smart_lobby_paginator/casino#1/button"},
         ""},
        {"a venue never entered",
         [] { it::enterVenue(); },
         {forward, "smart_lobby_paginator/casino#1/button", forward},
         "Event 'USER_HAS_ENTERED_ENV' didn't fire, even after retry",
         {{"smart_lobby_paginator/casino#1/button", {}}}},
        {"the desktop's arrival never comes",
         [] { it::enterVenue(1, true, true); },
         {forward, "smart_lobby_paginator/casino#1/button", forward},
         "Event 'ON_VENUE_READY_TO_BE_SHOWN' didn't fire, even after retry",
         {{"smart_lobby_paginator/casino#1/button", {{"USER_HAS_ENTERED_ENV"}}}}},
        {"seat 1", [] { it::pickASeat(); }, {"PickASeat/arrowBtn"}, ""},
        {"seat 2", [] { it::pickASeat(2); }, {"PickASeat/arrowBtn"}, ""},
        {"a seat that is no arrow", [] { it::pickASeat(3); }, {}, "ASSERT(button:id() == arrowBtn) Failed."},
        {"a seat beyond the list", [] { it::pickASeat(4); }, {}, "there is no seat number 4"},
        {"a game never displayed",
         [] { it::pickASeat(); },
         {"PickASeat/arrowBtn", "PickASeat/arrowBtn"},
         "Event 'GAME_DISPLAYED' didn't fire, even after retry",
         {{"PickASeat/arrowBtn", {}}}},
        {"five steps right end at the bet's end",
         [] { it::changeBetLeftOrRight("right", 5); },
         {"SlotsView/m_betButton", "SlotsView/betRight", "SlotsView/betRight"},
         ""},
        {"one step left", [] { it::changeBetLeftOrRight("left"); }, {"SlotsView/m_betButton", "SlotsView/betLeft"}, ""},
        {"a direction that is none",
         [] { it::changeBetLeftOrRight("up", 2); },
         {},
         "ERROR!, changeBetLeftOrRight got:upas clickDirection. 'left' OR 'right' is excpected"},
        {"a bet panel that never opens",
         [] { it::changeBetLeftOrRight("left"); },
         {"SlotsView/m_betButton", "SlotsView/m_betButton"},
         "Event 'BET_PANEL_OPENED' didn't fire, even after retry",
         {{"SlotsView/m_betButton", {}}}},
        {"leaving", [] { it::leaveMachine(); }, {"GameFrame/casinosBtn"}, ""},
        {"a game never deleted",
         [] { it::leaveMachine(); },
         {"GameFrame/casinosBtn", "GameFrame/casinosBtn"},
         "Event 'GAME_DELETED' didn't fire, even after retry",
         {{"GameFrame/casinosBtn", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The full set is restored first, so a replacement made for one case does not carry over
        // to the next.
        reactions = app;
        for (const auto& [press, answer] : c.answers) reactions[press] = answer;
        rightClicks = 0;
        // An earlier case may have hidden the button, and a step right would then find the bet
        // already at its end.
        slots->setChildVisible(Value("betRight"), Value(true));
        // Tells the seat cases that seats are offered. It has to come after reset(), which clears
        // recorded events.
        dispatch("PICK_A_SEAT");
        auto error = play(c.operation);
        if (c.error.empty()) {
            EXPECT_FALSE(error) << *error;
        } else {
            EXPECT_TRUE(hasError(error, c.error)) << (error ? *error : "passed");
        }
        // Compared for failing cases as well, so the retry presses are part of what is tested.
        EXPECT_EQ(presses(), c.presses);
    }
    // The log has gathered lines from all the cases by now, so one check for each operation is
    // enough.
    EXPECT_TRUE(logged("Completed enterVenue() function"));
    EXPECT_TRUE(logged("Completed pickASeat() function"));
    EXPECT_TRUE(logged("Completed changeBetLeftOrRight() function"));
    EXPECT_TRUE(logged("Completed leaveMachine() function"));
}

// A popup script that closes its popup on a press of any of its buttons, noting which.
runtime::ModuleLoader closingPopup(std::shared_ptr<std::vector<std::string>> clicks) {
    // The loader stands in for a script file: it gives the popup's state the two functions a popup
    // module has. The list of clicks is shared with the test, while the state is held by plain
    // pointer and must outlive the closures.
    return [clicks](runtime::ScriptState& state, const std::string&) -> Value {
        auto* s = &state;
        state.setGlobal("moduleInit", Value(runtime::Function::closure([clicks, s](runtime::Args args) -> Value {
                            // The popup receives a single table; "this" is what closePopup later
                            // takes, and "sceneName" finds the scene that holds the buttons.
                            TableRef record = runtime::argAt(args, 0).asTable();
                            Value self = record->get("this");
                            auto scenes = std::dynamic_pointer_cast<host::GameScene>(s->bindModule("GameScene"));
                            auto scene = scenes->getSceneById(record->get("sceneName"));
                            // Listens for all four ids, whichever of them the popup's scene has,
                            // so one script serves both popups. The ids are string literals, so
                            // the pointer captured by the closure stays valid after the loop.
                            for (const char* id : {"collect", "xBtn", "laterBtn", "okBtn"})
                                scene->addEventListener(
                                    id, {}, runtime::Function::closure([clicks, s, self, id](runtime::Args) -> Value {
                                        // Noted before the popup is closed, so the click is on
                                        // record whatever closing does to the popup's state.
                                        clicks->push_back(id);
                                        (*s->global("closePopup").asFunction())({self});
                                        return {};
                                    }));
                            return "success";
                        })));
        state.setGlobal("moduleRelease", Value(runtime::Function::closure([](runtime::Args) { return Value(); })));
        return true;
    };
}

TEST_F(ScenarioOperationsTest, PopupsAreClosedOneAfterAnotherByTheirFirstCloseButtonOrElseTheirLast) {
    auto clicks = std::make_shared<std::vector<std::string>>();
    // Registered before any popup is shown, under the name that both entries below refer to.
    catalog->add("popups/ScenarioPopup", closingPopup(clicks));
    auto popups = host.module<host::DesktopPopup>();
    // The two popups share the script and differ in their scene, and so in which close buttons
    // they offer.
    for (const char* name : {"CollectPopup", "ChoicePopup"})
        popups->setEntry(name, {"ScenarioPopup", kScenes + "/" + name + ".json", kScenes + "/"});
    // Both are asked for before the operation runs, so closing the first must be followed by
    // dealing with the second within the same call.
    popups->showPopup("CollectPopup", Value(Table::make()), Value());
    popups->showPopup("ChoicePopup", Value(Table::make()), Value());
    ASSERT_TRUE(popups->isPopupShown());

    double start = host.time();
    auto error = play([] { it::closePopups(); });
    ASSERT_FALSE(error) << *error;
    // The first popup is closed by its collect button and the second by its OK button, in the
    // order in which they were asked for.
    EXPECT_EQ(*clicks, (std::vector<std::string>{"collect", "okBtn"}));
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_GE(host.time() - start, 10.0);  // each popup's buttons are given 5 seconds

    // Nothing shown: returns at once; asked to wait, it waits for the next popup.
    start = host.time();
    ASSERT_FALSE(play([] { it::closePopups(); }));
    EXPECT_LT(host.time() - start, 0.2);
    // The callback runs after each frame; this flag keeps it from showing a new popup on each of
    // them once 3 seconds have passed.
    bool shown = false;
    // Uses run() and not play(), because the callback here shows a popup in place of answering
    // presses. The module is already loaded by the earlier calls.
    error = run([] { it::closePopups(true); }, 4000,
                [&] {
                    if (!shown && host.time() - start > 3) {
                        popups->showPopup("ChoicePopup", Value(Table::make()), Value());
                        shown = true;
                    }
                });
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(clicks->back(), "okBtn");
    // Two from the first part and one from the popup that was waited for; the call with nothing
    // shown added none.
    EXPECT_EQ(clicks->size(), 3u);

    // Waiting with no popup ever coming ends in an error after one retry, not in an endless wait.
    error = play([] { it::closePopups(true); });
    EXPECT_TRUE(hasError(error, "Event 'POPUP_DISPLAYED' didn't fire, even after retry"));
    EXPECT_TRUE(logged("[SCRIPTCRITICAL] Event 'POPUP_DISPLAYED' didn't fire. RETRY #1 for pressing the last button"));
}

}  // namespace
