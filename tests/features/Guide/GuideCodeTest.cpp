/*
 * Drives the avatar steps of the guide from launch to their end and checks what they leave behind
 * in the host. A test launches the package with values for a new player or an editor, sends events
 * or presses buttons, steps frames so that scenes and animations move on, and then reads entity
 * states, the HTTP requests and the host's journal of calls. That journal grows until it is
 * cleared, so the expected counts run from the last clear. Tests that launch more than once unload
 * the components and clear the journal between launches, or counts from the earlier launch would
 * leak into the next.
 */
#include "features/Guide/GuideCode.h"

#include "features/Guide/GuideFixture.h"
#include "host/desktop/DesktopVenueMenuModules.h"
#include "host/modules/UserActivityLogger.h"

using namespace guidetest;

namespace {

struct GuideCodeTest : GuideFixture {
    // Runs before the test body, so the class is in the catalog under the overlay's name before
    // the first start() can ask for it.
    void SetUp() override { catalog->addClass<Overlay>("features/Guide/GuideView"); }
    // In the overlay's place, quiet: these tests watch the avatar half alone.
    struct Overlay : orvo::GuidePackageView {
        // Only sets the flag, so the end of the overlay adds no calls of its own to the journal.
        void destroy() override { isDestroyed = true; }
    };

    // Taken from the base fixture's host, which is constructed before this member. The tests read
    // it to see whether touches reach the scene.
    std::shared_ptr<host::DesktopInputHandler> input = host.module<host::DesktopInputHandler>();

    // Uses at(), so a request that was not sent throws and fails the test instead of reading past
    // the end.
    TableRef request(size_t i = 0) const { return http->requests.at(i).params.asTable(); }
    // A refused update differs from an accepted one in the success field alone; the response code
    // is 200 both ways. The result goes back to the caller, which asserts on it.
    bool answerUpdate(bool success) {
        return http->answer("http://login.test/", Table::record({{"success", success}, {"responseCode", 200}}));
    }
    // Sets the flag in the script state of the current launch, which is why the test that uses it
    // calls it after each start().
    void runWexo() {
        host.call(state, [&] { state->setGlobal("RUNNING_IN_WEXO", true); });
    }
};

}  // namespace

TEST_F(GuideCodeTest, ANewPlayerIsGreetedPicksGenderAndSkinToneSeesTheAvatarDressedAndPlays) {
    ASSERT_TRUE(start(newPlayer()));
    // An arbitrary number that must come back as request_id in the chooseCasino report below.
    config->setValue("envRequestId", 77);
    EXPECT_TRUE(config->getBoolean("isGuideActive"));
    // Drops the calls made by the launch, so the counts below start with the portal and login
    // events.
    host.journal().clear();

    // The portal may show before the login screen asks for the scene: the greeting waits for the scene.
    send("SMART_LOBBY_PORTAL_SHOWN_EVENT");
    // Sent twice on purpose: the second event must not load a second scene, hence the single
    // createFromFileAsync below.
    send("showLoginEvent");
    send("showLoginEvent");
    // An ASSERT because the next line indexes the first call.
    ASSERT_EQ(count("GameScene", "createFromFileAsync"), 1u);
    auto load = calls("GameScene", "createFromFileAsync")[0].args;
    EXPECT_EQ(load[0], Value("Guide.scene"));
    EXPECT_EQ(load[1], Value(std::string(ORVO_TEST_DATA) + "/guide/"));
    EXPECT_EQ(load[4], Value("GuideCodescene"));
    EXPECT_EQ(load[5], Value(false));
    EXPECT_EQ(load[6], Value(false));
    EXPECT_EQ(load[7], Value("GuideCode"));
    EXPECT_EQ(load[8], Value("1136_640"));
    // The load is requested at once, but the scene is added to its layer and the touches are
    // blocked only after a frame has run.
    frames(1);
    EXPECT_EQ(calls("GameScene", "addToManager").at(0).args[1], Value("kGuideLayer"));
    EXPECT_FALSE(input->sceneInputEnabled());
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), 1u);
    EXPECT_EQ(dispatched("SMART_LOBBY_SHOW_PORTAL_EVENT").size(), 1u);
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "lobby");
    EXPECT_EQ(stateOf(tplName("BackgroundTemplate")), "animateIdleState");
    EXPECT_FALSE(backVisible());
    // While the guide runs the host's game frame stays hidden and the games button with it.
    send("SHOW_GAME_FRAME");
    // Together the two events raise HIDE_GAME_FRAME from one to two and give the first
    // hideGamesButton. Both counts are compared again at the end of this test, with no clear in
    // between.
    send("casinoPortalRemovedEvent");
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), 2u);
    EXPECT_EQ(dispatched("hideGamesButton").size(), 1u);

    send("lobbyEnterCasinoClicked");
    EXPECT_EQ(dispatched("guideStartedEvent").size(), 1u);
    EXPECT_EQ(count("Scene", "playBGMusic"), 1u);
    auto chooseCasino = reports("chooseCasino").at(0);
    EXPECT_EQ(chooseCasino.where, "login/guide");
    EXPECT_EQ(chooseCasino.params->get("clickFrom"), Value("guide"));
    EXPECT_EQ(chooseCasino.params->get("request_id"), Value(77));
    EXPECT_EQ(chooseCasino.params->get("dt"), Value("desktop"));
    // The first report carries no login type, while the later ones say "guest"; the loop over the
    // reports below makes the same exception.
    EXPECT_TRUE(chooseCasino.params->get("loginType").isNil());
    frames(6);

    // Gender: the back control stays hidden in guide mode.
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "genderSelection");
    EXPECT_EQ(stateOf(tplName("BackgroundTemplate")), "standart");
    EXPECT_FALSE(backVisible());
    ASSERT_TRUE(press("femaleBtn"));
    press("maleBtn");  // one pick only
    EXPECT_EQ(reports("selectGender").size(), 1u);
    EXPECT_EQ(stateOf("female"), "selected");
    EXPECT_EQ(stateOf("male"), "notSelected");
    frames(6);

    // Skin tone: six for a woman, no pick while the selector enters behind the blocker.
    EXPECT_TRUE(backVisible());
    EXPECT_TRUE(entity(tplName("BlockerTemplate"))->visible());
    frames(6);
    EXPECT_FALSE(entity(tplName("BlockerTemplate"))->visible());
    ASSERT_TRUE(press("itemBtn", "item_6"));
    EXPECT_EQ(stateOf("item_6"), "selected");
    EXPECT_EQ(stateOf("item_2"), "notSelected");
    EXPECT_EQ(stateOf(tplName("BackgroundTemplate")), "final");
    EXPECT_FALSE(backVisible());
    // The pick plays out in three stages: the chosen avatar stands undressed after 5 frames, is
    // dressed after 6 more, and the play button is there after another 6.
    frames(5);
    EXPECT_EQ(stateOf("chosenAvatar"), "item_6");
    EXPECT_EQ(stateOf("avatar"), "naked");
    frames(6);
    EXPECT_EQ(stateOf("avatar"), "dressed");
    frames(6);
    ASSERT_TRUE(entity(tplName("PlayTemplate")));
    EXPECT_TRUE(backVisible());

    ASSERT_TRUE(press("playBtn"));
    EXPECT_EQ(stateOf(tplName("PlayTemplate")), "exit");
    EXPECT_FALSE(backVisible());
    // A second press while the button plays its exit must not send a second update, so exactly one
    // request is expected next.
    press("playBtn");
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].url, "http://login.test/v2/mobile/userupdate");
    EXPECT_EQ(http->requests[0].method, Value("POST"));
    auto fields = request();
    std::string name = runtime::toText(fields->get("name"));
    ASSERT_EQ(name.substr(0, 5), "Guest");
    // For a name such as "Guest123", substr(5) leaves "123" and the number is 123. Text without
    // leading digits would make stoi throw and fail the test.
    int number = std::stoi(name.substr(5));
    EXPECT_GE(number, 100);
    EXPECT_LE(number, 999);
    // The name is made up once: the config must hold the very name that went into the request.
    EXPECT_EQ(config->getString("userFirstName"), name);
    EXPECT_EQ(fields->get("sex"), Value("female"));
    EXPECT_EQ(fields->get("gender"), Value("female"));
    // The skin tone travels as text, taken from the picked item: item_6 gives "6".
    EXPECT_EQ(fields->get("skinTone"), Value("6"));
    EXPECT_TRUE(dispatched("startGuideViewEvent").empty());

    // The overlay is told to start only after the server has answered; the line above checks that
    // nothing was dispatched before.
    ASSERT_TRUE(answerUpdate(true));
    frames(1);
    EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    EXPECT_EQ(count("Analytics", "reportError"), 0u);
    EXPECT_EQ(count("Scene", "stopBGMusic"), 1u);
    // The guide still counts as active and touches stay blocked, because only the avatar scene has
    // ended while the package runs on with the overlay.
    EXPECT_TRUE(config->getBoolean("isGuideActive"));
    EXPECT_FALSE(input->sceneInputEnabled());
    EXPECT_EQ(count("ScriptUtils", "appResetAndLogin"), 0u);
    EXPECT_TRUE(code()->isDestroyed);
    EXPECT_EQ(scene(), nullptr);
    frames(2);
    EXPECT_TRUE(running());  // the overlay goes on with the package

    // Compares the whole list, so an extra, missing or reordered report fails here.
    EXPECT_EQ(actions(), (std::vector<std::string>{"chooseCasino", "showGender", "selectGender", "showCharacter",
                                                   "selectCharacter", "showPlayButton", "clickPlayButton"}));
    for (const auto& r : reports()) {
        EXPECT_EQ(r.where, "login/guide") << r.action;
        if (r.action != "chooseCasino") {
            EXPECT_EQ(r.params->get("loginType"), Value("guest")) << r.action;
        }
        EXPECT_EQ(r.params->get("net"), Value("wifi")) << r.action;
    }
    EXPECT_EQ(reports("selectGender")[0].params->get("gender"), Value("female"));
    EXPECT_EQ(reports("selectCharacter")[0].params->get("avatar_skintone"), Value("6"));
    EXPECT_EQ(reports("showGender")[0].params->get("clickInd"), Value("Select"));
    EXPECT_EQ(activities(),
              (std::vector<std::string>{"GENDER_DISPLAYED", "RACE_DISPLAYED", "READY_TO_PLAY_DISPLAYED"}));

    // What the avatar half leaves registered ends with the package; the tour's own last frame stays shown.
    config->setValue("isGuideActive", false);
    // With the guide no longer active the host may show its frame again, so the count stays at the
    // 2 reached earlier.
    send("SHOW_GAME_FRAME");
    EXPECT_EQ(dispatched("HIDE_GAME_FRAME").size(), 2u);
    smartAsset->destroy(kKey);
    send("casinoPortalRemovedEvent");
    EXPECT_EQ(dispatched("hideGamesButton").size(), 1u);
}

// Walks back twice, once out of the unfinished skin tone step and once from the play button, and
// checks that steps entered again are reported as "Back".
TEST_F(GuideCodeTest, BackNavigationFadesToThePreviousStepAndCountsComingBack) {
    ASSERT_TRUE(start(newPlayer()));
    greet();
    enterCasino();
    ASSERT_TRUE(press("femaleBtn"));
    frames(6);
    // Back from the skin tone to the gender while its selector still enters: the blocker goes with the step.
    ASSERT_TRUE(entity(tplName("BlockerTemplate"))->visible());
    // Dispatches the event directly, as the device key does, instead of pressing the button in the
    // scene.
    host.call(nullptr, [&] { events->dispatch("backBtn"); });
    frames(6);
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "genderSelection");
    EXPECT_FALSE(backVisible());
    EXPECT_EQ(entity(tplName("AvatarSelectorTemplate")), nullptr);
    EXPECT_FALSE(entity(tplName("BlockerTemplate"))->visible());
    ASSERT_TRUE(press("maleBtn"));
    frames(6);
    // A man has four skin tones: the fifth takes no pick.
    frames(6);
    // The press itself reaches the item, so it returns true; that it was refused shows in the
    // missing selectCharacter report.
    EXPECT_TRUE(press("itemBtn", "item_5"));
    EXPECT_TRUE(reports("selectCharacter").empty());
    pickSkinTone(4);
    // Back from the armed play button leads to the skin tone.
    ASSERT_TRUE(backVisible());
    host.call(nullptr, [&] { events->dispatch("backBtn"); });
    // The device key stays heard during the fade, but finds no target there.
    host.call(nullptr, [&] { events->dispatch("backBtn"); });
    EXPECT_TRUE(printed("no state to go back to"));
    frames(6);
    EXPECT_EQ(entity(tplName("PlayTemplate")), nullptr);
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "raceSelection");
    pickSkinTone(2);

    // Collects the entries grouped by action, not in the order they happened: both showGender
    // entries come first, then both selectGender entries, and so on.
    std::vector<std::string> inds;
    for (const auto& action : {"showGender", "selectGender", "showCharacter", "selectCharacter", "showPlayButton"})
        for (const auto& r : reports(action))
            inds.push_back(std::string(action) + ":" + runtime::toText(r.params->get("clickInd")));
    // The first skin-tone step was left during its entry animation: it reported nothing.
    EXPECT_EQ(inds, (std::vector<std::string>{"showGender:Select", "showGender:Back", "selectGender:Select",
                                              "selectGender:Back", "showCharacter:Select", "showCharacter:Back",
                                              "selectCharacter:Select", "selectCharacter:Back", "showPlayButton:Select",
                                              "showPlayButton:Back"}));
    // Index 1 is the pick after going back; index 0 is the earlier "female".
    EXPECT_EQ(reports("selectGender")[1].params->get("gender"), Value("male"));
    ASSERT_TRUE(press("playBtn"));
    EXPECT_EQ(request()->get("gender"), Value("male"));
    // The update takes the last picks: 2 replaces the 4 chosen before going back.
    EXPECT_EQ(request()->get("skinTone"), Value("2"));
}

// Runs a table of editor launches, each checking which step comes first, where back is offered and
// where it leads from the play button.
TEST_F(GuideCodeTest, LaunchValuesChooseTheFirstStepTheBackTargetsAndTheUpdateFields) {
    struct Case {
        const char* what;
        TableRef launch;
        std::string first;  // the lady's state when the first step is up
        // Read only for cases that start with the skin tone; the gender branch expects a visible
        // back control without asking the table.
        bool raceBackVisible;
        bool playBackVisible;
        std::string backFromPlay;  // the lady's state after back from the play button, "" when there is none
    };
    // A skin tone flag of false and one left nil both skip that step at first, but differ later:
    // with nil, back from the play button still leads to the skin tone, with false there is no way
    // back.
    const Case cases[] = {
        {"gender known, skin tones", editor({{"gender", "female"}}), "raceSelection", false, true, "raceSelection"},
        {"gender known, no skin tones", editor({{"gender", "male"}, {"isRaceAvailable", false}}), "", false, false, ""},
        {"gender known, skin tones not said", editor({{"gender", "female"}, {"isRaceAvailable", Value()}}), "", false,
         true, "raceSelection"},
        {"no gender, no skin tones", editor({{"isRaceAvailable", false}}), "genderSelection", false, true,
         "genderSelection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a clean slate: the request list must be empty for the size check of 1,
        // and the journal for the calls looked up by the helpers.
        components->unloadAll();
        http->requests.clear();
        host.journal().clear();
        ASSERT_TRUE(start(c.launch));
        frames(1);
        if (c.first == "raceSelection") {
            EXPECT_EQ(stateOf(tplName("LadyTemplate")), "raceSelection");
            EXPECT_EQ(backVisible(), c.raceBackVisible);
            pickSkinTone(1);
        } else if (c.first == "genderSelection") {
            EXPECT_TRUE(backVisible());
            ASSERT_TRUE(press("maleBtn"));
            // Six frames for the change of step, then sixteen for the chosen avatar up to the play
            // button, as in the branch without a first step.
            frames(6);
            frames(16);
        } else {
            frames(16);  // the chosen avatar at once, with skin tone 1
            EXPECT_EQ(stateOf("chosenAvatar"), "item_1");
        }
        ASSERT_TRUE(entity(tplName("PlayTemplate")));
        EXPECT_EQ(backVisible(), c.playBackVisible);
        // Cases with a back target end here. The case with a known gender and no skin tones goes
        // on to save, so the request checks below apply to it alone.
        if (!c.backFromPlay.empty()) {
            ASSERT_TRUE(press("backBtn"));
            frames(6);
            EXPECT_EQ(stateOf(tplName("LadyTemplate")), c.backFromPlay);
            continue;
        }
        // The answer must be queued before the press that opens the alert. Index 0 is the first
        // button, "Relaunch".
        host.answers().give("alert", 0);
        ASSERT_TRUE(press("playBtn"));
        frames(1);
        ASSERT_EQ(http->requests.size(), 1u);
        // The gender came with the launch and was not picked here, so the update leaves it out and
        // sends just the default skin tone.
        EXPECT_TRUE(request()->get("sex").isNil());
        EXPECT_TRUE(request()->get("gender").isNil());
        EXPECT_EQ(request()->get("skinTone"), Value("1"));
    }
}

TEST_F(GuideCodeTest, AnEditSavedWithRelaunchSendsTheUpdateResetsTheAppEvenWhenItFailsAndEndsThePackage) {
    // An open machine must be set before the launch; it is what makes the single BackStateHandler
    // enable appear at the end.
    host.settings().lobby.currentMachine = "goldRush";
    ASSERT_TRUE(start(editor({{"loginType", "Anon"}})));
    EXPECT_TRUE(config->getBoolean("isGuideActive"));
    EXPECT_EQ(calls("AppConfig", "setProperty").at(0).args[0], Value("isGuideActive"));
    frames(1);  // the scene loads at once: no waiting for the portal in this mode
    auto touch = dispatched("ENABLE_FULLSCREEN_TOUCH");
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0].asTable()->get("enabled"), Value(false));
    // The third dispatch argument names the listener concerned. The size check above makes sure
    // this loop has at least one dispatch to look at.
    for (const auto& c : calls("Events", "dispatch"))
        if (c.args[0] == Value("ENABLE_FULLSCREEN_TOUCH")) {
            EXPECT_EQ(c.args.at(2), Value("smart_lobby_fullscreen_enable_listener"));
        }
    EXPECT_TRUE(dispatched("SMART_LOBBY_SHOW_PORTAL_EVENT").empty());
    // A popup closing over the avatar screen keeps the host's autospin held.
    send("LAST_POPUP_CLOSED");
    // The answer to the closed popup is delayed: none after 4 frames, exactly one after 6.
    frames(4);
    EXPECT_TRUE(dispatched("POPUP_LOADED").empty());
    frames(2);
    EXPECT_EQ(dispatched("POPUP_LOADED").size(), 1u);

    ASSERT_TRUE(press("femaleBtn"));
    frames(6);
    pickSkinTone(3);
    host.answers().give("alert", 0);
    ASSERT_TRUE(press("playBtn"));
    auto alert = calls("Alerts", "showInteractiveAlert");
    ASSERT_EQ(alert.size(), 1u);
    EXPECT_EQ(alert[0].args, (runtime::Values{Value(""), Value("Your changes will require to relaunch the app"),
                                              Value("Relaunch"), Value("Cancel")}));
    // Nothing is sent while the alert waits; its queued answer arrives with the next frame and
    // triggers the request.
    EXPECT_TRUE(http->requests.empty());
    frames(1);
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].url, "http://login.test/v2/user");
    // An editor keeps the existing name, unlike a new player, whose update carries a generated
    // one.
    EXPECT_TRUE(request()->get("name").isNil());
    EXPECT_EQ(request()->get("skinTone"), Value("3"));

    // The refusal is reported as an error but does not stop the ending: the app is still reset,
    // the touches return and the package is destroyed.
    ASSERT_TRUE(answerUpdate(false));
    EXPECT_EQ(calls("Analytics", "reportError").at(0).args[0], Value("DefaultAvatarDueToConnectivity"));
    EXPECT_EQ(count("ScriptUtils", "appResetAndLogin"), 1u);
    EXPECT_FALSE(config->getBoolean("isGuideActive"));
    touch = dispatched("ENABLE_FULLSCREEN_TOUCH");
    ASSERT_EQ(touch.size(), 2u);
    // Switching on sends the text "true", while switching off sent the boolean false, so the two
    // checks compare different value types.
    EXPECT_EQ(touch[1].asTable()->get("enabled"), Value("true"));
    EXPECT_TRUE(input->sceneInputEnabled());
    EXPECT_EQ(count("BackStateHandler", "enable"), 1u);
    EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    EXPECT_EQ(calls("SmartAsset", "destroy").at(0).args[0], Value(kKey));
    frames(1);
    EXPECT_FALSE(running());

    // Keeps the reports filed under the edit location, in order; the relaunch dialog adds its view
    // and click after the play button.
    std::vector<std::string> edit;
    for (const auto& r : reports())
        if (r.where == "avatars/edit") edit.push_back(r.action);
    EXPECT_EQ(edit, (std::vector<std::string>{"showGender", "selectGender", "showCharacter", "selectCharacter",
                                              "showPlayButton", "clickPlayButton", "relaunch_dialog_view",
                                              "relaunch_dialog_click"}));
    EXPECT_EQ(reports("relaunch_dialog_click")[0].params->get("loginType"), Value("fb"));
}

// Leaves an edit in two ways and expects the same cleanup as a save, but without an update or an
// app reset.
TEST_F(GuideCodeTest, AnEditCancelledOrLeftByBackEndsWithoutRequestOrReset) {
    struct Case {
        const char* what;
        bool byBack;
        // Changes one expectation: the back handler is enabled again once with a machine open and
        // not at all without one.
        bool machineOpen;
    };
    for (const auto& c :
         {Case{"cancel at the relaunch alert", false, false}, Case{"back from the gender", true, true}}) {
        SCOPED_TRACE(c.what);
        components->unloadAll();
        http->requests.clear();
        host.journal().clear();
        host.settings().lobby.currentMachine = c.machineOpen ? "goldRush" : "";
        ASSERT_TRUE(start(editor()));
        frames(1);
        if (c.byBack) {
            ASSERT_TRUE(backVisible());
            host.call(nullptr, [&] { events->dispatch("backBtn"); });
        } else {
            ASSERT_TRUE(press("maleBtn"));
            frames(6);
            pickSkinTone(2);
            // Index 1 is the alert's second button, "Cancel".
            host.answers().give("alert", 1);
            ASSERT_TRUE(press("playBtn"));
            frames(1);
        }
        EXPECT_TRUE(http->requests.empty());
        EXPECT_EQ(count("ScriptUtils", "appResetAndLogin"), 0u);
        EXPECT_FALSE(config->getBoolean("isGuideActive"));
        // Looks at the last dispatch, since the launch already sent one that switched the touches
        // off.
        EXPECT_EQ(dispatched("ENABLE_FULLSCREEN_TOUCH").back().asTable()->get("enabled"), Value("true"));
        EXPECT_TRUE(input->sceneInputEnabled());
        EXPECT_EQ(count("BackStateHandler", "enable"), c.machineOpen ? 1u : 0u);
        EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
        frames(1);
        EXPECT_FALSE(running());
    }
}

// With the runner flag set, a new player goes on without a server, and an edit ends by an event
// instead of the alert and the asset's destruction.
TEST_F(GuideCodeTest, TheDesktopRunnerImitatesTheServerAndEndsAnEditByEvent) {
    ASSERT_TRUE(start(newPlayer({{"gender", "male"}, {"isRaceAvailable", false}})));
    runWexo();
    greet();
    enterCasino();
    // With gender and skin tone settled by the launch, these frames lead straight to the play
    // button.
    frames(16);
    ASSERT_TRUE(press("playBtn"));
    EXPECT_TRUE(http->requests.empty());
    EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    EXPECT_EQ(dispatched("casinoPortalRemovedEvent").size(), 1u);
    // The first portal event comes with the press and the second follows later: still one after 19
    // frames, two after 21.
    frames(19);
    EXPECT_EQ(dispatched("casinoPortalRemovedEvent").size(), 1u);
    frames(2);
    EXPECT_EQ(dispatched("casinoPortalRemovedEvent").size(), 2u);

    components->unloadAll();
    host.journal().clear();
    ASSERT_TRUE(start(editor({{"gender", "male"}, {"isRaceAvailable", false}})));
    runWexo();
    // One frame for the scene to load and 16 for the avatar up to the play button.
    frames(17);
    ASSERT_TRUE(press("playBtn"));
    EXPECT_EQ(count("Alerts", "showInteractiveAlert"), 0u);
    EXPECT_EQ(dispatched("destroyForWexo").size(), 1u);
    EXPECT_EQ(count("SmartAsset", "destroy"), 0u);
    frames(1);
    // The guide leaves the package alive here; it only announces the end.
    EXPECT_TRUE(running());
}

TEST_F(GuideCodeTest, APlayerWithAnAvatarSkipsTheStepsOnTheFrameAfterTheLadyLeaves) {
    ASSERT_TRUE(start(newPlayer({{"isSkipAvatarCreation", true}})));
    greet();
    send("lobbyEnterCasinoClicked");
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "exitLobby");
    frames(4);
    EXPECT_TRUE(dispatched("startGuideViewEvent").empty());
    // Steps one frame at a time and stops as soon as the event appears, because the checks below
    // look at the state of that very frame. The limit of 3 keeps a missing event from looping
    // forever.
    for (int i = 0; i < 3 && dispatched("startGuideViewEvent").empty(); ++i) host.frame(0.1);
    // Ended by the context's frame update once the lady's end notification was over, not within it.
    EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    ASSERT_EQ(context()->updateables().size(), 1u);
    EXPECT_EQ(context()->updateables()[0].object, code());
    // The update entry is switched off first and removed on the next frame, so this check has to
    // come before frames(1).
    EXPECT_FALSE(context()->updateables()[0].active);
    frames(1);
    EXPECT_TRUE(context()->updateables().empty());
    EXPECT_TRUE(code()->isDestroyed);
    // Skipping leaves no trace of a started guide: no casino report, no start event, no music and
    // no update.
    EXPECT_TRUE(reports("chooseCasino").empty());
    EXPECT_TRUE(dispatched("guideStartedEvent").empty());
    EXPECT_EQ(count("Scene", "playBGMusic"), 0u);
    EXPECT_TRUE(http->requests.empty());
    EXPECT_TRUE(running());
}

TEST_F(GuideCodeTest, AFailedPortalSkipsOrShowsTheAvatarAtOnce) {
    // With an avatar: no scene, the package ends right after the overlay was told to start.
    ASSERT_TRUE(start(newPlayer({{"isSkipAvatarCreation", true}})));
    send("showLoginEvent", Table::record({{"portalLoadingFailed", true}}));
    EXPECT_TRUE(printed("onPortalFailed"));
    EXPECT_EQ(count("GameScene", "createFromFileAsync"), 0u);
    EXPECT_EQ(dispatched("startGuideViewEvent").size(), 1u);
    EXPECT_EQ(calls("SmartAsset", "destroy").at(0).args[0], Value(kKey));
    // Unlike the end of an edit, this one leaves the guide marked active.
    EXPECT_TRUE(config->getBoolean("isGuideActive"));
    frames(1);
    EXPECT_FALSE(running());

    // Without one: the first avatar step at once over the stopped portal, reported as the guide.
    components->unloadAll();
    host.journal().clear();
    ASSERT_TRUE(start(newPlayer()));
    send("showLoginEvent", Table::record({{"portalLoadingFailed", true}}));
    frames(1);
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "genderSelection");
    EXPECT_EQ(dispatched("ENABLE_FULLSCREEN_TOUCH").at(0).asTable()->get("enabled"), Value(false));
    EXPECT_TRUE(dispatched("SMART_LOBBY_SHOW_PORTAL_EVENT").empty());
    // A portal that reports itself late must not send the player back to the greeting; the gender
    // step stays.
    send("SMART_LOBBY_PORTAL_SHOWN_EVENT");
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "genderSelection");
    EXPECT_TRUE(dispatched("guideStartedEvent").empty());
    EXPECT_EQ(reports("showGender").at(0).where, "login/guide");
}

TEST_F(GuideCodeTest, BadAssetsAndLaunchValuesAreReportedAndNeverCrash) {
    // A scene that does not load: traced, nothing shown, the touches not blocked.
    auto params = initParams(newPlayer());
    // Points the launch at a folder without the scene; the changed parameters have to be passed to
    // start() explicitly.
    params->set("assetUrl", assets("guide/withoutScene"));
    ASSERT_TRUE(start(newPlayer(), params));
    greet();
    frames(2);
    EXPECT_TRUE(printed("GuideCode scene loading failed!!"));
    EXPECT_TRUE(input->sceneInputEnabled());
    EXPECT_EQ(count("GameScene", "addToManager"), 0u);

    // A gender the guide knows no skin tones for: the player picks one.
    components->unloadAll();
    host.journal().clear();
    ASSERT_TRUE(start(editor({{"gender", "other"}})));
    frames(1);
    EXPECT_TRUE(host.printedWith("unknown gender other"));
    EXPECT_EQ(stateOf(tplName("LadyTemplate")), "genderSelection");

    // No asset key: the package cannot be ended by the guide, which says so.
    components->unloadAll();
    host.journal().clear();
    ASSERT_TRUE(start(newPlayer({{"isSkipAvatarCreation", true}})));
    // Removes the key after the launch but before the failed portal asks for the package to end,
    // so the ending itself meets the missing key.
    state->global("Stage").as<orvo::StageClass>()->fields->set("assetKey", Value());
    send("showLoginEvent", Table::record({{"portalLoadingFailed", true}}));
    EXPECT_TRUE(host.printedWith("the package has no assetKey"));
    EXPECT_EQ(count("SmartAsset", "destroy"), 0u);

    // A host without the activity logger: the activities are left out, the rest runs.
    components->unloadAll();
    // Nothing puts the module back within this test, so checks that need activities belong above
    // this part.
    host.removeModule<host::UserActivityLogger>();
    host.journal().clear();
    ASSERT_TRUE(start(editor()));
    frames(1);
    EXPECT_TRUE(activities().empty());
    EXPECT_EQ(reports("showGender").size(), 1u);
}

TEST_F(GuideCodeTest, ScenesOfOtherAspectsKeepTheFormFactorsHeightAndCentreTheEntities) {
    // The settings must be in place before start(), as an editor's scene is requested during the
    // launch, before a frame runs.
    host.settings().formFactor = "960_640";
    host.settings().screenWidth = 2048;
    host.settings().screenHeight = 1536;
    ASSERT_TRUE(start(editor()));
    // The height stays 640 and the width follows the screen: 640 * 2048 / 1536 = 853.33, cut to
    // 853.
    EXPECT_EQ(calls("GameScene", "createFromFileAsync").at(0).args[8], Value("853_640"));
    frames(1);
    // Authored at x 40, moved by half of 853 - 960.
    EXPECT_DOUBLE_EQ(entity("LadyTemplate_960_640")->x(), 40 - 53.5);
    EXPECT_DOUBLE_EQ(entity("BackgroundTemplate_960_640")->x(), -53.5);
}
