// The lobby as a user runs it: orvo-desktop on the desktop road against the embedded back-end with the lobby's
// canned answers; what happened is read from its log and its journal.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "features/orvo/orvo/LobbyFixture.h"
#include "host/desktop/EmbeddedBackend.h"
#include "host/desktop/TempDir.h"

namespace {

// Wraps an argument in single quotes so the shell passes it on as one literal word. A single quote
// can't be escaped inside such quotes, so each one closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct LobbyDesktopRun : ::testing::Test {
    // Loads the canned answers before the back-end starts listening, so no request can arrive
    // ahead of them. A test may read baseUrl() only after this, as the runner is pointed at the
    // running back-end.
    LobbyDesktopRun() {
        std::vector<std::string> warnings;
        backend.loadAnswers(std::filesystem::path(src) / ".." / "host" / "desktop" / "answers", warnings);
        EXPECT_TRUE(warnings.empty());
        EXPECT_TRUE(backend.start());
    }
    // Runs the runner to its end; its exit code.
    int run(const std::vector<std::string>& args) {
        // The command line goes through the shell, so the binary's path and each argument have to
        // pass through quoted(). Text added here without it would be split at spaces and expanded.
        std::string command = quoted(ORVO_DESKTOP_BIN) + " --set persistent=false";
        for (const auto& a : args) command += " " + quoted(a);
        // The redirection operators stay outside the quotes, or the shell would hand them to the
        // runner as arguments. Standard input is /dev/null, so a read from it ends at once instead
        // of waiting on a terminal.
        command += " >" + quoted(path("stdout")) + " 2>" + quoted(path("stderr")) + " </dev/null";
        int status = std::system(command.c_str());
        out = testutil::TempDir::read(dir.path() / "stdout");
        err = testutil::TempDir::read(dir.path() / "stderr");
        // std::system returns a wait status, not an exit code: on Linux an exit with 3 comes back
        // as 768, and WEXITSTATUS turns it into 3 again. A runner ended by a signal gives -1,
        // which also fails a check for 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    // The journal's calls of a module, as JSON lines.
    std::vector<nlohmann::json> journal(const std::string& module) const {
        std::vector<nlohmann::json> calls;
        std::istringstream in(testutil::TempDir::read(dir.path() / "journal.jsonl"));
        // The file holds one JSON object a line, so each line is parsed by itself; a line that
        // isn't valid JSON throws and fails the test. There is something to read only after a run
        // that was given --journal with this same file name.
        for (std::string line; std::getline(in, line);) {
            auto call = nlohmann::json::parse(line);
            if (call["module"] == module) calls.push_back(call);
        }
        return calls;
    }

    std::string src = lobbytest::srcRoot();
    host::EmbeddedBackend backend;
    testutil::TempDir dir;
    std::string out, err;
};

}  // namespace

TEST_F(LobbyDesktopRun, TheAvatarCostumeServiceIsAskedForAndItsAssetSetAndLaunched) {
    std::string config = src + "features/orvo/orvo/config";
    // The same keys as LobbyFixture::initTable has, written as a file for --bootstrap. Here
    // viewPath is the real configuration folder and carries a trailing slash, while the other
    // paths go without one.
    dir.write("lobby.json", nlohmann::json{{"contextClass", "OrvoContext"},
                                           {"modelFile", "modelConfig"},
                                           {"modelPath", config},
                                           {"controlFile", "controlConfig"},
                                           {"controlPath", config},
                                           {"serviceFile", "serviceConfig"},
                                           {"servicePath", config},
                                           {"viewFile", "viewConfig"},
                                           {"viewPath", config + "/"},
                                           {"basePath", ""}}
                                .dump());
    std::string base = backend.baseUrl();
    // Both server names lead to the one embedded back-end. Only the avatar switch is turned on,
    // and acsId gets a value of this test's own, so that it can be recognised in the request.
    int code = run({"--bootstrap", path("lobby.json"), "--path", config, "--server", "closet=" + base, "--server",
                    "socialfe=" + base, "--set", "config.enableAvatarFeature=true", "--set", "config.acsId=acs-e2e",
                    "--frames", "60", "--realtime", "--journal", path("journal.jsonl")});
    ASSERT_EQ(code, 0) << err;
    // Checked before the request and the journal: without the lobby in the catalog all later
    // checks would fail too, with messages that don't point to the cause.
    ASSERT_EQ(out.find("module 'OrvoContext' not found"), std::string::npos)
        << "the runner's app catalog lacks the lobby: orvo::registerApp must call orvo::registerOrvo";

    bool asked = false;
    for (const auto& r : backend.requests()) {
        if (r.path != "/closet/acs") continue;
        // The whole parameter map is compared, so an additional or missing parameter fails as well
        // as a wrong value.
        asked = r.params == std::multimap<std::string, std::string>{{"acsId", "acs-e2e"}, {"formFactor", "1136_640"}};
    }
    EXPECT_TRUE(asked) << out;
    EXPECT_NE(out.find("OrvoContext.init"), std::string::npos);
    EXPECT_NE(out.find("StartApiAndLaunchACSCmd:onComplete"), std::string::npos) << out;

    bool set = false, launched = false;
    for (const auto& call : journal("SmartAsset")) {
        // The first argument of a SmartAsset call is the asset key; calls without arguments or for
        // other assets are passed over.
        if (call["args"].empty() || call["args"][0] != "ACS") continue;
        if (call["call"] == "setData") set = call["args"][1] == "ACS";
        if (call["call"] == "launch") launched = true;
    }
    EXPECT_TRUE(set);
    EXPECT_TRUE(launched);
    EXPECT_NE(out.find("[WARN] SmartAsset.launch: ACS has no entry class in this build; it is not started"),
              std::string::npos);
}

TEST_F(LobbyDesktopRun, TheMainJobTakesTriggersAndGameServerEventsFromTheEventsFile) {
    // The frame numbers all lie below the 40 frames of the run, so each entry gets its turn. The
    // unknown trigger comes one frame after "kill" to show that the runner still takes triggers
    // then and reports one it can't find.
    dir.write("events.json", R"([{"frame": 5, "trigger": "coupon"},
        {"frame": 8, "gamingNetwork": "QUOL_showChequeSmass", "payload": {"chequeId": 7}},
        {"frame": 30, "trigger": "kill"}, {"frame": 31, "trigger": "nope"}])");
    int code = run({"--events", path("events.json"), "--frames", "40"});
    ASSERT_EQ(code, 0) << err;
    // Texts ending in a newline must stand at the end of a log line, the others may be followed by
    // more. Each is searched in the whole output, so their order isn't checked.
    for (const char* line : {"OrvoContext.init\n", "StartApiAndLaunchACSCmd:onComplete\n",
                             "ScriptUtils: appResetAndLogin asked for", "StartApiAndLaunchChequeCmd:execute\n",
                             "GameServerListener:destroy\n", "the running entry has no trigger nope", "Stage.stop\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}
