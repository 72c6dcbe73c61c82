#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/desktop/TempDir.h"

namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The runner as a user starts it; nothing it keeps goes to the user's folders.
struct Desktop : ::testing::Test {
    Outcome run(const std::vector<std::string>& args) const {
        std::string command = quoted(ORVO_DESKTOP_BIN) + " --set persistent=false";
        for (const auto& a : args) command += " " + quoted(a);
        auto out = dir.path() / "stdout", err = dir.path() / "stderr";
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::TempDir::read(out),
                testutil::TempDir::read(err)};
    }
    std::vector<nlohmann::json> journal(const std::string& file) const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(testutil::TempDir::read(dir.path() / file));
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    testutil::TempDir dir;
};

}  // namespace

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
            EXPECT_EQ(message.rfind("\"module 'demoMachineStaging' not found:", 0), 0u) << message;
            EXPECT_EQ(line["frame"], 1);
        }
    }
    EXPECT_EQ(errorEvents, 1);
    EXPECT_EQ(reports, 1);
    EXPECT_NE(r.out.find("destroying class SmartGame"), std::string::npos) << r.out;
}

TEST_F(Desktop, TheDemoPackageRunsThroughTheDesktopRoad) {
    auto r = run({"--demo", "--frames", "61"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line :
         {"DemoContext.init\n", "DemoGreetCmd\thello from the demo package\tdemoStarted\t",
          "DemoContext.update\tsecond\t1\n", "DemoContext.destroy\n---------------------------------\n\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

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
    EXPECT_NE(r.out.find("DemoGreetCmd\tfrom the path\tdemoStarted\thi\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DemoGreetCmd\tfrom the path\tDEMO_HELLO_EVENT\t(a record)\n"), std::string::npos) << r.out;
}

TEST_F(Desktop, BadOptionsAndFilesStopTheRunWithCodeTwo) {
    dir.write("list.json", "[1, 2]");
    dir.write("broken.json", "{");
    dir.write("badEvents.json", R"([{"frame": 1}])");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--no-such-option"}, "unknown option --no-such-option"},
        {{"--frames", "many"}, "--frames needs a whole number of frames, not many"},
        {{"--dt", "0"}, "--dt needs a positive number of seconds, not 0"},
        {{"--launch"}, "--launch needs a value"},
        {{"--launch", path("missing.json")}, "cannot read " + path("missing.json")},
        {{"--launch", path("list.json")}, path("list.json") + " holds no JSON object"},
        {{"--bootstrap", path("broken.json")}, path("broken.json") + " is not JSON"},
        {{"--events", path("badEvents.json")}, "event 1 needs an \"eventId\", \"gamingNetwork\" or \"trigger\" text"},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
}
