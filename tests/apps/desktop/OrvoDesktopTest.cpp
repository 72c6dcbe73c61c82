/*
 * Starts the built desktop runner as a child process and judges it from outside, by its exit code,
 * its two output streams and the journal of JSON lines it writes. A test puts the input files it
 * needs into the fixture's temporary folder, calls run with an argument list, and reads the
 * journal back in file order, so both frame numbers and the order of calls can be compared. Across
 * the tests, code 0 is a run that ended well, 1 a run that failed on the way, and 2 options or
 * files refused at the start.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "host/desktop/TempDir.h"

namespace {

// What one finished process left behind. The code is -1 for a process that did not exit normally,
// which matches none of the codes 0, 1 and 2 that the tests expect.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes for the shell, where nothing but a single quote is special.
// That one character closes the quotes, adds an escaped quote and opens them again, so it's
// becomes 'it'\''s'. The tests need this because they pass JSON texts with spaces, braces and
// double quotes as arguments.
std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The runner as a user starts it; nothing it keeps goes to the user's folders.
struct Desktop : ::testing::Test {
    // Standard input is /dev/null unless a test names a file, so a run that reads trigger words
    // meets the end of its input at once instead of waiting for the terminal of whoever runs the
    // tests.
    Outcome run(const std::vector<std::string>& args, const std::string& input = "/dev/null") const {
        std::string command = quoted(ORVO_DESKTOP_BIN) + " --set persistent=false";
        for (const auto& a : args) command += " " + quoted(a);
        // Both files are overwritten by the next run of the same test. Their contents are read
        // into the outcome before it is returned, so earlier outcomes stay valid when a test
        // starts the runner several times.
        auto out = dir.path() / "stdout", err = dir.path() / "stderr";
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " <" + quoted(input);
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::TempDir::read(out),
                testutil::TempDir::read(err)};
    }
    // One parsed object per line, in the order the runner wrote them. A line that is not JSON
    // makes parse throw, which fails the test; a journal that does not hold whole lines is
    // therefore noticed here and not in a later comparison.
    std::vector<nlohmann::json> journal(const std::string& file) const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(testutil::TempDir::read(dir.path() / file));
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // Builds the name without creating anything, so it also serves for files that are meant to be
    // missing.
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    // The guide lady's states in the journal, each once in a row, with the frame when asked.
    std::vector<std::string> ladyStates(const std::string& file, bool withFrame) const {
        // Other entities change state in the same journal, so these names pick out the guide
        // lady's own steps.
        static const std::set<std::string> lady{"lobby", "genderSelection", "raceSelection", "welcome",
                                                "ready", "selectMachine",   "pickASeat",     "spin"};
        std::vector<std::string> states;
        for (const auto& line : journal(file)) {
            if (line["call"] != "setState" || !line["args"][1].is_string()) continue;
            std::string state = line["args"][1];
            // The last entry is compared by its ending because it may carry a frame in front:
            // after "4 welcome", a second welcome in frame 9 is dropped and the first frame stays.
            // This works because none of the eight names ends with another of them.
            if (!lady.count(state) || (!states.empty() && states.back().ends_with(state))) continue;
            states.push_back(withFrame ? std::to_string(line["frame"].get<int>()) + " " + state : state);
        }
        return states;
    }

    // Holds the inputs, the captured streams and the journal. The test framework builds a new
    // fixture object for each test, so files do not carry over from one test to the next.
    testutil::TempDir dir;
};

}  // namespace

// The staging file named in the launch's params is a module that does not exist. The failure
// belongs to the machine, not to the run: the runner still ends with code 0, while the machine
// reports its error once as an event and once to analytics.
TEST_F(Desktop, AMachineWhoseStagingModuleIsMissingReportsItsFailedLoad) {
    dir.write("machine.json", R"({"scriptUrl": "main/libs/mvc/smartAsset", "scriptName": "SmartGame",
        "assetName": "demoMachine", "assetUrl": "/assets/demoMachine",
        "params": {"stagingFile": "demoMachineStaging"}})");
    auto r = run({"--launch", path("machine.json"), "--frames", "3", "--journal", path("journal.jsonl")});
    ASSERT_EQ(r.code, 0) << r.err;

    int errorEvents = 0, reports = 0;
    for (const auto& line : journal("journal.jsonl")) {
        ASSERT_TRUE(line.contains("frame") && line.contains("module") && line.contains("call") &&
                    line.contains("args"));
        const auto& args = line["args"];
        if (line["module"] == "Events" && line["call"] == "dispatch" && args[0] == "SMART_GAME_ERROR") {
            ++errorEvents;
            EXPECT_EQ(args[1], nlohmann::json({{"assetName", "demoMachine"}}));
        }
        if (line["module"] == "Analytics" && line["call"] == "reportAnalytics" && args[2] == "machineCantLoad") {
            ++reports;
            EXPECT_EQ(args[0], "error");
            EXPECT_EQ(args[1], "client");
            EXPECT_EQ(args[3]["assetName"], "demoMachine");
            std::string message = args[3]["errorMessage"];
            // A prefix is enough here, since the text after the colon goes on with details that
            // this test does not fix. The message itself starts with a double quote, which is why
            // the expected text has an escaped one in front of "module".
            EXPECT_EQ(message.rfind("\"module 'demoMachineStaging' not found:", 0), 0u) << message;
            EXPECT_EQ(line["frame"], 1);
        }
    }
    EXPECT_EQ(errorEvents, 1);
    EXPECT_EQ(reports, 1);
    // The half-started machine is still torn down, even though its load failed.
    EXPECT_NE(r.out.find("destroying class SmartGame"), std::string::npos) << r.out;
}

// At the default step of a sixtieth of a second, 61 frames come to just over one second, so the
// line for second 1 is printed before the run ends.
TEST_F(Desktop, TheDemoPackageRunsThroughTheDesktopRoad) {
    auto r = run({"--demo", "--frames", "61"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line :
         {"DemoContext.init\n", "DemoGreetCmd\thello from the demo package\tdemoStarted\t",
          "DemoContext.update\tsecond\t1\n", "DemoContext.destroy\n---------------------------------\n\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The scenario's verdict becomes the exit code. Three runs cover it: one with 3000 frames of room,
// which passes with 0, one cut off after 3 frames, and one that names a module that cannot be
// found, both of which give 1.
TEST_F(Desktop, TheSampleScenarioRunsBesideTheLobbyOnTheScenarioThreadAndEndsTheRun) {
    auto r = run({"--scenario", "DemoScenario", "--frames", "3000"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each text is looked up on its own, so the test fixes that these lines appear but not their
    // order, which suits a scenario that runs on a thread beside the lobby.
    for (const char* line : {"LOG INFO integrationTestsUtils.lua:", "v2/cheat/cheat?id=1001&amount=500",
                             "UserActivityLogger: CHEAT_ACTIVATED", "LOG INFO DemoScenario.lua:",
                             "DemoScenario teardown", "orvo-desktop: scenario DemoScenario passed"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Frames that run out end the scenario's wait: it fails, the runner ends as usual and its exit code says so.
    auto cut = run({"--scenario", "DemoScenario", "--frames", "3"});
    ASSERT_EQ(cut.code, 1) << cut.err;
    EXPECT_NE(cut.out.find("[ERROR] orvo-desktop: scenario DemoScenario failed: "), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("the scenario was stopped"), std::string::npos) << cut.out;
    // An unknown scenario gives code 1, not the 2 of a refused option: its name is accepted on the
    // command line, and the failure comes when the module is loaded.
    auto missing = run({"--scenario", "NoSuchScenario", "--frames", "5"});
    ASSERT_EQ(missing.code, 1) << missing.err;
    EXPECT_NE(
        missing.out.find("[ERROR] orvo-desktop: scenario NoSuchScenario failed: module 'NoSuchScenario' not found"),
        std::string::npos)
        << missing.out;
}

// The screen size is set because one printed line depends on it. A height of 640 in the shape of
// an 812 by 375 screen gives a width of 640 * 812 / 375 = 1385.8, which appears as 1385 in
// "1385_640".
TEST_F(Desktop, TheDemoPackageShowsTheUiLibraryOnItsEvent) {
    dir.write("events.json", R"([{"frame": 2, "eventId": "DEMO_UI_UTILS_EVENT", "payload": {"name": "Ann"}}])");
    auto r = run({"--demo", "--events", path("events.json"), "--frames", "3", "--set", "screenWidth=812", "--set",
                  "screenHeight=375"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line :
         {"DemoUiUtilsCmd combineTextWithExtraParam\tYou won 50 coins\n",
          "DemoUiUtilsCmd setTextWithPlaceHolder\tWelcome back, Ann!\n",
          "DemoUiUtilsCmd getFixedTargetResolutionHorizontal\t1385_640\t", "UxUtils.handleBGSounds, to play: true\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// Each close (by an action, by reopening, by a close button) releases the scene: a later press finds none.
TEST_F(Desktop, TheDemoEventDialogActsOnPressRowsAndReleasesItsSceneOnClose) {
    // The rows take the dialog through three lives. Frame 2 opens it and frame 3 closes it by its
    // action, so the press in frame 4 finds no scene. Frame 5 opens it again, frame 6 replaces it
    // with a new one, and frame 7 closes that by its button, so frame 8 finds nothing either.
    // Frame 9 asks for a scene file that does not exist.
    dir.write("events.json", R"([
      {"frame": 2, "eventId": "DEMO_EVENT_DIALOG_EVENT", "payload": {"eventName": "springFest"}},
      {"frame": 3, "press": "openEvent", "scene": "eventDialog"},
      {"frame": 4, "press": "ok", "scene": "eventDialog"},
      {"frame": 5, "eventId": "DEMO_EVENT_DIALOG_EVENT"},
      {"frame": 6, "eventId": "DEMO_EVENT_DIALOG_EVENT"},
      {"frame": 7, "press": "xBtn", "scene": "eventDialog"},
      {"frame": 8, "press": "xBtn", "scene": "eventDialog"},
      {"frame": 9, "eventId": "DEMO_EVENT_DIALOG_EVENT", "payload": {"scene": "no/such/scene.json"}}
    ])");
    auto r = run({"--demo", "--events", path("events.json"), "--frames", "10", "--journal", path("journal.jsonl"),
                  "--log-frames"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::vector<int>> frames;
    for (const auto& line : journal("journal.jsonl")) {
        // Calls are grouped as MODULE.CALL, and dispatched events also by their id, so that one
        // event can be looked up without the others. A call that did not occur reads as an empty
        // list in the comparisons below.
        std::string call = line["module"].get<std::string>() + "." + line["call"].get<std::string>();
        if (call == "Events.dispatch") call += " " + line["args"][0].get<std::string>();
        frames[call].push_back(line["frame"]);
    }
    // The event's id is completed with the eventName from the payload of frame 2.
    EXPECT_EQ(frames["Events.dispatch OPEN_THE_EVENT_springFest"], (std::vector<int>{3}));
    EXPECT_EQ(frames["GameScene.addToManager"], (std::vector<int>{2, 5, 6}));
    // Frame 6 is in both lists: reopening removes the old dialog and adds the new one in the same
    // frame. With three adds, three removals and three releases, nothing is left over, and the
    // failed opening in frame 9 adds no scene.
    EXPECT_EQ(frames["GameScene.removeFromManager"], (std::vector<int>{3, 6, 7}));
    EXPECT_EQ(frames["Scene.release"], (std::vector<int>{3, 6, 7}));
    // With --log-frames a printed line starts with its frame, so each text also fixes when it was
    // printed.
    for (const char* line :
         {"[frame 3] SharedPopupUtils:onOpenEventButtonClicked\n",
          "[frame 3] DemoEventDialogCmd closed\tby its action\n",
          "[frame 4] [WARN] orvo-desktop: no scene eventDialog to press ok in\n",
          "[frame 7] SharedPopupUtils:onCloseButtonClicked\n", "[frame 7] DemoEventDialogCmd closed\ttrue\n",
          "[frame 8] [WARN] orvo-desktop: no scene eventDialog to press xBtn in\n",
          "[frame 9] [WARN] DemoEventDialogCmd: no event dialog, its scene did not load\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The guide overlay over the desktop venue, with the venue's games menu, from the files in apps/desktop/guide.
TEST_F(Desktop, TheDemoGuideOverlayWalksTheTourToTheFirstSpinAndEnds) {
    // The guide's files are read where they are shipped, reached from the test data folder, so
    // this test also covers those files and not a copy of them.
    const std::string guide = std::string(ORVO_TEST_DATA) + "/../../apps/desktop/guide/";
    auto r = run({"--demo", "--launch", guide + "gamesMenu.json", "--events", guide + "events.json", "--dt", "0.1",
                  "--frames", "40", "--set", "frame.sceneId=GameFrame", "--set", "persistent=false", "--journal",
                  path("journal.jsonl"), "--log-frames"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The run is not paced by the wall clock and each frame counts as 0.1 seconds, so exact frames
    // can be expected. A change to the step or to the timing in the shipped files moves these
    // numbers.
    EXPECT_EQ(ladyStates("journal.jsonl", true),
              (std::vector<std::string>{"4 welcome", "13 ready", "25 selectMachine", "30 pickASeat", "32 spin"}));
    for (const char* line :
         {"[frame 33] MediaBuyers: sendTrackEvent finishGuide\n", "[frame 33] UserActivityLogger: completeGuide\n",
          "[frame 33] DemoContext: the guide overlay ended\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The guide package for a new player on the device road, beside the venue's games menu: the avatar half, the user
// update to the embedded back-end, then the tour in the venue that holds the launch's machine, to the package's end.
TEST_F(Desktop, TheGuidePackageRunsFromTheGreetingThroughTheTourToItsEnd) {
    const std::string guide = std::string(ORVO_TEST_DATA) + "/../../apps/desktop/guide/";
    // The shipped file names its folder from the repository's root.
    auto launch = nlohmann::json::parse(testutil::TempDir::read(guide + "newPlayer.json"));
    // Puts the way to the repository's root in front of the shipped folder name, so that the
    // folder is found from wherever the test is started. The changed launch goes into the
    // temporary folder and the shipped file stays as it is.
    launch["assetUrl"] = std::string(ORVO_TEST_DATA) + "/../../" + launch["assetUrl"].get<std::string>();
    dir.write("newPlayer.json", launch.dump());
    auto r =
        run({"--launch", path("newPlayer.json"), "--launch", guide + "gamesMenu.json", "--events",
             guide + "newPlayerEvents.json", "--dt", "0.1", "--frames", "240", "--journal", path("journal.jsonl")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The order of the states is compared without frames, because this road waits for answers of
    // the embedded back-end and those do not arrive in a fixed frame.
    EXPECT_EQ(ladyStates("journal.jsonl", false),
              (std::vector<std::string>{"lobby", "genderSelection", "raceSelection", "welcome", "ready",
                                        "selectMachine", "pickASeat", "spin"}));
    for (const char* line :
         {"PortalManager: travelling to Riviera, machine goldRush\n", "GuideCode:destroy\n",
          "UserActivityLogger: viewWelcome\n", "MediaBuyers: sendMediaFirstSpin\n",
          "UserActivityLogger: completeGuide\n", "Calling stage destroy for Guide\n", "GuideContext:destroy\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The launch's machine must be found in a venue. This text would say that the lookup came up
    // empty, even if the lines above were printed.
    EXPECT_EQ(r.out.find("no venue holds"), std::string::npos) << r.out;
}

// The boot file names its model and control files as modules without a folder or an ending, so
// they can be found only if --path puts the package folder on the search path. The event in frame
// 2 then has to reach the command which that control file declares.
TEST_F(Desktop, ABootstrapTableFindsItsDataOnThePathAndHearsTheEventsFile) {
    std::filesystem::create_directories(dir.path() / "pkg");
    dir.write("pkg/controlConfig.lua",
              R"(entry{ { name = "greet", class = "DemoGreetCmd", params = { text = "from the path" } } })");
    dir.write("pkg/modelConfig.lua", "entry{ greeting = 'hi' }");
    dir.write("boot.json",
              R"({"contextClass": "DemoContext", "modelFile": "modelConfig", "controlFile": "controlConfig"})");
    dir.write("events.json", R"([{"frame": 2, "eventId": "DEMO_HELLO_EVENT", "payload": {"who": "test"}}])");
    auto r = run(
        {"--bootstrap", path("boot.json"), "--path", path("pkg"), "--events", path("events.json"), "--frames", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    // One line shows both files at work: "from the path" comes from the control file's params and
    // "hi" from the model's greeting.
    EXPECT_NE(r.out.find("DemoGreetCmd\tfrom the path\tdemoStarted\thi\n"), std::string::npos) << r.out;
    // The same command runs again for the event of frame 2. Its payload is a table, which is
    // printed as "(a record)" and not by its contents.
    EXPECT_NE(r.out.find("DemoGreetCmd\tfrom the path\tDEMO_HELLO_EVENT\t(a record)\n"), std::string::npos) << r.out;
}

// Each case pairs arguments with a text that must appear on the error stream. The files written
// first are the bad inputs that the cases below refer to, while names such as missing.json are
// left out on purpose.
TEST_F(Desktop, BadOptionsAndFilesStopTheRunWithCodeTwo) {
    dir.write("list.json", "[1, 2]");
    dir.write("broken.json", "{");
    dir.write("badEvents.json", R"([{"frame": 1}])");
    dir.write("badBack.json", R"([{"frame": 1, "back": false}])");
    dir.write("badAnswer.json", R"([{"frame": 1, "answer": "sms", "value": 1}])");
    dir.write("badPress.json", R"([{"frame": 1, "press": "ok", "parent": 5}])");
    std::filesystem::create_directories(dir.path() / "folder");
    // One value for each way to miss the range: two numbers beyond it, the second being 2^63, one
    // above the largest signed 64-bit integer; a negative number; zero; a fraction; a number
    // written as text; and null.
    const std::string frames[] = {"1e300", "9223372036854775808", "-1", "0", "1.5", "\"2\"", "null"};
    // The first row is good and the second carries the bad frame, so the message has to say "event
    // 2": rows are counted from 1, and a good row before the bad one does not save the file.
    for (size_t i = 0; i < std::size(frames); ++i)
        dir.write("frame" + std::to_string(i) + ".json",
                  R"([{"frame": 1, "eventId": "A"}, {"frame": )" + frames[i] + R"(, "eventId": "B"}])");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Some cases show which complaint must appear when several could. --params with a broken file
    // but no --popup must be told about the missing --popup, and a repeated option about the
    // repetition, although the files it names do not exist. The journal case repeats the very same
    // path: giving an option twice is refused even when both values agree.
    std::vector<Case> cases = {
        {{"--no-such-option"}, "unknown option --no-such-option"},
        {{"--frames", "many"}, "--frames needs a whole number of frames, not many"},
        {{"--dt", "0"}, "--dt needs a positive number of seconds, not 0"},
        {{"--launch"}, "--launch needs a value"},
        {{"--log-frames=yes"}, "--log-frames takes no value"},
        {{"--launch", path("missing.json")}, "cannot read " + path("missing.json")},
        {{"--launch", path("list.json")}, path("list.json") + " holds no JSON object"},
        {{"--bootstrap", path("broken.json")}, path("broken.json") + " is not JSON"},
        {{"--events", path("badEvents.json")},
         "event 1 needs an \"eventId\", \"gamingNetwork\", \"trigger\", \"press\", \"answer\", \"destroy\" or \"call\" "
         "text"},
        {{"--events", path("badBack.json")}, "event 1: \"back\" must be true"},
        {{"--events", path("badAnswer.json")}, "event 1: \"answer\" must be \"alert\", \"share\" or \"permission\""},
        {{"--events", path("badPress.json")}, "event 1: \"parent\" must be a text"},
        {{"--params", path("broken.json")}, "--params and --scene go with --popup"},
        {{"--popup", "GenericPopup", "--params", path("list.json")}, path("list.json") + " holds no JSON object"},
        {{"--popup", "GenericPopup", "--scene", path("missing.json")}, "cannot read " + path("missing.json")},
        {{"--popup", "GenericPopup", "--assets", path("folder")}, "--assets is for the lobby's main job"},
        {{"--events", path("folder")}, "cannot read " + path("folder") + ": it is a folder"},
        {{"--answers", path("missing")}, "cannot read " + path("missing") + ": it is no folder"},
        {{"--assets", path("list.json")}, "cannot read " + path("list.json") + ": it is no folder"},
        {{"--demo", "--assets", path("folder")}, "--assets is for the lobby's main job"},
        // An option that takes one value, given twice in either form.
        {{"--frames", "2", "--frames=3"}, "--frames may be given once"},
        {{"--dt=0.1", "--dt", "0.1"}, "--dt may be given once"},
        {{"--events", path("a"), "--events", path("b")}, "--events may be given once"},
        {{"--journal", path("a"), "--journal", path("a")}, "--journal may be given once"},
        {{"--bootstrap", path("a"), "--bootstrap", path("b")}, "--bootstrap may be given once"},
        {{"--answers", path("a"), "--answers", path("b")}, "--answers may be given once"},
        {{"--assets", path("a"), "--assets", path("b")}, "--assets may be given once"},
    };
    // Row frames that are not a whole frame number a double holds exactly: refused, not cast.
    for (size_t i = 0; i < std::size(frames); ++i)
        cases.push_back({{"--events", path("frame" + std::to_string(i) + ".json")},
                         "event 2 needs a whole \"frame\" number from 1 to 2^53"});
    for (const auto& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // An empty output stream means that the refusal came before any package could start and
        // print.
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST_F(Desktop, EventsRowsRunInFrameOrderAndInFileOrderWithinAFrame) {
    // The rows are out of frame order on purpose, and B and C share frame 3. The last row's frame
    // is 2^53, the highest number accepted, so the file must be taken although a run of 4 frames
    // does not get that far.
    dir.write("events.json", R"([{"frame": 3, "eventId": "B"}, {"frame": 2, "eventId": "A"},
        {"frame": 3, "eventId": "C"}, {"frame": 9007199254740992, "eventId": "NEVER"}])");
    auto r = run({"--demo", "--frames", "4", "--events", path("events.json"), "--journal", path("journal.jsonl")});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::pair<std::string, int>> dispatched;
    for (const auto& line : journal("journal.jsonl"))
        if (line["module"] == "Events" && line["call"] == "dispatch" && line["args"][0].is_string())
            dispatched.emplace_back(line["args"][0], line["frame"]);
    // Keeps the ids of one letter, which are the ones from the file, so that events dispatched by
    // the package or the runner do not disturb the comparison.
    std::erase_if(dispatched, [](const auto& d) { return d.first.size() != 1; });
    // A comes first although it stands second in the file, as its frame is lower; B and C keep
    // their order in the file.
    EXPECT_EQ(dispatched, (std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 3}, {"C", 3}}));
}

// On Linux, /dev/full can be opened but refuses what is written to it for lack of space, so the
// journal fails while it is being written and not when it is opened.
TEST_F(Desktop, AJournalThatCannotBeWrittenIsSaidOnceAndFailsTheRunAtItsEnd) {
    auto r = run({"--demo", "--frames", "61", "--journal", "/dev/full"});
    EXPECT_EQ(r.code, 1);
    // The whole error stream is compared, not searched: a second message from a later line of the
    // journal would fail this check. The destroy line below shows that the run went on to its
    // normal end before the code became 1.
    EXPECT_EQ(r.err, "orvo-desktop: cannot write /dev/full\n");
    EXPECT_NE(r.out.find("DemoContext.destroy\n"), std::string::npos) << r.out;
}

TEST_F(Desktop, WithRealtimeTheTriggersAreReadFromStandardInput) {
    // Runs the lobby with the given text as standard input and hands back its output. Twenty
    // frames of 5 milliseconds keep a paced run to about a tenth of a second.
    auto paced = [&](const std::string& input) {
        auto r = run({"--realtime", "--dt", "0.005", "--frames", "20"}, dir.write("input.txt", input).string());
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    // A kill in the same frame would drop the coupon's event with the context: one run each.
    std::string coupon = paced("coupon\n\n  bogus \n");
    // The input holds a good word, a blank line and a word with spaces around it. The first acts,
    // the blank is passed over without a message, and the last is reported as "bogus", without its
    // spaces.
    EXPECT_NE(coupon.find("ScriptUtils: appResetAndLogin asked for"), std::string::npos) << coupon;
    EXPECT_NE(coupon.find("[WARN] orvo-desktop: standard input names no trigger \"bogus\"; the triggers are kill "
                          "and coupon\n"),
              std::string::npos)
        << coupon;
    EXPECT_EQ(coupon.find("no trigger \"\""), std::string::npos) << "a blank line is no word";
    // The kill ends the lobby's listener before the run's end would.
    std::string kill = paced("kill");
    // Compares positions in the output. If the listener's line were missing, find would give npos,
    // the largest value, and the check would fail as it should.
    EXPECT_LT(kill.find("GameServerListener:destroy\n"), kill.find("Stage.stop\n")) << kill;

    // Unpaced runs leave standard input alone.
    auto unpaced = run({"--frames", "20"}, dir.write("input.txt", "coupon\nbogus\nkill\n").string());
    ASSERT_EQ(unpaced.code, 0) << unpaced.err;
    for (const char* line : {"bogus", "appResetAndLogin"})
        EXPECT_EQ(unpaced.out.find(line), std::string::npos) << line << "\n" << unpaced.out;
    // The reverse of the order after a kill: with the words unread, the listener lives until the
    // stage has stopped.
    EXPECT_GT(unpaced.out.find("GameServerListener:destroy\n"), unpaced.out.find("Stage.stop\n")) << unpaced.out;
}

TEST_F(Desktop, AnAnswersFolderHidesTheBuiltInFileAndLogFramesPrefixesEveryLine) {
    std::filesystem::create_directories(dir.path() / "answers");
    // An empty list under the name of the built-in file takes that file's place, so requests of
    // the lobby that would otherwise be answered now find nothing. The warning below proves that
    // the two are not merged.
    dir.write("answers/lobby.json", "[]");
    auto r = run({"--answers", path("answers"), "--log-frames", "--frames", "30"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The text starts at the closing bracket of the frame prefix, as the frame in which the
    // request goes out is left open.
    EXPECT_NE(r.err.find("] [WARN] backend: no canned answer for "), std::string::npos) << r.err;
    for (const auto& out : {r.out, r.err}) {
        std::istringstream lines(out);
        // Both streams are taken line by line, so the later lines of a print that spans several
        // must carry the prefix too. Calling rfind with position 0 checks just the start of the
        // line.
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("[frame ", 0), 0u) << line;
    }
    // Start-up is logged as frame 0, before the first frame has run, and the teardown keeps the
    // number of the last frame, here 30.
    EXPECT_NE(r.out.find("[frame 0] OrvoContext.init\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[frame 30] Stage.stop\n"), std::string::npos) << r.out;
}

TEST_F(Desktop, TheAssetsFolderGivesTheLobbyItsViewConfiguration) {
    std::filesystem::create_directories(dir.path() / "assets");
    // Holds a single view entry, which is the 1 in the "init views" line below.
    dir.write("assets/viewConfig.lua", R"(entry{ { name = "probe", class = "View" } })");
    auto r = run({"--assets", path("assets"), "--frames", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The folder is handed over without a slash at its end and reaches the lobby with one.
    EXPECT_NE(r.out.find("assetsPath:string:" + path("assets") + "/\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Factory:init views\t1\n"), std::string::npos) << r.out;
}

// The test build's runner runs under the sanitizers: a leak or a fault at its end fails the run.
TEST_F(Desktop, TheMainJobKillsAndAFailedMachineLoadEndWithNothingLeftBehind) {
    // The lobby's two requests answered half a second late: a lobby killed in frame 4 is gone by then.
    std::filesystem::create_directories(dir.path() / "slow");
    // Half a second is about 30 frames at the default step. In the paced case below, the kill
    // comes in frame 4, the answers come long after it, and the 60 frames leave about another half
    // second for them to arrive before the run ends.
    dir.write("slow/lobby.json", R"([{"path": "/closet/acs", "delay": 0.5, "body": {"success": true}},
        {"path": "/api/social/configurations", "delay": 0.5, "body": {"success": true}}])");

    dir.write("kill.json", R"([{"frame": 4, "trigger": "kill"}])");
    dir.write("machine.json", R"({"scriptUrl": "main/libs/mvc/smartAsset", "scriptName": "SmartGame",
        "assetName": "demoMachine", "assetUrl": "/assets/demoMachine", "params": {"stagingFile": "nowhere"}})");
    // The printed texts must appear and the absent ones must not. The latter defaults to an empty
    // list, so the cases without such texts can leave it out.
    struct Case {
        const char* title;
        std::vector<std::string> args;
        std::vector<std::string> printed;
        std::vector<std::string> absent{};
    };
    // Only the case with slow answers is paced with --realtime, because its delay has to pass on
    // the clock between the kill and the end of the run.
    const Case cases[] = {
        {"the main job", {}, {"OrvoContext.init\n", "Stage.stop\n"}},
        {"a kill in frame 4", {"--events", path("kill.json"), "--frames", "10"}, {"GameServerListener:destroy\n"}},
        {"a kill with slow answers",
         {"--answers", path("slow"), "--events", path("kill.json"), "--frames", "60", "--realtime"},
         {"GameServerListener:destroy\n",
          "HttpRequestCmd:onResponse\ncommand HttpRequestCmd was killed while async http request.\nLiveCmd:error\n"},
         {"OrvoContext:removeFromLiveCmds"}},
        {"a machine without its staging module",
         {"--launch", path("machine.json"), "--frames", "3"},
         {"destroying class SmartGame"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto r = run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        // The sanitizers write their findings to the error stream under names such as
        // AddressSanitizer or LeakSanitizer, so this one word covers them.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        for (const auto& line : c.printed) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        // A killed request answered after its lobby went says no more than that.
        auto absent = c.absent;
        // Two phrases are forbidden in all the cases, whatever a case lists itself.
        absent.insert(absent.end(), {"keeps no live commands", "bad context"});
        for (const auto& line : absent) EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST_F(Desktop, APopupOpensFromItsParamsAndAPressRowClosesIt) {
    // The prefix "RUN_" is put in front of the event that reports the clicked button, and the 7
    // given to the second button comes back in that event. The checks below look for both.
    dir.write("params.json", R"({"text": "Sure?", "popupClosedEventPrefix": "RUN_",
        "buttonsParams": [{"text": "Yes"}, {"text": "No", "buttonId": 7}]})");
    // The back key in frame 2 must leave the popup open, which is why the close is expected in
    // frame 3. The answer row in frame 4 comes after the popup has gone and only sets what the
    // next alert will get.
    dir.write("events.json", R"([{"frame": 2, "back": true}, {"frame": 3, "press": "btn2_2", "parent": "btsASE"},
        {"frame": 4, "answer": "alert", "value": 1}])");
    auto r = run({"--popup", "GenericPopup", "--params", path("params.json"), "--events", path("events.json"),
                  "--journal", path("journal.jsonl"), "--frames", "5"});
    ASSERT_EQ(r.code, 0) << r.err;
    int closeFrame = 0, resultFrame = 0;
    std::vector<std::string> popupEvents;
    for (const auto& line : journal("journal.jsonl")) {
        if (line["module"] == "Popup" && line["call"] == "closePopup") closeFrame = line["frame"];
        if (line["module"] != "Events" || line["call"] != "dispatch") continue;
        std::string id = line["args"][0];
        if (id == "RUN_GENERIC_POPUP_BUTTON_CLICKED") {
            resultFrame = line["frame"];
            EXPECT_EQ(line["args"][1]["buttonId"], 7);
        }
        // Keeps the ids that contain POPUP, with or without a prefix, in the order they were
        // dispatched.
        if (id.find("POPUP") != std::string::npos) popupEvents.push_back(id);
    }
    EXPECT_EQ(resultFrame, 3);
    EXPECT_EQ(closeFrame, 3);
    // The full list is compared, so an extra popup event from the back key would show here. The
    // button's result goes out before the popup is reported closed, and the last-popup event
    // follows since no other popup is open.
    EXPECT_EQ(popupEvents,
              (std::vector<std::string>{"POPUP_LOADED", "POPUP_DISPLAYED", "RUN_GENERIC_POPUP_BUTTON_CLICKED",
                                        "POPUP_CLOSED", "LAST_POPUP_CLOSED"}));
    EXPECT_NE(r.out.find("orvo-desktop: the next alert is answered 1"), std::string::npos) << r.out;

    // An unknown popup is said, and the run goes on.
    auto unknown = run({"--popup", "NoSuchPopup", "--frames", "1"});
    // An unknown name is not treated as a bad option: the run ends with 0 and not with 2.
    EXPECT_EQ(unknown.code, 0);
    EXPECT_NE(unknown.out.find("Popup: no popup named NoSuchPopup; nothing is shown"), std::string::npos);
}

// Six popups go through the same steps: open from their params, press one button in frame 2, then
// compare what was collected and when the popup closed. A case without a collect call stands for a
// popup whose button does nothing but close it.
TEST_F(Desktop, EachCollectPopupOpensAndAPressOnItsCollectButtonCollectsAndCloses) {
    struct Case {
        const char* popup;
        const char* params;
        const char* button;
        const char* collect;  // the GrantCollector call, none for a popup that only closes
        // The text expected as the first argument of the collect call. Which param it comes from
        // differs by popup: a cheque id for most, the grantType for ChequeCollector, and for
        // CDSRewardCoupon the token and not its id or couponId.
        const char* id;
    };
    const Case cases[] = {
        {"BonusCollectPopup", R"({"amount": 1000, "chequeId": 41})", "collectBtn", "acceptCheque", "41"},
        {"BonusRaceSummary", R"({"chequeId": "r-2", "totalWin": "250", "racerId": 2})", "collect", "acceptCheque",
         "r-2"},
        {"ChequeCollector", R"({"grantType": "daily", "amount": 300})", "ok", "acceptGrant", "daily"},
        {"CDSRewardCoupon", R"({"id": "c-7", "token": "tok-1", "couponId": "cp-1", "amount": 500})", "collectBtn",
         "acceptCoupon", "tok-1"},
        {"RavloCouponSuccessPopup", R"({"rewardChequeId": "rv-1", "rewardAmount": 2500})", "collectBtn", "acceptCheque",
         "rv-1"},
        {"RavloCouponFailurePopup", "{}", "okBtn", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.popup);
        dir.write("params.json", c.params);
        dir.write("events.json", std::string(R"([{"frame": 2, "press": ")") + c.button + R"("}])");
        auto r = run({"--popup", c.popup, "--params", path("params.json"), "--events", path("events.json"), "--journal",
                      path("journal.jsonl"), "--frames", "3"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        int collected = 0, closed = 0, loaded = 0;
        for (const auto& line : journal("journal.jsonl")) {
            if (line["module"] == "Events" && line["call"] == "dispatch" && line["args"][0] == "POPUP_LOADED") ++loaded;
            if (line["module"] == "Popup" && line["call"] == "closePopup") closed = line["frame"];
            // The null check has to come first, because the call's name would otherwise be
            // compared with a null pointer for the popup that collects nothing.
            if (c.collect && line["module"] == "GrantCollector" && line["call"] == c.collect) {
                collected = line["frame"];
                // Compared as text: the number 41 in the params of BonusCollectPopup must arrive
                // as "41".
                EXPECT_EQ(line["args"][0], c.id);
                EXPECT_TRUE(line["args"][1].contains("startingPoint")) << line;
            }
        }
        EXPECT_EQ(loaded, 1);
        // The variable holds the frame of the call, not a count, so 2 means that the press
        // collected in its own frame and 0 that nothing was collected.
        EXPECT_EQ(collected, c.collect ? 2 : 0);
        EXPECT_EQ(closed, 2);
    }
}

TEST_F(Desktop, TheLobbysLevelUpOpensTheLevelUpPopupWhichClosesAfterTenSecondsAndCollects) {
    // The chequeId in the payload is the value that must come out at the other end, in the call
    // that accepts the cheque.
    dir.write("events.json", R"([{"frame": 5, "eventId": "LevelProgressUpdateEvent", "payload": {"levelUp": true,
        "level": 6, "bonusCoins": 1000, "nextLevelMaxBet": 60, "balance": 5000, "balanceVersion": -1,
        "chequeId": "2222"}}])");
    // Two settings prepare the lobby: the bonus is to come as a cheque, and the popups for a new
    // level are not to be turned off. At half a second a frame, 40 frames last 20 seconds, which
    // leaves room for the ten seconds after the event in frame 5.
    auto r = run({"--events", path("events.json"), "--journal", path("journal.jsonl"), "--frames", "40", "--dt", "0.5",
                  "--set", "config.levelupBonusInCheque=true", "--set", "config.disableLevelupPopups=false"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    long loaded = 0, collected = 0, closed = 0;
    // A count of its own is needed, as the collected variable keeps just the last frame and would
    // hide a second call.
    int cheques = 0;
    for (const auto& line : journal("journal.jsonl")) {
        const auto& args = line["args"];
        if (line["module"] == "Events" && line["call"] == "dispatch" && args[0] == "POPUP_LOADED")
            loaded = line["frame"];
        if (line["module"] == "Popup" && line["call"] == "closePopup") closed = line["frame"];
        if (line["module"] == "GrantCollector" && line["call"] == "acceptCheque") {
            ++cheques;
            collected = line["frame"];
            EXPECT_EQ(args[0], "2222");
        }
    }
    // The frame in which the popup loads is not fixed, but the sum below starts from it, so the
    // test stops here if it did not load. If it loaded in frame 5, for example, collecting would
    // be expected in frame 24.
    ASSERT_GT(loaded, 0) << r.out;
    EXPECT_EQ(cheques, 1);
    EXPECT_EQ(collected, loaded + 19);  // twenty updates of half a second, the first in the frame it opened
    EXPECT_EQ(closed, collected);
}

// The terms popup confirms against the embedded back-end's canned answer: the back key changes nothing, the
// press sends the request, and the answer clears the flag and then closes the popup.
TEST_F(Desktop, TheTermsPopupConfirmsAgainstTheEmbeddedBackend) {
    // The back key is tried a frame before the press. If it closed the popup, the close would
    // stand first in the recorded order and no request would follow.
    dir.write("events.json", R"([{"frame": 2, "back": true}, {"frame": 3, "press": "ok"}])");
    auto r = run({"--popup", "TosReAcceptPopup", "--set", "config.tosReaccept=true", "--events", path("events.json"),
                  "--journal", path("journal.jsonl"), "--frames", "30"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    int requestFrame = 0, clearFrame = 0, closeFrame = 0;
    std::vector<std::string> order;
    for (const auto& line : journal("journal.jsonl")) {
        std::string call = std::string(line["module"]) + "." + std::string(line["call"]);
        if (call == "Http.sendRequestNew") {
            requestFrame = line["frame"];
            std::string url = line["args"][0];
            EXPECT_TRUE(url.ends_with("/v2/mobile/tosConfirm")) << url;
            // The start of the address is compared without the port number that follows it, so the
            // test does not depend on the port the embedded back-end listens on.
            EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
        }
        if (call == "AppConfig.setProperty" && line["args"][0] == "tosReaccept") {
            clearFrame = line["frame"];
            EXPECT_EQ(line["args"][1], false);
        }
        if (call == "Popup.closePopup") closeFrame = line["frame"];
        // Records the two calls whose order matters. Comparing the whole list later also rules out
        // that either of them happens twice.
        if (call == "AppConfig.setProperty" || call == "Popup.closePopup") order.push_back(call);
    }
    EXPECT_EQ(requestFrame, 3);
    // The answer comes over a real connection, so the test asks for a frame after the press and
    // not for a particular one. The popup must then close in the very frame in which the flag is
    // cleared.
    EXPECT_GT(clearFrame, 3);
    EXPECT_EQ(closeFrame, clearFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"AppConfig.setProperty", "Popup.closePopup"}));
}

// Opens the popup from the params file kept with the test data and follows one press up to the
// point where a purchase would start. The desktop logs the request and goes no further.
TEST_F(Desktop, ASalesPopupOpensFromItsParamsAndABuyPressEndsInDoBuy) {
    dir.write("events.json", R"([{"frame": 2, "press": "buyBtn2"}])");
    auto r = run({"--popup", "CDSPopup", "--params", std::string(ORVO_TEST_DATA) + "/popups/CDSPopup/params.json",
                  "--set", "config.velmarEnabled=true", "--events", path("events.json"), "--journal",
                  path("journal.jsonl"), "--frames", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    int buyFrame = 0;
    for (const auto& line : journal("journal.jsonl")) {
        if (line["module"] != "Popup" || line["call"] != "doBuy") continue;
        buyFrame = line["frame"];
        // The press on buyBtn2 arrives as offer 1: the number in the button's name is one higher
        // than the offer's index.
        EXPECT_EQ(line["args"][1], 1);
    }
    EXPECT_EQ(buyFrame, 2);
    EXPECT_NE(r.out.find("Popup: CDSPopup buys offer 1 of its content; the desktop starts no purchase"),
              std::string::npos)
        << r.out;
}

// The purchase popup from its example params: the widgets of the tier before the purchase, and the back key,
// pressed twice, closes it once.
TEST_F(Desktop, ThePurchasePopupShowsThePreviousTiersWidgetsAndTheBackKeyReportsThePurchaseOnce) {
    // The second press comes a frame after the popup has closed. It must not report the purchase
    // or the close again, which is why both are counted below and the close frame is expected to
    // stay 2.
    dir.write("events.json", R"([{"frame": 2, "back": true}, {"frame": 3, "back": true}])");
    auto r =
        run({"--popup", "PurchaseSuccess", "--params",
             std::string(ORVO_TEST_DATA) + "/popups/PurchaseSuccess/params.json", "--set", "config.velmarEnabled=true",
             "--set", R"(velmar.previousStatus={"success": true, "status": {"tier": 3}})", "--events",
             path("events.json"), "--journal", path("journal.jsonl"), "--frames", "5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    std::vector<std::string> texts;
    int reports = 0, closed = 0, closeFrame = 0;
    nlohmann::json badgeTier;
    for (const auto& line : journal("journal.jsonl")) {
        std::string call = std::string(line["module"]) + "." + std::string(line["call"]);
        // Collects the texts set with parameters in the order they were set; they are compared as
        // a full list, so a widget too many or too few fails the test.
        if (call == "Entity.setStringWithParams") texts.push_back(line["args"][1]);
        if (call == "Velmar.getBadgeResourcePath") badgeTier = line["args"][1];
        if (call == "Analytics.reportFinanceAnalytics") {
            ++reports;
            EXPECT_EQ(line["args"][2], "buyCoinsComplete");
            EXPECT_EQ(line["args"][3]["coinAmount"], 5000);
            EXPECT_EQ(line["args"][3]["ac_purchase"], "true");
            EXPECT_EQ(line["args"][3]["trigger"], "");
        }
        if (call == "Events.dispatch" && line["args"][0] == "PurchaseSuccessPopupClosed") ++closed;
        if (call == "Popup.closePopup") closeFrame = line["frame"];
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"120", "+10% Chips"}));
    // The 3 is the tier from velmar.previousStatus in the arguments, so the badge is chosen from
    // the status before the purchase.
    EXPECT_EQ(badgeTier, 3);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(closeFrame, 2);
}

// The rating popup by press rows: the five star buttons share one id, so the rows name their holder.
TEST_F(Desktop, TheRatingPopupPicksStarsAndRatesByPressRows) {
    // The button in frame 2 is pressed before a star is chosen and must be refused as disabled.
    // Stars 5 and 2 are then picked in turn, frame 5 sends the rating, and frames 6 and 7 answer
    // the question that follows it.
    dir.write("events.json", R"([{"frame": 2, "press": "rateBtn"}, {"frame": 3, "press": "starBtn", "parent": "star5"},
        {"frame": 4, "press": "starBtn", "parent": "star2"}, {"frame": 5, "press": "rateBtn"},
        {"frame": 6, "press": "radioBtn", "parent": "radio3"}, {"frame": 7, "press": "submitBtn"}])");
    auto r = run(
        {"--popup", "RateUs", "--events", path("events.json"), "--journal", path("journal.jsonl"), "--frames", "8"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("GameScene.pressButton: the button \"rateBtn\" is disabled"), std::string::npos) << r.out;
    std::vector<std::string> reports;
    std::string picked, answer, rated;
    int closeFrame = 0;
    for (const auto& line : journal("journal.jsonl")) {
        std::string call = std::string(line["module"]) + "." + std::string(line["call"]);
        if (call == "Analytics.reportAnalytics") {
            std::string action = line["args"][2];
            // Joins action and frame into one text, such as "pickStar@3", so a single comparison
            // covers both.
            reports.push_back(action + "@" + std::to_string(int(line["frame"])));
            if (action == "pickStar") picked = line["args"][3]["stars"];
            if (action == "submitAnswer") answer = line["args"][3]["answer"];
        }
        if (call == "CDSHandler.callCDSUpdate") rated = line["args"][0]["rateStars"];
        if (call == "Popup.closePopup") closeFrame = line["frame"];
    }
    // The first pick is reported, in frame 3, and the change to two stars in frame 4 is not.
    // Sending the rating in frame 5 opens the question, which is why a second viewPopup stands in
    // the same frame.
    EXPECT_EQ(reports,
              (std::vector<std::string>{"viewPopup@0", "pickStar@3", "submitRate@5", "viewPopup@5", "submitAnswer@7"}));
    EXPECT_EQ(picked, "5");
    // The rating sent is the later pick, 2, although the report above carries the first one, 5.
    EXPECT_EQ(rated, "2");
    // One place for each of five choices, with a 1 for the chosen one: radio3 sets the third.
    EXPECT_EQ(answer, "0_0_1_0_0");
    EXPECT_EQ(closeFrame, 7);

    // A rating at the store's minimum sends the player to the store.
    dir.write("params.json", R"({"rateUsRange": "1,2"})");
    // The same two stars as in the run above, now with a range given in the params. This time the
    // rating leads to the store page and not to the question.
    dir.write("store.json",
              R"([{"frame": 2, "press": "starBtn", "parent": "star2"}, {"frame": 3, "press": "rateBtn"}])");
    auto store =
        run({"--popup", "RateUs", "--params", path("params.json"), "--events", path("store.json"), "--frames", "4"});
    ASSERT_EQ(store.code, 0) << store.err;
    EXPECT_NE(store.out.find("ScriptUtils: the store page asked for"), std::string::npos) << store.out;
}

// The package's detector works with a limit of 60 seconds. One row stays below it with 30 and one
// goes above it with 90, so its message has to appear exactly once.
TEST_F(Desktop, ASuspendRowReachesTheDemoPackagesDetectorAsOneLongFrame) {
    dir.write("events.json", R"([{"frame": 2, "suspend": 30}, {"frame": 3, "suspend": 90}])");
    auto r = run({"--demo", "--frames", "4", "--events", path("events.json")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string back = "DemoContext: back after more than 60 seconds in the background\n";
    auto first = r.out.find(back);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(back, first + 1), std::string::npos) << r.out;  // the 30 seconds were too short
    // The runner's own line about the 90 seconds comes before the package's message, which ties
    // that message to the second row.
    EXPECT_LT(r.out.find("orvo-desktop: back from the background after 90 seconds\n"), first);
    // The long frame is the time away plus the frame's own step: 90 + 1/60 = 90.01666666666667.
    EXPECT_NE(r.out.find("SyncManager dt\t90.01666666666667\tis bigger than suspendDuration\t60"), std::string::npos);

    // Zero, a negative number and a number written as text are refused while the file is read,
    // with code 2, before the package starts.
    for (const char* bad : {"0", "-1", "\"10\""}) {
        dir.write("bad.json", std::string(R"([{"frame": 1, "suspend": )") + bad + "}]");
        auto refused = run({"--demo", "--events", path("bad.json")});
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.err.find("event 1: \"suspend\" needs a positive number of seconds"), std::string::npos)
            << refused.err;
    }
}

TEST_F(Desktop, AnAvatarTouchRowOpensABigBubbleThatItsTimerCloses) {
    // The macro stands between two raw strings and is joined to them by the compiler, so
    // ORVO_TEST_DATA has to be a string literal and not an expression.
    dir.write("bubble.json", R"({"scriptUrl": "main/features/TmpUserProfileFolder", "scriptName": "TmpUserProfileFile",
        "assetName": "TmpUserProfile", "assetUrl": ")" ORVO_TEST_DATA R"(/scenes/venue/"})");
    dir.write("pics.json", R"({"scriptUrl": "main/features/BigProfilePicFolder", "scriptName": "BigProfilePic",
        "assetName": "BigProfilePic"})");
    // The packages start in frame 1 and their scene has loaded by frame 3.
    dir.write("events.json", R"([{"frame": 4, "eventId": "EVENT_GAME_DISPLAYED"},
        {"frame": 5, "avatarTouch": "100002"}, {"frame": 6, "avatarTouch": "nobody"}])");
    // Frames of half a second: the 8-second timer ends 16 frames after the tap, its close animation in the next.
    auto r = run({"--launch", path("bubble.json"), "--launch", path("pics.json"), "--events", path("events.json"),
                  "--dt", "0.5", "--frames", "26", "--journal", path("journal.jsonl")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("[WARN] orvo-desktop: the venue room shows no avatar of the user nobody"), std::string::npos)
        << r.out;

    std::vector<std::pair<long, std::string>> states;
    long removed = 0;
    std::string picture;
    for (const auto& line : journal("journal.jsonl")) {
        if (line["module"] == "Entity" && line["call"] == "setState" && line["args"][1].is_string()) {
            std::string s = line["args"][1];
            // Other entities set states too; these two beginnings pick out the bubble's. A medium
            // bubble opening in place of a big one would be caught here as well.
            if (s.starts_with("big") || s.starts_with("med")) states.emplace_back(line["frame"], s);
        }
        if (line["module"] == "Scene" && line["call"] == "removeEntity" && line["args"][1] == "BubbleTemplate")
            removed = line["frame"];
        if (line["module"] == "DownloadManager" && line["call"] == "loadSimpleResource") picture = line["args"][1];
    }
    // Exactly one opening and one closing: the touch on the unknown user in frame 6 must not open
    // a bubble. The test stops here otherwise, as the lines below read both entries.
    ASSERT_EQ(states.size(), 2u) << r.out;
    EXPECT_EQ(states[0], (std::pair<long, std::string>{5, "bigOpen"}));
    EXPECT_EQ(states[1].second, "bigClose");
    // The tap in frame 5 plus 8 seconds at half a second a frame gives 5 + 16 = 21. One frame is
    // allowed on either side.
    EXPECT_GE(states[1].first, 20);
    EXPECT_LE(states[1].first, 22);
    // The bubble is taken out of the scene in a later frame than the one that starts its closing
    // animation, so the animation gets to be seen.
    EXPECT_GT(removed, states[1].first);
    // The prefetcher asked the embedded back-end for the group's pictures when the machine opened.
    EXPECT_EQ(picture.rfind("http://127.0.0.1:", 0), 0u) << picture;
    EXPECT_EQ(r.err.find("no canned answer"), std::string::npos) << r.err;
}

TEST_F(Desktop, TheGamesMenuOpensSendsTheChosenMachineClosesOnTheBackKeyAndEndsWithItsPackage) {
    dir.write("menu.json", R"({"scriptUrl": "main/features/GamesMenu", "scriptName": "GamesMenuCode",
        "assetName": "GamesMenu", "assetVer": "3", "assetUrl": ")" +
                               std::string(ORVO_TEST_DATA) + R"(/venues/Riviera",
        "params": {"currentCasino": "Riviera", "casinoDisplayName": "Riviera", "currentMachine": "goldRush"}})");
    // The menu opens three times. Frame 2 opens it by event, and the press in frame 12 picks a
    // machine and closes it. The game's end in frame 20 brings it back, and the back key in frame
    // 30 closes it. Frame 40 opens it again, frame 41 destroys its package, and the event in frame
    // 45 comes too late to reach it.
    dir.write("events.json", R"([{"frame": 2, "eventId": "USER_ENTERED_CASINO_WITHOUT_EXP"},
        {"frame": 2, "eventId": "gameMenuShowEvent"},
        {"frame": 12, "press": "gameButton", "scene": "GamesMenu", "parent": "btn_goldRush"},
        {"frame": 20, "eventId": "EVENT_GAME_CLOSED"},
        {"frame": 30, "back": true},
        {"frame": 40, "eventId": "gameMenuShowEvent"},
        {"frame": 41, "destroy": "GamesMenu"},
        {"frame": 45, "eventId": "gameMenuShowEvent"}])");
    auto r = run({"--launch", path("menu.json"), "--events", path("events.json"), "--journal", path("journal.jsonl"),
                  "--frames", "50", "--dt", "0.1"});
    ASSERT_EQ(r.code, 0) << r.err;

    std::vector<std::string> triggers, closed;
    std::vector<nlohmann::json> seats;
    int backEvents = 0, lastMenuFrame = 0;
    for (const auto& line : journal("journal.jsonl")) {
        const auto& args = line["args"];
        // The modules the menu works through; a call to one of them counts as a sign that it is
        // still alive. The last such frame is compared below with the frame of the destroy row.
        bool menu = line["module"] == "GamesMenu" || line["module"] == "BackStateHandler" ||
                    line["module"] == "InputHandler" || line["module"] == "GameScene";
        if (menu) lastMenuFrame = line["frame"];
        if (line["module"] == "Analytics" && line["call"] == "reportAnalytics" && args[2] == "showGamesMenu")
            triggers.push_back(args[3]["onTrigger"]);
        if (line["module"] != "Events" || line["call"] != "dispatch") continue;
        if (args[0] == "pickASeatEvent") seats.push_back(args[1]);
        if (args[0] == "BACK_PRESSED_GAMES_MENU") ++backEvents;
        if (args[0] == "gamesMenuClosedEvent") closed.push_back(args[1]["isGameSelected"] ? "picked" : "closed");
    }
    // One press must give one seat request. The test stops here otherwise, since the next lines
    // read the first entry.
    ASSERT_EQ(seats.size(), 1u);
    EXPECT_EQ(seats[0]["gameId"], "goldRush");
    EXPECT_EQ(seats[0]["clickFrom"], "games");
    // "manual" marks the openings by gameMenuShowEvent in frames 2 and 40, and "auto" the one
    // after the game closed in frame 20.
    EXPECT_EQ(triggers, (std::vector<std::string>{"manual", "auto", "manual"}));
    EXPECT_EQ(backEvents, 1);
    // The press in frame 12 counts as picked. The back key and the destroy row both count as
    // closed without a choice, so destroying the open menu still sends its closing event.
    EXPECT_EQ(closed, (std::vector<std::string>{"picked", "closed", "closed"}));
    EXPECT_EQ(lastMenuFrame, 41);  // nothing after destroy
    EXPECT_NE(r.out.find("destroying class GamesMenuCode"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("UserActivityLogger: GAMES_MENU_DISPLAYED"), std::string::npos) << r.out;
}

TEST_F(Desktop, TheFloatersShowAWinOverTheSignedInPlayer) {
    dir.write("floaters.json", R"({"scriptUrl": "main/features/Floaters", "scriptName": "FloatersManager",
        "assetName": "Floaters"})");
    dir.write("events.json", R"([{"frame": 2, "eventId": "SLOTS_WIN_CALLOUT_EVENT",
        "payload": {"type": "MEGA_WIN", "amount": 250000}}])");
    auto r = run({"--launch", path("floaters.json"), "--events", path("events.json"), "--frames", "3", "--set",
                  "users.myVindelId=42"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Floaters: megaWin over 42, winAmount 250000"), std::string::npos) << r.out;
}

TEST_F(Desktop, CallRowsReachTheClientUtilitiesAndTheSalesService) {
    // The texts "$callback" and "$function" stand for functions that the runner supplies; when one
    // is called, its arguments are logged as "called back with". The last row asks for a function
    // that its module lacks, which must be a warning and not end the run.
    dir.write("events.json", R"([
      {"frame": 1, "call": "clientUtils/CDSUtils.ShowStore", "args": [null, "123"]},
      {"frame": 1, "call": "clientUtils/CDSUtils.sendCDSExternalTrigger", "args": ["closedStore", "$callback"]},
      {"frame": 1, "call": "clientUtils/SoundEngineUtil.muteSoundsForRewards", "args": [true]},
      {"frame": 1, "call": "clientUtils/CostumeUtils.getCostumesMetaData", "args": [["hat_01"], "me", "$function"]},
      {"frame": 2, "call": "clientUtils/CDSUtils.combineOffersAndProperties",
       "args": [{"purchaseOffers": [{"priceInDollars": 4.99, "itemAmount": 5}]}]},
      {"frame": 2, "call": "clientUtils/CDSUtils.noSuchFunction"}
    ])");
    auto r = run({"--demo", "--frames", "40", "--events", path("events.json"), "--set",
                  R"(costume.hat_01={"externalData": {"slot": "head"}})", "--set", "portal.shown=false"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The offer of 5 items at 4.99 comes back as coins1 and price1, numbered from 1. The metaData
    // of the costume is the externalData given for hat_01 in the arguments.
    for (const char* line : {
             "CDSHandler: trigger env_event_dialog\n",
             "SoundEngine: sound group 4 muted\n",
             "orvo-desktop: clientUtils/CDSUtils.combineOffersAndProperties gave {\"coins1\":5.0,\"price1\":4.99}\n",
             "orvo-desktop: clientUtils/CostumeUtils.getCostumesMetaData called back with "
             "[\"me\",{\"id\":\"hat_01\",\"metaData\":{\"slot\":\"head\"}}]\n",
             "[WARN] orvo-desktop: the module clientUtils/CDSUtils has no function noSuchFunction\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find("orvo-desktop: clientUtils/CDSUtils.sendCDSExternalTrigger called back with "
                         "[\"orvo-desktop\",{\"customProperties\""),
              std::string::npos)
        << r.out;

    // Faults in a row's form are found when the file is read and end the run with code 2, unlike
    // the unknown function above. The second row names a well-formed target, so its args, an
    // object and not a list, are what is refused.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"frame": 1, "call": "CDSUtils"})", "event 1: \"call\" must be MODULE.FUNCTION"},
        {R"({"frame": 1, "call": "a.b", "args": {"x": 1}})", "event 1: \"args\" must be a JSON list"}};
    for (const auto& [bad, message] : refusals) {
        dir.write("bad.json", std::string("[") + bad + "]");
        auto refused = run({"--demo", "--events", path("bad.json")});
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
}

// The developer window's rows against the embedded back-end: the server's cheats listed, one run to its status
// and alert, an account property edited on the server and shown from the client's mirror after a reload. Each row
// that needs a server answer comes a hundred milliseconds of transfer waits later, so a loaded machine still answers
// first.
TEST_F(Desktop, TheDeveloperMenuRunsAServerCheatAndEditsTheAccountOnTheEmbeddedBackend) {
    // Rows that wait for the server leave 60 frames before the next one: 2 to 62, 66 to 126, 126
    // to 186, 186 to 246, and 246 to the end at 306. The presses in 62, 64 and 66 move through
    // menus that are already loaded, so two frames between them are enough.
    dir.write("events.json", R"([
      {"frame": 2, "devTools": "Cheats"}, {"frame": 62, "devPress": "Server"}, {"frame": 64, "devPress": "Coins"},
      {"frame": 66, "devPress": "addCoins"},
      {"frame": 126, "devTools": "Account"}, {"frame": 186, "devType": "Balance", "text": "5000"},
      {"frame": 246, "devTools": "Account"}
    ])");
    auto r = run({"--launch", std::string(ORVO_TEST_DATA) + "/../../apps/desktop/devMenu.json", "--events",
                  path("events.json"), "--journal", path("journal.jsonl"), "--frames", "306"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A press on a row that is not there would be warned about, so an error stream without
    // warnings shows that the presses found their rows.
    EXPECT_EQ(r.err.find("[WARN]"), std::string::npos) << r.err;
    // Each drawing in order: the server's folders, the cheat idle, then complete. The pending state in between
    // lasts as long as the local back-end takes, which may be less than a frame: the cheat runs' own tests hold it.
    size_t at = 0;
    // Each search starts where the last one matched, so the rows have to appear in this order. No
    // two of the texts are equal, so one drawing cannot count as two.
    for (const char* row :
         {"  [Server/]\n", "  [Coins/]\n  [Levels/]\n", "  (idle) Add Coins | Add coins to the balance  #addCoins\n",
          "  (complete) Add Coins | Add coins to the balance  #addCoins\n", "  Balance: \"5000\" (complete)\n",
          "  Purchase Sum: \"\" (idle)\n"}) {
        at = r.out.find(row, at);
        ASSERT_NE(at, std::string::npos) << row << r.out;
    }
    for (const char* line : {"[native alert] Cheat Executed Successfully: 100000 coins were added to the balance. "
                             "[Okay]\n",
                             "backend: the test account's balance is now 5000\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    std::vector<std::string> requests;
    for (const auto& line : journal("journal.jsonl"))
        if (line["module"] == "Http" && line["call"] == "sendRequestNew") {
            std::string url = line["args"][0];
            requests.push_back(url.substr(url.find('/', std::string("http://").size())) + " " +
                               line["args"][3].get<std::string>());
        }
    // Opening the account page reads it with GET, the typed balance is sent with POST, and opening
    // the page again reads it anew, so the 5000 drawn at the end has been to the server and back.
    EXPECT_EQ(requests, (std::vector<std::string>{"/v2/cheat/menu GET", "/v2/cheat/cheat?id=101&amount=100000 GET",
                                                  "/v2/cheats/user/edit GET", "/v2/cheats/user/edit POST",
                                                  "/v2/cheats/user/edit GET"}));
}
