/*
 * Runs the developer menu in one package state against a test host and a fake HTTP module whose
 * answers the tests supply. A cheat passes through the validator into the catalogue, is executed
 * by the handler, possibly after a confirmation, keyboard input or a server answer, and ends with
 * a status that the next update() reports to analytics. The tests follow that path and also cover
 * the account editor, the drawn tabs and single client cheats. Most expectations read the host's
 * journal, so its contents and the moments it is cleared matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/DevMenu/Account/AccountManager.h"
#include "features/DevMenu/Cheats/CheatsHandler.h"
#include "features/DevMenu/Cheats/CheatsList.h"
#include "features/DevMenu/Cheats/CheatsView.h"
#include "features/DevMenu/Cheats/Validator.h"
#include "features/DevMenu/DevMenuState.h"
#include "features/DevMenu/Utils/utils.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopDevTools.h"
#include "host/desktop/DesktopLobbyModules.h"
#include "host/desktop/DesktopLobbySettings.h"
#include "host/modules/AppConfig.h"
#include "host/modules/ContextConfig.h"
#include "host/modules/DownloadManager.h"
#include "host/modules/Events.h"
#include "host/modules/LocalCache.h"
#include "host/test/JournalQueries.h"
#include "host/test/TestFakes.h"
#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"
#include "util/registerUtil.h"

using runtime::Table;
using runtime::TableRef;
using runtime::Value;
namespace dm = orvo::devmenu;

namespace {

// Bundles by id as the test sets them; the rest of the cache is unused here.
struct Bundles : host::DownloadManager {
    using DownloadManager::DownloadManager;
    // A test fills this before running a cheat; an id missing here answers with an empty table
    // rather than nil.
    std::map<std::string, TableRef> details;

protected:
    std::optional<std::string> doHashResourceURL(const std::string&) override { return std::nullopt; }
    void doLoadSimpleResource(const std::string&, const std::string&, const std::string&, const std::string&,
                              const Value&, const runtime::FunctionRef&, const Value&, const Value&, const Value&,
                              const Value&) override {}
    bool doExistsInCache(const std::string&, const std::string&, const std::string&) override { return false; }
    void doDeleteBundleAndCache(const std::string&, const std::string&, const std::string&) override {}
    TableRef doGetBundleDetails(const std::string& id) override {
        return details.count(id) ? details[id] : Table::make();
    }
};

// The desktop's developer calls at a fixed local time.
struct FixedTime : host::DesktopScriptUtils {
    // Takes the desktop behaviour for everything but the local time and passes on settings of its
    // own.
    FixedTime(host::Host& host)
        : DesktopScriptUtils(host, host.journal(), std::make_shared<host::DesktopLobbySettings>()) {}

protected:
    TableRef doGetLocalTimeObj() override {
        // Hour, minute, second, day and month all have one digit, so a padded format would show in
        // the mail's text.
        return Table::record(
            {{"hours", 9}, {"minutes", 5}, {"seconds", 0}, {"monthDay", 3}, {"month", 7}, {"year", 2026}});
    }
};

// A package state running the developer menu on the test host, with the server answered by the test.
struct DevMenu : ::testing::Test {
    DevMenu() {
        // The real module has to be out and the fake in before the menu is made, so its requests
        // land in the fake.
        host.removeModule<host::Http>();
        http = std::make_shared<host::FakeHttp>(host, host.journal());
        host.addModule(http);
        orvo::registerUtil(state);
        state.require("globals");
        // The object itself is not kept here; the tests reach the menu through its static
        // functions and the state's globals.
        runtime::make<dm::DeveloperToolsManager>();
        host.journal().clear();
        host.clearPrinted();
    }
    ~DevMenu() override {
        // Skipped when a test has already destroyed the state itself.
        if (alive) host.destroyState(state);
    }

    // The shape of a successful transport answer: the server's own body goes in as the payload.
    static TableRef ok(Value payload) {
        return Table::record({{"success", true}, {"responseCode", 200}, {"payload", payload}});
    }
    static TableRef menu(std::initializer_list<Value> records) {
        // Two layers: the inner success and payload are the server's body, the outer ones come
        // from ok().
        return ok(Value(Table::record({{"success", true}, {"payload", Value(Table::array(records))}})));
    }
    static TableRef cheat(std::initializer_list<std::pair<Value, Value>> fields) { return Table::record(fields); }
    // The catalogue built with the server's menu given.
    void build(TableRef answer = menu({})) {
        // This only sends the request. The catalogue is filled when the answer arrives on the next
        // line, so a test calling it alone would find no cheats.
        dm::CheatsList::buildCheatsList();
        ASSERT_TRUE(http->answer("http://login.test/v2/cheat/menu", answer));
    }
    // The action is the third argument and the returned label the second. Calls with fewer
    // arguments are passed over, so indexing stays in range.
    std::vector<std::string> reports(const std::string& action) const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Analytics", "reportAnalytics"))
            if (c.args.size() > 2 && c.args[2] == Value(action)) out.push_back(runtime::toText(c.args[1]));
        return out;
    }
    // Takes the alert's text, its second argument; the title is checked separately where it
    // matters.
    std::vector<std::string> alertTexts(const char* call = "showSimpleAlert") const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Alerts", call)) out.push_back(runtime::toText(c.args[1]));
        return out;
    }
    // An answer to the open two-button alerts.
    void answerAlert(int button) {
        // The event carries no cheat id, so it reaches whatever is waiting for an alert. Button 1
        // confirms and 0 declines.
        host.module<host::Events>()->dispatch("SCRIPT_ALERT_DISMISSED",
                                              Value(Table::record({{"buttonIndex", button}})));
    }
    // The tests meet 1 while a cheat waits, 2 after success and -1 after failure.
    int status(const std::string& id) { return dm::CheatsHandler::getCheatExecutionStatus(id); }
    // Ids separated by "|", or an empty text if nothing was stored yet.
    std::string stored() { return host.module<host::LocalCache>()->readFromLocalCache("CHEATS_RESENTS").value_or(""); }

    // Declared first, as the state is created from it. The guard then makes that state current
    // before the constructor's body runs.
    host::TestHost host;
    std::shared_ptr<host::FakeHttp> http;
    runtime::ScriptState& state = host.createState("DevMenu");
    std::optional<runtime::CurrentState> guard{std::in_place, state};
    bool alive = true;
};

TEST(DevMenuUtils, FormatNameAndClipping) {
    // Words break before a capital or a digit, so "level3" becomes "Level 3", while "RESET" stays
    // whole. An underscore is no break: "spin_failed" only gets its first letter raised. An
    // apostrophe is set apart from the word before it.
    const std::pair<const char*, const char*> cases[] = {
        {"deleteUser now", "Delete User Now"},
        {"RESET", "RESET"},
        {"level3", "Level 3"},
        {"presentRoomId", "Present Room Id"},
        {"spin_failed", "Spin failed"},
        {"Get Game's Version", "Get Game 's Version"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(dm::utils::formatName(in), out) << in;
    // The limit is 30 characters: exactly 30 stay as they are, while 31 are cut to 30 and get
    // three dots.
    EXPECT_EQ(dm::utils::clip(std::string(30, 'a')), std::string(30, 'a'));
    EXPECT_EQ(dm::utils::clip(std::string(31, 'a')), std::string(30, 'a') + "...");
    // Two spaces and a tab, as one run, become a single underscore.
    EXPECT_EQ(dm::utils::analyticsContext("Delete  \tUser"), "Delete_User");
}

TEST_F(DevMenu, ValidationFillsDefaultsAndRejectsWhatItCannotShow) {
    auto plain = dm::Validator::validateCheat(cheat({{"caption", "deleteUser now"}}));
    EXPECT_EQ(plain->get("hierarchy_position"), Value("miscellaneous"));
    // The id falls back to the caption as written, while the display caption is the formatted one.
    EXPECT_EQ(plain->get("cheat_id"), Value("deleteUser now"));
    EXPECT_EQ(plain->get("display_caption"), Value("Delete User Now"));
    EXPECT_EQ(plain->get("display_description"), Value(""));

    // The category selects the property the cheat is written to, and it also serves as the folder
    // when no position is given.
    const std::pair<const char*, const char*> families[] = {
        {"nembra", "selectedCheat"}, {"CDS", "CLIENT_CHEATS"}, {"RavloCheats", "CLIENT_CHEATS"}};
    for (auto [category, property] : families) {
        auto c = dm::Validator::validateCheat(cheat({{"caption", "x"}, {"category", category}}));
        EXPECT_EQ(c->get("contextConfigPropertyName"), Value(property));
        EXPECT_EQ(c->get("hierarchy_position"), Value(category));
    }
    auto ivok =
        dm::Validator::validateCheat(cheat({{"caption", "x"}, {"category", "events"}, {"subCategory", "ivokCheat"}}));
    // Here the subcategory decides, not the category "events".
    EXPECT_EQ(ivok->get("contextConfigPropertyName"), Value("selectedIVOKCheat"));

    auto described = dm::Validator::validateCheat(cheat({{"caption", "C"}, {"subtitle", "S"}, {"description", "D"}}));
    // The parts are joined as caption, line break, subtitle, empty line, description.
    EXPECT_EQ(described->get("display_description"), Value("C\nS\n\nD"));

    auto server = dm::Validator::validateCheat(cheat({{"caption", "Lvl"},
                                                      {"id", "7&x=1"},
                                                      {"server_cheat", true},
                                                      {"params", Value(Table::array({"level"}))},
                                                      {"defaultValues", Value(Table::array({5}))}}));
    // The id is encoded as one query value; unencoded, its "&x=1" would become a parameter of its
    // own.
    EXPECT_EQ(server->get("url"), Value("http://login.test/v2/cheat/cheat?id=7%26x%3D1"));
    // Names in params and entries in defaultValues are matched by position: "level" gets 5.
    EXPECT_EQ(runtime::field(server->get("query_string_params"), "level"), Value(5));
    EXPECT_EQ(server->get("HTTP_method"), Value("GET"));

    auto tournament = dm::Validator::validateCheat(
        cheat({{"caption", "T"}, {"category", "tournaments"}, {"tournamentId", 42}, {"url", "http://x/"}}));
    EXPECT_EQ(tournament->get("contextConfigPropertyName"), Value("cheat_tournamentId"));
    EXPECT_EQ(tournament->get("contextConfigPropertyValue"), Value(42));
    // A tournament cheat runs a function in place of a request, so the address it came with is
    // dropped.
    EXPECT_TRUE(tournament->get("url").isNil());
    EXPECT_TRUE(tournament->get("functionToCall").isFunction());

    // In turn: a caption that is a number, a position that is a number, a subtitle that is a
    // boolean, and a server cheat with neither params nor query_string_params.
    const TableRef bad[] = {cheat({{"caption", 5}}), cheat({{"caption", "x"}, {"hierarchy_position", 3}}),
                            cheat({{"caption", "x"}, {"subtitle", true}}),
                            cheat({{"caption", "x"}, {"server_cheat", true}})};
    for (const auto& c : bad) EXPECT_THROW(dm::Validator::validateCheat(c), runtime::ScriptError);
}

TEST_F(DevMenu, TheCatalogueLoadsServerThenClientCheatsIntoAFolderTree) {
    build(
        menu({Value(cheat({{"caption", "Clear Cache"},
                           {"hierarchy_position", "Cheats"},
                           {"cheat_id", "srv"},
                           {"query_string_params", Value(Table::make())}})),
              Value(cheat(
                  {{"caption", "Dup"}, {"cheat_id", "ClearCacheAll"}, {"query_string_params", Value(Table::make())}})),
              Value(cheat({{"caption", 12}}))}));
    auto& m = dm::DevMenuState::current();
    // Three records came from the server, but the one with the numeric caption was rejected. The
    // other two join the 59 client cheats.
    EXPECT_EQ(m.cheats.size(), 2u + 59u);
    // Server cheats are loaded first, which decides both the lookup and the tree below.
    EXPECT_EQ(m.cheats[0]->get("server_cheat"), Value(true));
    // The client cheat placed later under the same path is the one the tree shows; the lookup finds the first.
    auto leaf = runtime::field(m.tree->get("Cheats"), "Clear Cache");
    EXPECT_EQ(runtime::field(leaf, "cheat_id"), Value("ClearCacheAll"));
    EXPECT_EQ(dm::CheatsList::CheatLoaded("ClearCacheAll")->get("caption"), Value("Dup"));
    // A repeated id is reported but not dropped, as the total above includes both cheats.
    EXPECT_EQ(reports("Duplicate_cheat_ID"), std::vector<std::string>{"ClearCacheAll"});
    std::vector<std::string> client;
    runtime::field(m.tree, "Client").asTable()->forEach([&](const Value& k, const Value&) {
        client.push_back(runtime::toText(k));
    });
    // Sorted so the check does not depend on the order in which the table hands out its keys.
    std::sort(client.begin(), client.end());
    EXPECT_EQ(client,
              (std::vector<std::string>{"Ads", "CDS", "Crashlytics", "Haptics", "Notifications", "Ravlo", "Velmar"}));
    // "Dup" names no folder, so it ends up under the default position, formatted for display.
    EXPECT_TRUE(m.tree->get("Miscellaneous").isTable());

    // The search ignores case.
    EXPECT_EQ(dm::CheatsList::search("VELMAR POINTS").size(), 6u);
    // A lone bracket is a harmless query without matches, not a malformed pattern that raises an
    // error.
    EXPECT_EQ(dm::CheatsList::search("(").size(), 0u);
    // Written as formatName spells such captions, with a space before the apostrophe.
    EXPECT_EQ(dm::CheatsList::search("game 's").size(), 1u);
}

TEST_F(DevMenu, AFailedMenuStillLoadsTheOtherSourcesAndAPathThroughACheatStaysInTheListOnly) {
    // A refused menu must not stop the load: the 59 client cheats come in as before.
    build(Table::record({{"success", false}, {"responseCode", 500}}));
    EXPECT_EQ(dm::DevMenuState::current().cheats.size(), 59u);
    // "Clear Cache" is a cheat in the tree, not a folder, so nothing can be hung beneath it.
    auto hidden = cheat({{"caption", "inner"}, {"hierarchy_position", "Cheats/Clear Cache"}});
    dm::CheatsList::addCheat(hidden);
    EXPECT_EQ(dm::CheatsList::CheatLoaded("inner"), hidden);
    // The cheat on the path is left as it was, without an "Inner" entry added to its own fields.
    auto shown = runtime::field(dm::DevMenuState::current().tree->get("Cheats"), "Clear Cache");
    EXPECT_TRUE(runtime::field(shown, "Inner").isNil());
}

TEST_F(DevMenu, RecentsAreStoredNewestFirstAndKeepIdsNoLongerLoaded) {
    // Stands for a cheat of an earlier run that the present catalogue does not have.
    host.module<host::LocalCache>()->writeToLocalCache("CHEATS_RESENTS", "gone|");
    build();
    for (const char* id : {"vibrateStop", "SpeedFactor", "inbox"})
        dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded(id));
    // Each run puts its id in front, so the three ids stand in reverse order of execution and
    // "gone" stays last.
    EXPECT_EQ(stored(), "inbox|SpeedFactor|vibrateStop|gone|");
    dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded("SpeedFactor"));
    // Running a listed cheat again moves its id to the front instead of adding it twice.
    EXPECT_EQ(stored(), "SpeedFactor|inbox|vibrateStop|gone|");
    // Four ids are stored but three cheats are listed, because "gone" has no loaded cheat to show.
    EXPECT_EQ(dm::DevMenuState::current().recents.size(), 3u);
}

TEST_F(DevMenu, AClientCheatCompletesAndIsReportedOncePerChange) {
    build();
    auto speed = dm::CheatsList::CheatLoaded("SpeedFactor");
    dm::CheatsHandler::executeCheat(speed);
    EXPECT_EQ(status("SpeedFactor"), 2);
    // Reports are sent from update(), not at the moment the cheat ends.
    dm::CheatsHandler::update();
    dm::CheatsHandler::executeCheat(speed);
    dm::CheatsHandler::update();
    // The second run ends in the same status as the first, so update() sees no change and reports
    // nothing more.
    EXPECT_EQ(reports("Cheat_Executed_Successfully"), std::vector<std::string>{"SpeedFactor"});
    auto calls = host.journal().callsOf("Game", "setSpeedFactor");
    ASSERT_EQ(calls.size(), 2u);
    // The cheat toggles: the first run sets 10, the second goes back to 1.
    EXPECT_EQ(calls[0].args[0], Value(10));
    EXPECT_EQ(calls[1].args[0], Value(1));
    // A host without the module fails the run with the execution error.
    host.removeModule("Haptic");
    // With the module gone, the call inside the cheat raises an error, which has to end as a
    // failed status and one alert, not escape from the handler.
    dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded("vibrateStop"));
    EXPECT_EQ(status("vibrateStop"), -1);
    ASSERT_EQ(alertTexts().size(), 1u);
    // Only the beginning is compared, since the text of the error itself follows the line break.
    EXPECT_EQ(alertTexts()[0].rfind("Turn off ongoing haptic - an error occured executing the cheat.\n", 0), 0u);
}

TEST_F(DevMenu, AConfirmedServerCheatStaysPendingUntilTheServerAnswers) {
    // No cheat_id is given, so the caption serves as the id, in the status lookup and in the
    // address.
    auto c = cheat({{"caption", "Give coins"},
                    {"double_check", true},
                    {"server_cheat", true},
                    {"query_string_params", Value(Table::record({{"amount a", "1&b"}}))}});
    dm::CheatsList::addCheat(c);
    dm::CheatsHandler::executeCheat(c);
    EXPECT_EQ(alertTexts("showInteractiveAlert"), std::vector<std::string>{"Give coins"});
    // Pending already while the question is open; no request has been sent yet.
    EXPECT_EQ(status("Give coins"), 1);
    answerAlert(1);
    // Still 1 after the confirmation, but now it is the server's answer that is awaited.
    EXPECT_EQ(status("Give coins"), 1);
    ASSERT_EQ(http->requests.size(), 1u);
    // Parameter names and values are both encoded: "amount a" becomes "amount%20a" and "1&b"
    // becomes "1%26b".
    EXPECT_EQ(http->requests[0].url, "http://login.test/v2/cheat/cheat?id=Give%20coins&amount%20a=1%26b");
    // A second server step while one is in flight is skipped silently.
    dm::CheatsHandler::executeCheat(cheat({{"cheat_id", "other"}, {"caption", "o"}, {"url", "http://login.test/x"}}));
    EXPECT_EQ(http->requests.size(), 1u);
    ASSERT_TRUE(http->answer("http://login.test/", ok(Value(Table::record({{"descriptionText", "done"}})))));
    EXPECT_EQ(status("Give coins"), 2);
    // The server's descriptionText is what the player gets to read.
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"done"});
    dm::CheatsHandler::update();
    // Labels have their spaces replaced, hence "Give_coins". The skipped cheat counts as a success
    // as well.
    EXPECT_EQ(reports("Cheat_Executed_Successfully"), (std::vector<std::string>{"Give_coins", "other"}));
}

TEST_F(DevMenu, DecliningOrAFailedAnswerOrAForeignAddressFailsTheCheat) {
    auto declined =
        cheat({{"cheat_id", "d"}, {"caption", "D"}, {"double_check", true}, {"url", "http://login.test/d"}});
    dm::CheatsHandler::executeCheat(declined);
    answerAlert(0);
    EXPECT_EQ(status("d"), -1);
    // Declining stops the cheat before its request, so nothing is left waiting for an answer.
    EXPECT_TRUE(http->requests.empty());
    auto failed = cheat({{"cheat_id", "f"}, {"caption", "F"}, {"url", "http://login.test/f"}});
    dm::CheatsHandler::executeCheat(failed);
    // This time the transport itself succeeds in delivering an answer, but one that says the cheat
    // failed.
    ASSERT_TRUE(http->answer("http://login.test/f", Table::record({{"success", false}})));
    EXPECT_EQ(status("f"), -1);
    // The expected host name stands only in the path of this address. A check that merely searched
    // the text would let it through.
    dm::CheatsHandler::executeCheat(
        cheat({{"cheat_id", "e"}, {"caption", "E"}, {"url", "http://evil.test/login.test/"}}));
    EXPECT_EQ(status("e"), -1);
    // The request of "f" has been answered and the one of "e" was never sent.
    EXPECT_TRUE(http->requests.empty());
    EXPECT_EQ(alertTexts()[0], "Cheat wasn't executed");
    EXPECT_EQ(alertTexts()[1], "F - server responded with \"cheat execution failed\".");
    dm::CheatsHandler::update();
    // The cheats failed in the order d, f, e but are reported as d, e, f, so the order here is not
    // that of execution.
    EXPECT_EQ(reports("Cheat_Execution_Failed"), (std::vector<std::string>{"d", "e", "f"}));
    // A restart offer takes its own answer only.
    dm::CheatsHandler::executeCheat(cheat({{"cheat_id", "r"}, {"caption", "R"}, {"url", "http://login.test/r"}}));
    ASSERT_TRUE(http->answer("http://login.test/r", ok(Value(Table::record({{"shouldRestartApp", true}})))));
    // Declining must end the wait. The second answer then belongs to some other alert, and the app
    // must not exit on it.
    answerAlert(0);
    answerAlert(1);
    EXPECT_EQ(host.journal().callsOf("ScriptUtils", "exitApp").size(), 0u);
}

TEST_F(DevMenu, AKeyboardCheatWritesTheTypedTextWithItsIdAfterTheConfirmation) {
    auto c = cheat({{"cheat_id", "kb"},
                    {"caption", "K"},
                    {"double_check", true},
                    {"requiresKeyboardInput", true},
                    {"category", "nembra"}});
    dm::CheatsList::addCheat(c);
    dm::CheatsHandler::executeCheat(c);
    answerAlert(1);
    // The keyboard opens only now, after the confirmation.
    EXPECT_EQ(host.journal().callsOf("KeyboardController", "show").size(), 1u);
    auto events = host.module<host::Events>();
    events->dispatch("KEYBOARD_KEY_PRESSED", Value(Table::record({{"value", "25"}})));
    // Typed text alone does not finish the cheat; it keeps waiting for the keyboard to close.
    EXPECT_EQ(status("kb"), 1);
    // The cancel event is what ends the input here, and the text typed so far is used.
    events->dispatch("KEYBOARD_CANCEL_PRESSED");
    EXPECT_EQ(status("kb"), 2);
    auto written = host.journal().callsOf("_ContextConfig", "setProperty");
    ASSERT_EQ(written.size(), 1u);
    // The property follows from the category "nembra", set by the validator when the cheat was
    // added.
    EXPECT_EQ(written[0].args[0], Value("selectedCheat"));
    EXPECT_EQ(runtime::field(written[0].args[1], "input"), Value("25"));
    EXPECT_EQ(runtime::field(written[0].args[1], "cheatId"), Value("kb"));
    // The key listener is removed with the end of the input, or later typing would reach a
    // finished cheat.
    EXPECT_EQ(events->listenerCount("KEYBOARD_KEY_PRESSED"), 0u);
    // Resuming after the keyboard must not ask for the confirmation a second time.
    EXPECT_EQ(host.journal().callsOf("Alerts", "showInteractiveAlert").size(), 1u);
}

TEST_F(DevMenu, TheAccountEditorChecksTypesMirrorsChangesAndGoesIdle) {
    // Sends the request for the editable properties; the answer is given further down.
    dm::AccountView::reload();
    auto props = Table::record({{"balance", Value(Table::record({{"type", "INTEGER"}}))},
                                {"nick", Value(Table::record({{"type", "STRING"}}))}});
    // Set before the answer arrives, because the editor fills in current values while it reads the
    // property list: "balance" takes its value from "coins".
    host.module<host::AppConfig>()->setProperty("coins", 100);
    ASSERT_TRUE(
        http->answer("http://login.test/v2/cheats/user/edit",
                     ok(Value(Table::record({{"payload", Value(Table::record({{"properties", Value(props)}}))}})))));
    auto properties = dm::AccountManager::properties();
    EXPECT_EQ(runtime::field(properties->get("balance"), "value"), Value("100"));
    // No value is known for this property, so the field starts as an empty text, not nil.
    EXPECT_EQ(runtime::field(properties->get("nick"), "value"), Value(""));

    // One is a number but not whole, the other no number at all.
    for (const char* bad : {"12.5", "abc"}) dm::AccountManager::ChangeProperty("balance", bad);
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"Please provide an input of type: INTEGER",
                                                      "Please provide an input of type: INTEGER"}));
    // The type is checked before sending, so neither attempt reached the server.
    EXPECT_TRUE(http->requests.empty());
    dm::AccountManager::ChangeProperty("balance", "5000");
    // The property shows 1 while its request is out and 2 once it is accepted.
    EXPECT_EQ(runtime::field(properties->get("balance"), "status"), Value(1));
    ASSERT_TRUE(http->answer("http://login.test/v2/cheats/user/edit", ok(Value(Table::make()))));
    EXPECT_EQ(runtime::field(properties->get("balance"), "status"), Value(2));
    // An accepted change is copied into the app's own settings, again under "coins" and as a
    // number.
    EXPECT_EQ(host.module<host::AppConfig>()->getNumber("coins"), 5000);
    auto success = host.journal().callsOf("Analytics", "reportAnalytics");
    ASSERT_EQ(success.size(), 1u);
    EXPECT_EQ(runtime::field(success[0].args[3], 1), Value("property=balance,new_value=5000"));
    // 130 frames of 1/60 second are about 2.17 seconds, long enough for the success mark to fall
    // back to idle.
    for (int i = 0; i < 130; ++i) host.frame(1.0 / 60);
    EXPECT_EQ(runtime::field(properties->get("balance"), "status"), Value(0));

    // Success without a payload counts as a failure, unlike a cheat's answer.
    dm::AccountManager::ChangeProperty("nick", "a b");
    ASSERT_TRUE(http->answer("http://login.test/v2/cheats/user/edit", Table::record({{"success", true}})));
    EXPECT_EQ(runtime::field(properties->get("nick"), "status"), Value(-1));
    EXPECT_EQ(reports("Account_Property_Change_Failed"), std::vector<std::string>{"nick"});
}

TEST_F(DevMenu, DeletingTheUserAsksFirstAndSendsTheWordFromTheSettingsWithoutLoggingIt) {
    // The word is read from the settings when the cheat is sent, so it has to be set before the
    // run.
    host.module<host::AppConfig>()->setProperty("deleteUserParam", "w0rd5");
    // Script tables count from 1, so this is the first of the account cheats.
    auto del = dm::AccountManager::cheats()->get(1).asTable();
    dm::CheatsHandler::executeCheat(del);
    EXPECT_EQ(alertTexts("showInteractiveAlert"), std::vector<std::string>{"Delete the current user"});
    answerAlert(1);
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].url, "http://login.test/v2/cheats/user/edit/delete");
    // The word travels in the request's parameters, not in the address checked above.
    EXPECT_EQ(runtime::field(http->requests[0].params, "param"), Value("w0rd5"));
    // Printed output must stay free of the word, in whatever line it might appear.
    EXPECT_EQ(host.printedWith("w0rd5"), 0u);
    EXPECT_EQ(stored(), "DeleteUser|");
}

TEST_F(DevMenu, TheTabsDrawTheFoldersAndCheatsAndRunACheatById) {
    auto window = host.module<host::DesktopDevTools>();
    // The desktop window finds no component here: draw the tabs straight through the globals.
    auto render = [&](const char* global) { (*state.global(global).asFunction())({}); };
    (*state.global("_reload_cheats_list").asFunction())({});
    ASSERT_TRUE(http->answer("http://login.test/v2/cheat/menu", menu({})));
    auto& m = dm::DevMenuState::current();
    // A press is only noted by the window and takes effect while the tab is next drawn, so each
    // press is followed by a render.
    window->press("Client");
    render("_render_cheats_menu_ui");
    EXPECT_EQ(m.folderPath, std::vector<std::string>{"Client"});
    window->press("Haptics");
    render("_render_cheats_menu_ui");
    EXPECT_EQ(m.folderPath, (std::vector<std::string>{"Client", "Haptics"}));
    // "Client" is already on the path; pressing it goes back up to that folder instead of opening
    // a new level.
    window->press("Client");
    render("_render_cheats_menu_ui");
    EXPECT_EQ(m.folderPath, std::vector<std::string>{"Client"});
    // The drawing with this query replaces the folder view by the matches. The field is emptied
    // again afterwards.
    window->type("cheat search", "velmar");
    render("_render_cheats_menu_ui");
    window->type("cheat search", "");
    (*state.global("_activate_cheat_by_id").asFunction())({Value("vibrateStop")});
    (*state.global("_activate_cheat_by_id").asFunction())({Value("DeleteUser")});
    EXPECT_EQ(host.journal().callsOf("Haptic", "vibrateStop").size(), 1u);
    // "DeleteUser" belongs to the account cheats, and running it would have opened a question. By
    // id from here it does nothing.
    EXPECT_TRUE(host.journal().callsOf("Alerts", "showInteractiveAlert").empty());
    auto buttons = host.journal().callsOf("DevTools", "drawCheatButton");
    ASSERT_FALSE(buttons.empty());
    // The last six buttons are the matches for "velmar", from "Add 10 Velmar Points" to "Refresh
    // Velmar Points".
    EXPECT_EQ(buttons.back().args[1], Value("Refresh Velmar Points"));
    EXPECT_EQ(buttons[buttons.size() - 6].args[1], Value("Add 10 Velmar Points"));
    // Searching leaves the open folder as it was.
    EXPECT_EQ(m.folderPath, std::vector<std::string>{"Client"});

    // Fills the recents with every loaded cheat, far more than the tab shows.
    for (const auto& c : m.cheats) m.recents.push_back(c);
    host.journal().clear();
    render("_render_quick_access_menu_ui");
    // However long the recents are, this tab draws 14 buttons.
    EXPECT_EQ(host.journal().callsOf("DevTools", "drawCheatButton").size(), 14u);
}

TEST_F(DevMenu, ThePackageStateGoesWithItsScriptState) {
    build();
    // Held weakly, so the test does not itself keep the menu's state alive.
    std::weak_ptr<runtime::Object> menuState = state.global(dm::DevMenuState::kGlobal).asObject();
    // Running a cheat first gives the handler something to hold on to, which must not outlive the
    // script state.
    dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded("addXVelmarPoints"));
    ASSERT_FALSE(menuState.expired());
    // The guard refers to the state as the current one, so it has to go before the state does.
    guard.reset();
    host.destroyState(state);
    // Keeps the fixture's destructor from destroying the state a second time.
    alive = false;
    EXPECT_TRUE(menuState.expired());
}

TEST_F(DevMenu, TheTournamentsResetLeavesAnAssetStillLoadingAndResetsTheOther) {
    // The fake takes the place of the real download manager, so the test decides which bundles
    // count as loaded.
    host.removeModule<host::DownloadManager>();
    auto bundles = std::make_shared<Bundles>(host.journal());
    host.addModule(bundles);
    // MatchAsset has one bundle loaded and one not, so it is still loading. MatchAssetTeams has a
    // loaded script and no entry for its asset bundle, which answers with an empty table and does
    // not hold the reset back.
    bundles->details["MatchAsset_asset"] = Table::record({{"isLoaded", true}, {"version", "4"}});
    bundles->details["MatchAsset_script"] = Table::record({{"isLoaded", false}});
    bundles->details["MatchAssetTeams_script"] = Table::record({{"isLoaded", true}, {"version", "2"}});
    auto t = cheat({{"caption", "Reset Match"}, {"category", "tournaments"}, {"tournamentId", 42}});
    dm::CheatsList::addCheat(t);
    dm::CheatsHandler::executeCheat(t);
    // The run as a whole succeeds, although one of its two assets was left alone with an alert.
    EXPECT_EQ(status("Reset Match"), 2);
    // The tournament's number is the first thing written to the context.
    EXPECT_EQ(host.journal().callsOf("_ContextConfig", "setProperty").at(0).args,
              (runtime::Values{Value("cheat_tournamentId"), Value(42)}));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"called the cheat too early! wait for download to finish"});
    EXPECT_EQ(runtime::toText(host.journal().callsOf("Alerts", "showSimpleAlert")[0].args[0]), "Cheat Error");
    // Only the asset whose bundles are both there goes, its package first, then both bundles of the topic.
    std::vector<std::string> resets;
    for (const auto& c : host.journal().calls())
        if (c.call == "destroy" || c.call == "deleteBundleAndCache")
            resets.push_back(c.call + " " + runtime::toText(c.args[0]) +
                             (c.args.size() > 1 ? " " + runtime::toText(c.args[1]) : ""));
    EXPECT_EQ(resets, (std::vector<std::string>{"destroy MatchAssetTeams",
                                                "deleteBundleAndCache MatchAssetTeams_asset SMART_ASSET",
                                                "deleteBundleAndCache MatchAssetTeams_script SMART_ASSET"}));
    // The reset is local; the server is not involved.
    EXPECT_TRUE(http->requests.empty());
}

TEST_F(DevMenu, TheVersionCheatShowsWhatTheHostKnowsAndFailsOnAKeyItDoesNot) {
    build();
    auto assets = host.module<host::SmartAsset>();
    // The last argument is the version the cheat is expected to show.
    assets->setData("goldRush", "", Value(), "7");
    assets->setData("bigBonus", "", Value(), "3");
    struct Case {
        const char* machine;
        const char* bonus;
        const char* title;  // nothing: the run fails
        const char* text;
    };
    // The title carries the bonus version and the text the machine's. Without a bonus the title
    // says "nil", without a machine the text stays empty, and a machine the host has no data for
    // fails the run.
    const Case cases[] = {{"", nullptr, "bigBonusVer=nil", ""},
                          {"goldRush", "bigBonus", "bigBonusVer=3", "slotsVer=7"},
                          {"", "bigBonus", "bigBonusVer=3", ""},
                          {"unknownMachine", nullptr, nullptr, nullptr}};
    for (const auto& c : cases) {
        host.journal().clear();
        host.settings().lobby.currentMachine = c.machine;
        host.settings().lobby.currBonusUIName = c.bonus ? Value(c.bonus) : Value();
        dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded("getGamesVer"));
        auto shown = host.journal().callsOf("Alerts", "showSimpleAlert");
        // One alert in either case: the versions, or the error in their place.
        ASSERT_EQ(shown.size(), 1u) << c.machine;
        if (!c.title) {
            EXPECT_EQ(status("getGamesVer"), -1);
            EXPECT_EQ(runtime::toText(shown[0].args[0]), "Cheat Execution Error");
            continue;
        }
        EXPECT_EQ(status("getGamesVer"), 2) << c.machine;
        EXPECT_EQ(shown[0].args, (runtime::Values{Value(c.title), Value(c.text), Value("Ok"), Value(false)}));
    }
}

TEST_F(DevMenu, TheLogCheatMailsTheLogWithTheTimeWithoutLeadingZeros) {
    // The module is replaced before the catalogue is built and the cheat runs, so the mail takes
    // its time from the fixed clock.
    host.removeModule<host::ScriptUtils>();
    host.addModule(std::make_shared<FixedTime>(host));
    build();
    dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded("SendLog"));
    auto mail = host.journal().callsOf("ScriptUtils", "sendMail");
    ASSERT_EQ(mail.size(), 1u);
    // Subject, body and attachment, in that order; the same time text goes into the first two.
    EXPECT_EQ(mail[0].args,
              (runtime::Values{Value("Session Log 9:5:0 3/7/2026"),
                               Value("Session log file from 9:5:0 3/7/2026 attached"), Value("orvo-desktop.log")}));
}

TEST_F(DevMenu, TheRavloTriggerCheatCallsThePartnerInItsOrder) {
    build();
    dm::CheatsHandler::executeCheat(dm::CheatsList::CheatLoaded("testAllRavloTriggers"));
    EXPECT_EQ(status("testAllRavloTriggers"), 2);
    std::vector<std::string> expected = {"sendCustomEvent custom_key {}", "onCollectDailyBonus 9999",
                                         "onCollectTimeReward 9999", "onFirstShowLobby",
                                         "onLowBalance testGame testAction"};
    // One level-up call for each of these levels, in rising order.
    for (int level : {2, 5, 8, 11, 18, 26, 33, 41, 61, 90, 123, 140, 180, 250})
        expected.push_back("onLevelUp " + std::to_string(level));
    // The purchase is completed twice on purpose, once with three arguments and once with two
    // more.
    for (const char* line :
         {"onFinishedGuide", "onStartPlay testGame", "onGameWon testGame 9999", "onViewStore testStore",
          "onPurchaseAttempt testSku testBundle 9999", "onPurchaseComplete testSku testBundle 9999",
          "onPurchaseComplete testSku testBundle 9999 2 1", "onRewardsShown",
          "onRewardPurchased testPartner 9999 99999 testRewardId"})
        expected.push_back(line);
    // Compares the whole sequence, so a missing, extra or swapped call fails.
    EXPECT_EQ(host::callLines(host.journal(), "Ravlo"), expected);
    // A table prints as "{}" in the lines above, so its fields are checked on the call itself.
    auto custom = host.journal().callsOf("Ravlo", "sendCustomEvent").at(0).args.at(1);
    EXPECT_EQ(runtime::field(custom, "paramX"), Value("1"));
    EXPECT_EQ(runtime::field(custom, "paramY"), Value("2"));
}

// At a machine the menu asks for the machine's own cheats by its context's game id, encoded as one query value.
TEST_F(DevMenu, TheMenuRequestCarriesTheGameIdOfTheMachineOnlyWhenItsContextHasOne) {
    host.settings().lobby.currentMachine = "goldRush";
    // The machine is set but its context has no game id yet, so this request goes out without a
    // query.
    dm::CheatsList::buildCheatsList();
    // Writes straight into the node named after the machine, which is where the second request
    // looks for the id.
    host.module<host::ContextConfig>()->_setPropertyOnSpecificContext("goldRush", "gameId", "g 1&x=2");
    dm::CheatsList::buildCheatsList();
    ASSERT_EQ(http->requests.size(), 2u);
    EXPECT_EQ(http->requests[0].url, "http://login.test/v2/cheat/menu");
    EXPECT_EQ(http->requests[1].url, "http://login.test/v2/cheat/menu?gameId=g%201%26x%3D2");
}

}  // namespace
