/*
 * Runs popup scripts made of C++ closures through the popup module and follows a popup from init
 * through its announcement, its close and release to the next one in the queue. A test calls add()
 * to put a script in place and get its Trace, then open() to show it and press() to click its
 * buttons. The closures write to the Trace, which the test shares with them, so it can still be
 * read after the popup and its script state are gone. Since a script is loaded by its popup's
 * name, add() comes before open().
 */
#include "host/desktop/DesktopPopup.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopAppConfig.h"
#include "host/desktop/DesktopScriptController.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "host/modules/Timer.h"
#include "popups/PopupFixture.h"
#include "runtime/Function.h"

namespace {

using namespace popuptest;
using runtime::Function;

// What the test scripts saw.
struct Trace {
    // One word per event in the order it happened, so a test can compare whole sequences, such as
    // a release that must follow the end of the click handler.
    std::vector<std::string> lines;
    TableRef record;  // the init record, without `this`
    bool thisIsHandle = false;
    bool hadLogDebug = false;
    // Counts calls of `update` made between init and release.
    int updates = 0;
};

// How the script treats the back key. With Undefined the global onBackPressed does not exist at
// all, which is a different case from a handler that answers nothing, as ClosesItself does.
enum class Back { Undefined, True, ClosesItself };
struct Script {
    // What moduleInit answers. "fail" makes the host release the popup without ever showing it.
    Value answer = "success";
    Back back = Back::Undefined;
    // The global `update` is defined either way; registering it is what makes the frames call it.
    bool registersUpdate = false;
};

// Gets a module the way a script of this state would, through bindModule, and casts it to the
// wanted type. The pointer is empty if the module bound under that name is of another type.
template <class T>
std::shared_ptr<T> bound(runtime::ScriptState& state, const char* name) {
    return std::dynamic_pointer_cast<T>(state.bindModule(name));
}

// A popup script: every instance listens to "PING" without an id and runs a repeating timer, both tracing, so
// that a test sees whether they end with the popup; "closeBtn" closes, "okBtn" closes twice.
runtime::ModuleLoader testScript(Script spec, std::shared_ptr<Trace> trace) {
    // The loader runs again for each popup opened under this name. Every run defines the globals
    // afresh in the new state but writes to the same Trace, so a second showing adds to `lines`
    // and replaces `record`.
    return [spec, trace](runtime::ScriptState& state, const std::string&) -> Value {
        trace->hadLogDebug = state.global("logDebug").isFunction();
        // A plain pointer, valid only as long as the state lives. The listener, the timer and the
        // globals that use it must therefore end with the state, which the tests on closing check.
        auto* s = &state;
        state.setGlobal(
            "moduleInit", Value(Function::closure([spec, trace, s](runtime::Args args) -> Value {
                TableRef record = runtime::argAt(args, 0).asTable();
                trace->lines.push_back("init");
                trace->thisIsHandle = record->get("this").as<host::PopupHandle>() != nullptr;
                trace->record = Table::make();
                record->forEach([&](const Value& k, const Value& v) {
                    // The handle stays out of the copy, so the Trace does not hold on to a popup
                    // that has been closed.
                    if (k != Value("this")) trace->record->set(k, v);
                });
                Value self = record->get("this");
                // Makes a click handler that calls closePopup `times` times with the popup's own
                // handle. The "handler returned" entry after the loop shows whether the release
                // waited for the handler to finish or cut into it.
                auto closer = [trace, s, self](int times) {
                    return Function::closure([trace, s, self, times](runtime::Args) -> Value {
                        trace->lines.push_back("click");
                        for (int i = 0; i < times; ++i) (*s->global("closePopup").asFunction())({self});
                        trace->lines.push_back("handler returned");
                        return {};
                    });
                };
                auto scene = bound<host::GameScene>(*s, "GameScene")->getSceneById(record->get("sceneName"));
                // Without a scene only the buttons are left out; the listener and the timer below
                // are still set up.
                if (scene) {
                    scene->addEventListener("closeBtn", {}, closer(1));
                    scene->addEventListener("okBtn", {}, closer(2));
                }
                bound<host::Events>(*s, "Events")
                    ->listenTo("PING", {}, Function::closure([trace](runtime::Args) -> Value {
                                   trace->lines.push_back("ping");
                                   return {};
                               }));
                bound<host::Timer>(*s, "Timer")
                    ->createTimer(0.5, 0, {}, Function::closure([trace](runtime::Args) -> Value {
                                      trace->lines.push_back("tick");
                                      return {};
                                  }));
                // The first name is the callback the host asks for, the second the global function
                // to call for it; here they happen to be equal.
                if (spec.registersUpdate)
                    bound<host::ScriptController>(*s, "ScriptController")->registerCallback("update", "update");
                // `_module` marks the script as live, and `_this` keeps the handle for
                // onBackPressed, whose closure is made at load time, before init has received any
                // record.
                s->setGlobal("_module", Value(Table::make()));
                s->setGlobal("_this", self);
                return spec.answer;
            })));
        // Clearing `_module` ends the counting in `update`, so release is the exact end of the
        // live phase that init began.
        state.setGlobal("moduleRelease", Value(Function::closure([trace, s](runtime::Args) -> Value {
                            trace->lines.push_back("release");
                            s->setGlobal("_module", {});
                            return {};
                        })));
        state.setGlobal("update", Value(Function::closure([trace, s](runtime::Args) -> Value {
                            if (s->global("_module").truthy()) ++trace->updates;
                            return {};
                        })));
        if (spec.back != Back::Undefined)
            state.setGlobal("onBackPressed", Value(Function::closure([spec, trace, s](runtime::Args) -> Value {
                                trace->lines.push_back("back");
                                if (spec.back == Back::True) return true;
                                // Runs its own close path and answers nothing.
                                (*s->global("closePopup").asFunction())({s->global("_this")});
                                return {};
                            })));
        // This answers the load only. Whether the popup is shown depends on what moduleInit
        // answers later.
        return true;
    };
}

// Adds script registration and a shared scene to PopupFixture. The test framework builds a new
// fixture for each test, so queue, scripts and recorded events start over every time.
struct DesktopPopupTest : PopupFixture {
    std::shared_ptr<Trace> add(const std::string& name, Script spec = {}) {
        auto trace = std::make_shared<Trace>();
        // Popup scripts are found under "popups/" plus the script name, so `name` has to match the
        // one given to open().
        testScripts->add("popups/" + name, testScript(spec, trace));
        return trace;
    }
    // Test scripts share one scene file.
    void open(const std::string& name, const TableRef& record = Table::make()) { show(name, record, "TestPopup.json"); }
};

using Lines = std::vector<std::string>;

TEST_F(DesktopPopupTest, TheInitRecordIsACopyOfTheOpenersWithTheCommonFields) {
    auto trace = add("Plain");
    // `uId` clashes with one of the common fields. The popup sees a number in its place, while the
    // opener's own record keeps "mine".
    auto opener = Table::record({{"amount", 5}, {"nested", Value(Table::record({{"a", 1}}))}, {"uId", "mine"}});
    open("Plain", opener);

    ASSERT_EQ(trace->lines, Lines{"init"});
    EXPECT_TRUE(trace->hadLogDebug);  // the log functions of `globals` are there before the script loads
    EXPECT_TRUE(trace->thisIsHandle);
    const auto& r = trace->record;
    EXPECT_EQ(r->get("amount"), Value(5));
    // The scene goes by its file name without the ending: TestPopup.json gives "TestPopup", which
    // is also the id used to look it up.
    EXPECT_EQ(r->get("sceneName"), Value("TestPopup"));
    EXPECT_EQ(r->get("assetsPath"), Value(std::string(ORVO_TEST_DATA) + "/popups/Plain/"));
    EXPECT_TRUE(r->get("uId").isNumber());
    EXPECT_EQ(r->get("popupX"), Value(0));
    EXPECT_EQ(r->get("popupY"), Value(0));
    EXPECT_EQ(r->get("popupWidth"), Value(600));
    EXPECT_EQ(r->get("popupHeight"), Value(400));
    // The opener's record is not the popup's: nothing was added to it, and its tables are not shared.
    EXPECT_EQ(opener->get("uId"), Value("mine"));
    EXPECT_TRUE(opener->get("sceneName").isNil());
    EXPECT_NE(r->get("nested").asTable(), opener->get("nested").asTable());

    // A second popup gets a fresh id.
    Value first = r->get("uId");
    ASSERT_TRUE(press("closeBtn"));
    // This init replaces trace->record, to which `r` refers, so the first id had to be taken out
    // beforehand.
    open("Plain");
    EXPECT_NE(trace->record->get("uId"), first);
}

// Follows a single popup through its whole life and fixes the order of its steps, above all that
// closePopup only asks for the close and the release comes once the click handler is done.
TEST_F(DesktopPopupTest, OnScreenItIsAnnouncedAndClosingReleasesItAfterTheHandlerReturned) {
    auto trace = add("Plain");
    open("Plain");
    ASSERT_TRUE(popups->isPopupShown());
    // Held past the close, so that its validity can still be asked once the popup has released it.
    auto shown = scene();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(scenes->isOnManager(shown));
    auto loaded = dispatched("POPUP_LOADED");
    ASSERT_EQ(loaded.size(), 1u);
    // POPUP_LOADED carries the popup's `uId`, whereas POPUP_DISPLAYED below names the scene;
    // listeners have to match on different fields.
    EXPECT_EQ(loaded[0].asTable()->get("popupId"), trace->record->get("uId"));
    auto displayed = dispatched("POPUP_DISPLAYED");
    ASSERT_EQ(displayed.size(), 1u);
    EXPECT_EQ(displayed[0].asTable()->get("sceneId"), Value("TestPopup"));

    auto events = host.module<host::Events>();
    events->dispatch("PING");
    // The script's timer fires every 0.5 s, so 0.6 s brings exactly one tick and the second would
    // be due at 1.0 s.
    host.frame(0.6);
    EXPECT_EQ(trace->lines, (Lines{"init", "ping", "tick"}));

    ASSERT_TRUE(press("closeBtn"));
    EXPECT_EQ(trace->lines, (Lines{"init", "ping", "tick", "click", "handler returned", "release"}));
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_FALSE(popups->shownState());
    EXPECT_FALSE(shown->isValid());  // released with the popup
    EXPECT_FALSE(scenes->getSceneById(Value("TestPopup")));
    EXPECT_EQ(dispatched("POPUP_CLOSED").size(), 1u);
    // Nothing was waiting, so one close sends both events.
    EXPECT_EQ(dispatched("LAST_POPUP_CLOSED").size(), 1u);

    // Its id-less listener and its timer went with its state.
    events->dispatch("PING");
    host.frame(1);
    // A surviving timer would have ticked during that full second, and a surviving listener would
    // have added "ping", so "release" as the last entry rules out both.
    EXPECT_EQ(trace->lines.back(), "release");
    EXPECT_EQ(events->listenerCount("PING"), 0u);
}

// "okBtn" calls closePopup twice within one click. Both calls reach the journal, but the popup is
// released and announced as closed once.
TEST_F(DesktopPopupTest, ASecondClosePopupOfTheSamePopupDoesNothing) {
    auto trace = add("Plain");
    open("Plain");
    ASSERT_TRUE(press("okBtn"));
    EXPECT_EQ(count("Popup", "closePopup"), 2u);
    EXPECT_EQ(std::count(trace->lines.begin(), trace->lines.end(), "release"), 1);
    EXPECT_EQ(dispatched("POPUP_CLOSED").size(), 1u);
}

// One popup is on screen at a time, and the others wait in the order they were asked for.
// LAST_POPUP_CLOSED is about the queue running empty, not about each close.
TEST_F(DesktopPopupTest, PopupsAskedWhileOneIsOnScreenWaitTheirTurnInOrder) {
    auto a = add("First");
    auto b = add("Second");
    auto c = add("Third");
    open("First");
    open("Second");
    open("Third");
    EXPECT_EQ(a->lines, Lines{"init"});
    EXPECT_TRUE(b->lines.empty());  // its script is not even loaded yet
    // The popup on screen is not counted: three were asked for, one is shown, two wait.
    EXPECT_EQ(popups->waiting(), 2u);

    ASSERT_TRUE(press("closeBtn"));
    // The next popup opens within the same click that closed the one before, with no frame in
    // between.
    EXPECT_EQ(b->lines, Lines{"init"});
    EXPECT_TRUE(c->lines.empty());
    EXPECT_EQ(dispatched("LAST_POPUP_CLOSED").size(), 0u);
    ASSERT_TRUE(press("closeBtn"));
    ASSERT_TRUE(press("closeBtn"));
    EXPECT_EQ(c->lines.back(), "release");
    EXPECT_EQ(dispatched("POPUP_CLOSED").size(), 3u);
    // Three closes but a single last one, since the first two still had a successor.
    EXPECT_EQ(dispatched("LAST_POPUP_CLOSED").size(), 1u);
}

TEST_F(DesktopPopupTest, APopupAnsweringFailIsNeverShownAndTheNextOneOpens) {
    auto failing = add("Failing", {.answer = "fail"});
    auto next = add("Next");
    open("Failing");
    open("Next");
    // A failed init is still followed by moduleRelease, so a script can undo there what its init
    // began.
    EXPECT_EQ(failing->lines, (Lines{"init", "release"}));
    EXPECT_EQ(next->lines, Lines{"init"});
    auto loaded = dispatched("POPUP_LOADED");
    // The only announcement belongs to "Next". A popup that fails is neither announced as loaded
    // nor, further down, as closed.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].asTable()->get("popupId"), next->record->get("uId"));
    EXPECT_EQ(dispatched("POPUP_CLOSED").size(), 0u);
    // Its listener went with its state at once.
    host.module<host::Events>()->dispatch("PING");
    EXPECT_EQ(failing->lines.back(), "release");
    // The scene of the failed popup must not stay behind under the one now shown.
    EXPECT_EQ(scenes->onScreen().size(), 1u);
}

// backPressed() answers true whenever a popup takes the key, even one without a handler, so the
// key goes no further. Whether the popup closes is left to its script.
TEST_F(DesktopPopupTest, TheBackKeyGoesToOnBackPressedAndTheHostNeverClosesThePopupItself) {
    struct Case {
        const char* name;
        Back back;
        Lines after;
        bool open;
    };
    for (const Case& c :
         {Case{"NoHandler", Back::Undefined, {"init"}, true}, Case{"KeepsOpen", Back::True, {"init", "back"}, true},
          Case{"ClosesItself", Back::ClosesItself, {"init", "back", "release"}, false}}) {
        SCOPED_TRACE(c.name);
        auto trace = add(c.name, {.back = c.back});
        open(c.name);
        EXPECT_TRUE(popups->backPressed());
        EXPECT_EQ(trace->lines, c.after);
        EXPECT_EQ(popups->isPopupShown(), c.open);
        if (c.open) {
            // A popup left open would keep the next case waiting in the queue, and its script
            // would never run.
            ASSERT_TRUE(press("closeBtn"));
        }
    }
    EXPECT_FALSE(popups->backPressed());  // none on screen
}

TEST_F(DesktopPopupTest, InGuideModeTheBackKeyIsTheBusEventBackBtn) {
    auto trace = add("KeepsOpen", {.back = Back::True});
    open("KeepsOpen");
    host.module<host::DesktopAppConfig>()->setValue("isGuideActive", true);
    // False here although a popup is on screen: guide mode bypasses the script's handler, and one
    // "backBtn" event goes out instead.
    EXPECT_FALSE(popups->backPressed());
    EXPECT_EQ(trace->lines, Lines{"init"});
    EXPECT_EQ(dispatched("backBtn").size(), 1u);
}

TEST_F(DesktopPopupTest, ARegisteredUpdateRunsEachFrameUntilRelease) {
    auto ticking = add("Ticking", {.registersUpdate = true});
    auto quiet = add("Quiet");
    open("Ticking");
    host.frame(0.1);
    host.frame(0.1);
    // One call per frame whatever its length, so two frames give 2.
    EXPECT_EQ(ticking->updates, 2);
    ASSERT_TRUE(press("closeBtn"));
    EXPECT_FALSE(host.module<host::DesktopScriptController>()->callbackFunction(popups->shownState(), "update"));
    // Once "Ticking" is gone, a frame under another popup must reach neither its update nor that
    // of "Quiet", which defines the global without registering it.
    open("Quiet");
    host.frame(0.1);
    EXPECT_EQ(ticking->updates, 2);
    EXPECT_EQ(quiet->updates, 0);  // it never registered
}

TEST_F(DesktopPopupTest, AnUnknownNameOrAMissingSceneOpensNothing) {
    auto trace = add("Plain");
    popups->showPopup("sp_42", Value(Table::make()), true);
    // The call is journalled even though the name leads nowhere.
    EXPECT_EQ(count("Popup", "showPopup"), 1u);
    EXPECT_TRUE(printed("Popup: no popup named sp_42; nothing is shown"));

    // The entry holds script, scene and assets folder in that order. This one points a known
    // script at a scene that does not exist.
    popups->setEntry("Plain", {"Plain", kPopupScenes + "/missing.json", "assets/"});
    popups->showPopup("Plain", {}, {});
    EXPECT_TRUE(printed("[ERROR] Popup: the scene " + kPopupScenes +
                        "/missing.json of Plain cannot be loaded; the "
                        "popup is not opened"));
    // The scene is loaded before moduleInit is called, so a missing one leaves the script without
    // an init and nothing to release.
    EXPECT_TRUE(trace->lines.empty());
    EXPECT_FALSE(popups->isPopupShown());
    EXPECT_TRUE(dispatched("POPUP_LOADED").empty());
}

TEST_F(DesktopPopupTest, NamesMapToScriptsOfThePopupFolder) {
    add("TosReAcceptPopup");
    add("NewLevelUpPopup");
    EXPECT_EQ(popups->entryFor("NewLevelUpPopup")->script, "NewLevelUpPopup");
    // This name differs from its script's, so it has to be translated, and the scene then follows
    // the script's name, not the one asked for.
    auto tos = popups->entryFor("tosStartReAccept");
    ASSERT_TRUE(tos);
    EXPECT_EQ(tos->script, "TosReAcceptPopup");
    EXPECT_EQ(tos->scene, kPopupScenes + "/TosReAcceptPopup.json");
    EXPECT_FALSE(popups->entryFor("sp_42"));
    EXPECT_FALSE(popups->entryFor(""));

    // A bundled popup reads its assets from the folder it is given.
    auto trace = add("Bundled");
    popups->setEntry("bundled", {"Bundled", kPopupScenes + "/TestPopup.json", "unused/"});
    popups->showBundledPopup("bundled", "tosStartAcceptPopup/");
    ASSERT_TRUE(trace->record);
    // The folder passed to the call wins over the entry's own "unused/", and it is placed under
    // the same popups folder as the others.
    EXPECT_EQ(trace->record->get("assetsPath"), Value(std::string(ORVO_TEST_DATA) + "/popups/tosStartAcceptPopup/"));
}

}  // namespace
