/*
 * Starts the lobby through its desktop stage and checks the search path, the bootstrap load, the
 * running context, and how frames, touches, kill and stop reach it. The entry fixture supplies the
 * script state and the calls into the stage; values a test wants the stage to see are handed over
 * at the start, so tests of several values start it once for each. The context is looked up from
 * the state each time and becomes null when the state lets it go, which is how the tests see the
 * lobby end.
 */
#include "features/orvo/orvo/DesktopStage.h"

#include "features/orvo/orvo/EntryFixture.h"
#include "host/modules/Events.h"
#include "libs/mvc/base/AnalyticsReporter.h"

using runtime::Table;
using runtime::Value;

namespace {

struct DesktopStageTest : lobbytest::EntryFixture {
    runtime::ScriptState& start(runtime::TableRef extra = Table::make()) { return startDesktop(extra); }
    void call(const std::string& dotted) { callStage(dotted); }
    std::shared_ptr<orvo::OrvoContext> context() const { return contextOf(state); }
    // The folders of the search path's templates, in order, each once.
    std::vector<std::string> searchDirs() const {
        // Each template is cut at its "?", and only neighbouring repeats are merged. For example
        // "a/?.lua;a/?.luac;b/?.lua;a/?.lua" gives a/, b/, a/. A template that begins with "?" has
        // no folder and is left out.
        std::vector<std::string> dirs;
        std::string path = state->searchPath();
        for (size_t start = 0; start < path.size();) {
            size_t end = path.find(';', start);
            // The last template has no semicolon after it, so it runs to the end of the path.
            if (end == std::string::npos) end = path.size();
            std::string t = path.substr(start, end - start);
            start = end + 1;
            std::string dir = t.substr(0, t.find('?'));
            if (!dir.empty() && (dirs.empty() || dirs.back() != dir)) dirs.push_back(dir);
        }
        return dirs;
    }
    // The five context folders, the thirteen framework folders, and the framework folder added before them.
    std::vector<std::string> expectedDirs(const std::string& end) const {
        // The end mark is part of the expected text: with "/" the config folder is written
        // "config//", with an empty mark "config/". Folders are compared as plain text, so the two
        // forms differ.
        std::string ctx = src + "features/orvo/orvo";
        std::string fw = src + "libs/mvc";
        std::vector<std::string> dirs;
        for (const char* sub : {"", "/config", "/viewf", "/control", "/service"}) dirs.push_back(ctx + sub + end + "/");
        dirs.push_back(src + end + "/");
        dirs.push_back(fw + end + "/");
        for (const char* sub : {"/base", "/model", "/viewf", "/control", "/control/command", "/service",
                                "/engine/viewf", "/engine/control"})
            dirs.push_back(fw + sub + end + "/");
        for (const char* sub : {"/libs/services/gameServerService", "/util", "/libs/view/scrollView"})
            dirs.push_back(src + sub + end + "/");
        // Added without the end mark, so it has a single slash in both forms.
        dirs.push_back(fw + "/");
        return dirs;
    }
    bool searchPathStartsWith(const std::vector<std::string>& expected) const {
        auto dirs = searchDirs();
        // The size is tested first because std::equal reads as many elements from dirs as expected
        // holds. Folders after the expected ones are allowed.
        return dirs.size() >= expected.size() && std::equal(expected.begin(), expected.end(), dirs.begin());
    }
};

}  // namespace

TEST_F(DesktopStageTest, AutorunSetsThePathWithTheContextFirstAndStartsTheLobby) {
    start();
    EXPECT_EQ(state->global("RUNNING_IN_WEXO"), Value(true));
    EXPECT_TRUE(searchPathStartsWith(expectedDirs("/"))) << state->searchPath();
    // The package's own path must still be there after the stage has set its folders.
    EXPECT_NE(state->searchPath().find(packagePath), std::string::npos);
    std::string config = src + "features/orvo/orvo/config";
    EXPECT_EQ(stage()->get("formFactor"), Value("1136_640"));
    EXPECT_TRUE(printed("view config path is " + config));
    EXPECT_TRUE(printed("Stage.run\t" + config));
    EXPECT_TRUE(printedStarting("Stage.run context =\tOrvoContext: "));
    EXPECT_EQ(host.module<host::DesktopScriptController>()->callbackFunction(state, "touchEvent"),
              std::optional<std::string>("onTouchEvent"));

    auto load = host.journal().callsOf("ComponentManager", "loadComponent");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].args[0], Value("BootStrap"));
    EXPECT_EQ(load[0].args[1], Value(src + "libs/mvc/"));
    EXPECT_EQ(load[0].args[2], Value(true));
    EXPECT_EQ(load[0].args[4], Value(".lua"));
    auto table = load[0].args[3].asTable();
    EXPECT_EQ(table->get("contextClass"), Value("OrvoContext"));
    EXPECT_EQ(table->get("modelPath"), Value(config));
    EXPECT_EQ(table->get("viewPath"), Value(config + "/"));
    EXPECT_EQ(table->get("basePath"), Value(""));
    // A missing table and an empty one are equally good here.
    EXPECT_TRUE(table->get("biParams").isNil() || table->get("biParams").asTable()->empty());

    // The folder prefixes lack their "/": the four files are found through the path's config folder.
    auto lobby = context();
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->factory->commands.size(), 9u);
    EXPECT_EQ(lobby->factory->services.size(), 5u);
    EXPECT_EQ(lobby->analyticsReporter->level, 20);
    EXPECT_EQ(lobby->feature, "orvo");
}

TEST_F(DesktopStageTest, OnlyTheTextTrueStartsTheDebuggerWhichOnlyDropsTheEndMark) {
    struct Row {
        Value useDebugger;
        std::string end;
    };
    // Only the first row, the text "true", drops the end mark. The boolean true, the text "TRUE"
    // and a nil value all keep it, so neither truthiness nor a comparison ignoring case would do.
    for (const Row& row : {Row{"true", ""}, Row{true, "/"}, Row{"TRUE", "/"}, Row{Value(), "/"}}) {
        SCOPED_TRACE(runtime::toText(row.useDebugger));
        auto extra = Table::make();
        extra->set("useDebugger", row.useDebugger);
        start(extra);
        EXPECT_TRUE(searchPathStartsWith(expectedDirs(row.end))) << state->searchPath();
        EXPECT_TRUE(state->global("debugger").isNil());
        EXPECT_TRUE(context());
    }
}

TEST_F(DesktopStageTest, AnObfuscatedTreeHasModulesWithoutExtension) {
    // The value is read as a number, so the text "1", the number 1 and " 0x1 " with its spaces and
    // hex form all count as one. The text "2" below keeps the ".lua" extension.
    for (Value obfuscated : {Value("1"), Value(1), Value(" 0x1 ")}) {
        start(Table::record({{"scriptObfuscated", obfuscated}}));
        EXPECT_EQ(state->global("scriptFileExtension"), Value(""));
        // The last load is the one of this round, whatever earlier rounds may have left in the
        // journal.
        EXPECT_EQ(host.journal().callsOf("ComponentManager", "loadComponent").back().args[4], Value(""));
        EXPECT_TRUE(context());
    }
    start(Table::record({{"scriptObfuscated", "2"}}));
    EXPECT_EQ(state->global("scriptFileExtension"), Value(".lua"));
}

TEST_F(DesktopStageTest, FramesCarryAllThreeValuesAndTheTriggersKillAndReenter) {
    start();
    auto lobby = context();
    ASSERT_TRUE(lobby);
    EXPECT_EQ(runtime::toText(stage()->get("triggers").asTable()->get(1).asTable()->get("func")), "Stage.kill");
    EXPECT_EQ(runtime::toText(stage()->get("triggers").asTable()->get(2).asTable()->get("name")), "coupon");
    auto probe = std::make_shared<lobbytest::FrameProbe>();
    lobby->addUpdateable(probe);
    host.frame(0.5);
    ASSERT_EQ(probe->frames.size(), 1u);
    // In order: the step of 0.5 twice, then the host's running time.
    EXPECT_EQ(probe->frames[0], (std::vector<std::optional<double>>{0.5, 0.5, host.time()}));

    call("Stage.coupon");
    host.frame(0.5);
    EXPECT_EQ(utils->resets(), 1);

    call("Stage.kill");
    EXPECT_TRUE(lobby->isDestroyed);
    EXPECT_EQ(context(), lobby);  // the global keeps it until the frame lets it go
    // The kill itself already removes the listener, while the context stays reachable until the
    // next frame.
    EXPECT_EQ(host.module<host::Events>()->listenerCount("REENTER_APP_THROUGH_URL"), 0u);
    host.frame(0.5);
    EXPECT_FALSE(context());
    // With the context gone, both triggers can still be called; the coupon one answers with a
    // warning.
    call("Stage.coupon");
    call("Stage.kill");
    EXPECT_TRUE(printed("[WARN] Stage.coupon: no context is running"));
}

TEST_F(DesktopStageTest, AKilledLobbyIsFreedWhetherItsRequestsAreAnsweredBeforeOrAfterTheFrameLetsItGo) {
    host.journal().setEnabled(false);  // it would keep the calls' owners
    // Calls recorded before the journal was switched off would hold their owners just the same.
    host.journal().clear();
    for (const char* on : {"enableAvatarFeature", "enableSocialGraphFeature"})
        host.module<host::DesktopAppConfig>()->set(on, true);
    auto cb = Value(runtime::Function::closure([](runtime::Args) { return Value(); }));
    const testutil::Lines killedAnswer = {
        "HttpRequestCmd:onResponse", "command HttpRequestCmd was killed while async http request.", "LiveCmd:error"};
    for (bool inTheKillFrame : {true, false}) {
        SCOPED_TRACE(inTheKillFrame ? "answered in the kill frame" : "answered once the lobby is gone");
        start();
        // Only a weak pointer is kept, since the test is about the lobby being freed; a shared one
        // would hold it alive by itself.
        std::weak_ptr<orvo::OrvoContext> weak = context();
        ASSERT_EQ(http->requests.size(), 2u);
        // The context keeps a wait that refers back to the context, a ring that reference counting
        // alone cannot free. The kill has to break it, or the weak pointer would not expire.
        weak.lock()->waitForEvent("NEVER", Value(weak.lock()), cb);  // a wait whose self is the context
        call("Stage.kill");
        // Cleared after the kill, so the printed lines compared at the end come from the frame and
        // the answers alone.
        host.clearPrinted();
        auto answerAll = [&] {
            while (!http->requests.empty()) http->answer(http->requests.front().url, lobbytest::goodAnswer({}));
        };
        if (inTheKillFrame) answerAll();
        host.frame(0.1);
        EXPECT_TRUE(weak.expired());
        if (!inTheKillFrame) answerAll();
        EXPECT_TRUE(weak.expired());

        testutil::Lines expected;
        for (int i = 0; i < 2; ++i) {
            expected.insert(expected.end(), killedAnswer.begin(), killedAnswer.end());
            // In the kill frame the context still exists, so each answered command is also taken
            // off its live list: four lines for each request, eight in all. Once the lobby is gone
            // there is no list to leave, and six lines remain.
            if (inTheKillFrame) expected.push_back("OrvoContext:removeFromLiveCmds");
        }
        EXPECT_EQ(host.printed(), expected);
    }
}

TEST_F(DesktopStageTest, StopUnloadsTheBootstrapWhateverTheFolderForm) {
    start();
    // Held by the test so that isDestroyed can still be read after the state has dropped its
    // context.
    auto lobby = context();
    call("Stage.stop");
    auto unload = host.journal().callsOf("ComponentManager", "unloadComponent");
    ASSERT_EQ(unload.size(), 1u);
    // The folder is given without the final slash here although the load used "libs/mvc/", and the
    // component must still be found and unloaded.
    EXPECT_EQ(unload[0].args, (runtime::Values{"BootStrap", src + "libs/mvc"}));
    EXPECT_FALSE(components->isLoaded("BootStrap"));
    EXPECT_TRUE(lobby->isDestroyed);
    // Unlike after a kill, no frame is needed before the context is gone.
    EXPECT_FALSE(context());
    EXPECT_TRUE(printed("Stage.stop component unloaded"));
}

TEST_F(DesktopStageTest, TouchesGoToPressReleaseOrDragOverTheDisplayScale) {
    start();
    std::vector<std::string> seen;
    for (const char* handler : {"onPress", "onRelease", "onDrag"}) {
        // The handlers are replaced after the stage has started, so a touch must look them up on
        // the stage when it arrives. Each records its name and the coordinates it was given.
        stage()->set(handler, Value(runtime::Function::closure([&seen, handler](runtime::Args args) {
                         seen.push_back(std::string(handler) + " " + runtime::toText(runtime::argAt(args, 0)) + " " +
                                        runtime::toText(runtime::argAt(args, 1)));
                         return Value();
                     })));
    }
    // Coordinates are divided by the scale, each axis by its own: 100 / 2 = 50 and 50 / 4 = 12.5.
    host.settings().displayScale = host::DesktopSettings::Scale{2, 4};
    // Event 0 is a press and 1 a release; 2 and the unlisted 7 both end up as a drag.
    for (int evt : {0, 1, 2, 7})
        EXPECT_TRUE(host.module<host::DesktopScriptController>()->invoke(*state, "touchEvent", {evt, 100, 50, 0, 1}));
    // A zero scale leaves the coordinates as they are.
    host.settings().displayScale = host::DesktopSettings::Scale{0, 0};
    host.module<host::DesktopScriptController>()->invoke(*state, "touchEvent", {0, 100, 50, 0, 1});
    EXPECT_EQ(seen, (std::vector<std::string>{"onPress 50 12.5", "onRelease 50 12.5", "onDrag 50 12.5",
                                              "onDrag 50 12.5", "onPress 100 50"}));
}
