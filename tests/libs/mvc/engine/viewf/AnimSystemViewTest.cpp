/*
 * Takes AnimSystemView through load, use and unload on a host with a scene module, and checks its
 * fields and the calls in the host's journal. A load finds or creates a scene, then a main entity
 * on it, which buttons, texts and states go through. An owned scene joins the manager at load and
 * leaves it at unload; an adopted one is held by a reference while the view is loaded. An
 * asynchronous load ends in a host callback, whose event is heard at once, while button events
 * wait for the context's next update.
 */
#include "libs/mvc/engine/viewf/AnimSystemView.h"

#include <gtest/gtest.h>

#include "host/modules/Events.h"
#include "host/scene/FrameGameScene.h"
#include "host/test/JournalQueries.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/registerFramework.h"
#include "runtime/ModuleCatalog.h"
#include "util/UtilFixture.h"

using orvo::AnimSystemView;
using orvo::Event;
using runtime::Function;
using runtime::Table;
using runtime::Value;

namespace {

const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes";
const std::string kConfig = std::string(ORVO_TEST_DATA) + "/mvc/anim/";

orvo::Listener listener(const Value& self, const runtime::FunctionRef& fn) { return {self, fn, {}, false}; }

struct AnimContext : orvo::Context {
    void init(const runtime::TableRef& params) override {
        feature = "anim";
        Context::init(params);
    }
};

// A context built from the test package's configuration files, on a host with the scene module.
struct AnimViews : ::testing::Test, testutil::UtilState {
    // The context is built last, from the configuration files, when the scene module and the
    // framework's modules are already in place for it to use.
    AnimViews() {
        host.addModule(std::make_shared<testutil::RecordingAnalytics>(host.journal()));
        scenes = std::make_shared<host::FrameGameScene>(host, host.journal());
        host.addModule(scenes);
        scenes->setAssetRoot(kScenes);
        auto catalog = std::make_shared<runtime::ModuleCatalog>();
        orvo::registerFramework(*catalog);
        state.mount("/src/", catalog);
        state.setSearchPath("/src/libs/mvc/engine/viewf/?.lua");
        auto params = Table::make();
        for (const char* kind : {"model", "view", "control", "service"}) {
            params->set(std::string(kind) + "File", std::string(kind) + "Config");
            params->set(std::string(kind) + "Path", kConfig);
        }
        context = runtime::make<AnimContext>(params);
        // Calls made while the context was built are dropped, so a test counts from zero.
        host.journal().clear();
        host.clearPrinted();
    }
    // The context is destroyed here while the host and its scene module still exist; they go only
    // after this body has run.
    ~AnimViews() override { context->destroy(); }

    // Each call gives a new view, even for a name used before; null when the factory's result is
    // not an AnimSystemView.
    std::shared_ptr<AnimSystemView> view(const char* name) {
        return std::dynamic_pointer_cast<AnimSystemView>(context->factory->getView(name, Value(context)));
    }
    // Events of the context's manager, as their listener gets them.
    std::vector<runtime::TableRef> heard;
    void listen(const char* eventId) {
        // The event is read as the last argument because a listener with a self reference gets
        // that reference first.
        context->eventManager->addListener(eventId, listener({}, Function::closure([this](runtime::Args args) {
                                                                 heard.push_back(args.back().asTable());
                                                                 return Value();
                                                             })));
    }
    size_t count(const char* module, const char* call) const { return host::countOf(host.journal(), module, call); }
    // i counts calls of that one name from zero, in the order they were made; at throws when there
    // was no such call.
    runtime::Values argsOf(const char* module, const char* call, size_t i = 0) const {
        return host.journal().callsOf(module, call).at(i).args;
    }

    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<AnimContext> context;
};

}  // namespace

TEST_F(AnimViews, AnOwnedViewLoadsItsSceneOnScreenAndTakesItOffAtUnload) {
    auto v = view("owned");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->load());
    EXPECT_TRUE(v->loadComplete);
    EXPECT_EQ(v->loadingState, Value("complete"));
    // A registered scene of that id is looked for first; none exists, so the file is loaded and
    // its name serves as the scene's id.
    EXPECT_EQ(argsOf("GameScene", "getSceneById"), (runtime::Values{"anim.json"}));
    EXPECT_EQ(argsOf("GameScene", "createFromFile"), (runtime::Values{"anim.json", "", false, false, "anim.json"}));
    auto scene = v->_gameScene;
    EXPECT_EQ(argsOf("GameScene", "addToManager"), (runtime::Values{host::Journal::ref(scene), 0}));
    EXPECT_EQ(v->_mainEntity, scene->get("panel"));

    // The drivers reach the main entity; the enabled look keeps the pairing the assets are made with.
    auto panel = v->_mainEntity;
    v->show();
    v->enable();
    EXPECT_EQ(panel->getState(), Value("DISABLED"));
    v->disable();
    EXPECT_EQ(panel->getState(), Value("ENABLED"));
    v->setPosition(4, 5);
    EXPECT_EQ(panel->x(), 4);

    EXPECT_TRUE(v->unload());
    EXPECT_TRUE(v->shown);  // hidden, but the flag stays
    // Index 1 is the second visible call: the first came from show, this one from unload.
    EXPECT_EQ(argsOf("Entity", "visible", 1), (runtime::Values{host::Journal::ref(panel), false}));
    EXPECT_EQ(count("GameScene", "removeFromManager"), 1u);
    EXPECT_FALSE(scene->isValid());
    EXPECT_FALSE(v->_gameScene || v->_mainEntity);
    EXPECT_TRUE(v->loadingState.isNil());

    EXPECT_TRUE(v->load());  // a fresh scene
    EXPECT_EQ(count("GameScene", "createFromFile"), 2u);
    v->unload();
}

TEST_F(AnimViews, AnOwnedViewAdoptsARegisteredSceneAndCreatesAMissingMainEntity) {
    auto registered = scenes->createFromFile("anim.json", "", false, false, "animTpl");
    auto v = view("fromTemplate");  // addEntityToScene configured false
    EXPECT_TRUE(v->load());
    EXPECT_EQ(v->_gameScene, registered);
    EXPECT_EQ(count("GameScene", "createFromFile"), 1u);  // the test's own
    EXPECT_EQ(argsOf("GameScene", "addToManager"), (runtime::Values{host::Journal::ref(registered), 0}));
    // The entity is asked for by name first; the scene has no made, so it is built from the
    // template under that name.
    EXPECT_EQ(argsOf("Scene", "get"), (runtime::Values{host::Journal::ref(registered), "made"}));
    // An owned scene gets the entity placed on it all the same.
    EXPECT_EQ(argsOf("Scene", "createEntity"),
              (runtime::Values{host::Journal::ref(registered), "panelTpl", 3, "made", true, Value()}));
    EXPECT_EQ(registered->get("made"), v->_mainEntity);
    v->unload();
}

TEST_F(AnimViews, AnAsyncLoadEndsInItsCallbackWithAPushedEvent) {
    auto v = view("ownedAsync");
    bool entityWhenHeard = false;
    context->eventManager->addListener(AnimSystemView::LOADING_SCENE_COMPLETED_EVENT,
                                       listener({}, Function::closure([&](runtime::Args args) {
                                                    heard.push_back(args.back().asTable());
                                                    // Noted inside the listener, because after the frame
                                                    // the entity would be there whichever came first,
                                                    // the event or the entity.
                                                    entityWhenHeard = v->_mainEntity != nullptr;
                                                    return Value();
                                                })));
    // False here means not finished yet, not failed; loadingState tells the two apart.
    EXPECT_FALSE(v->load());
    EXPECT_EQ(v->loadingState, Value("loading"));
    EXPECT_FALSE(v->_mainEntity);
    EXPECT_EQ(count("GameScene", "addToManager"), 0u);
    auto asked = argsOf("GameScene", "createFromFileAsync");
    ASSERT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked[0], Value("anim.json"));
    EXPECT_EQ(asked[2], host::Journal::ref(v));
    EXPECT_EQ(asked[4], Value("animAsync"));
    EXPECT_EQ(asked[7], Value("animAsync"));

    host.frame(0.1);  // the load ends; the context has not processed its queue
    // Heard without an update, so this event goes straight to its listeners and skips the queue;
    // VIEW_LOAD_COMPLETE, checked below, is the one that waits there.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(entityWhenHeard);
    const auto& payload = Event::payload(heard[0]).asTable();
    EXPECT_EQ(payload->get("success"), Value(true));
    EXPECT_EQ(payload->get("sceneId"), Value("animAsync"));
    EXPECT_EQ(Event::dispatcher(heard[0]), Value(v));
    EXPECT_EQ(v->loadingState, Value("complete"));
    EXPECT_TRUE(v->loadComplete);
    EXPECT_EQ(argsOf("GameScene", "addToManager"), (runtime::Values{host::Journal::ref(v->_gameScene), 0}));
    EXPECT_EQ(v->_mainEntity, v->_gameScene->get("panel"));
    EXPECT_EQ(context->eventManager->queuedEvents(), 1u);  // VIEW_LOAD_COMPLETE is posted
    v->unload();
}

TEST_F(AnimViews, UnloadsDuringAnAsyncLoadLeaveTheHandleToTheCallback) {
    listen(AnimSystemView::LOADING_SCENE_COMPLETED_EVENT);
    auto v = view("ownedAsync");
    v->load();
    auto pending = v->_gameScene;
    v->unload();
    v->unload();  // twice: the pending load still keeps its handle
    EXPECT_EQ(count("GameScene", "removeFromManager"), 0u);
    // The host still has to deliver this load, so unloading only clears the state and keeps the
    // handle for the callback to release.
    EXPECT_EQ(v->_gameScene, pending);
    EXPECT_TRUE(v->loadingState.isNil());

    host.frame(0.1);
    // The callback finds the view unloaded and releases the scene without giving it to the
    // manager. loadingState still becomes complete, as the scene did load, while loadComplete
    // stays false because the view did not.
    EXPECT_EQ(count("Scene", "release"), 1u);
    EXPECT_FALSE(pending->isValid());
    EXPECT_FALSE(v->_gameScene);
    EXPECT_EQ(v->loadingState, Value("complete"));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(v->loadComplete);

    // Unloaded and loaded again while pending: the load does nothing, the callback finishes it.
    v->load();
    v->unload();
    EXPECT_FALSE(v->load());
    // Two in the whole test, one for each pending scene: the load after the unload joined the one
    // already running.
    EXPECT_EQ(count("GameScene", "createFromFileAsync"), 2u);
    host.frame(0.1);
    EXPECT_EQ(count("GameScene", "addToManager"), 1u);
    EXPECT_TRUE(v->_mainEntity);
    EXPECT_TRUE(v->loadComplete);
    v->unload();
    EXPECT_EQ(count("GameScene", "removeFromManager"), 1u);
}

TEST_F(AnimViews, AFailedAsyncLoadLetsGoOfItsHandle) {
    listen(AnimSystemView::LOADING_SCENE_COMPLETED_EVENT);
    // With loads held, the test decides when one ends, through failLoad and completeLoad, and no
    // host frame is needed.
    scenes->holdAsyncLoads(true);
    auto v = view("ownedAsync");
    v->load();
    auto pending = v->_gameScene;
    scenes->failLoad(pending);
    EXPECT_EQ(v->loadingState, Value("failed"));
    EXPECT_FALSE(pending->isValid());
    EXPECT_FALSE(v->_gameScene);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(Event::payload(heard[0]).asTable()->get("success"), Value(false));

    // A failed load leaves nothing behind that blocks the next one: a new request goes out and
    // returns false as pending.
    EXPECT_FALSE(v->load());  // tries again
    EXPECT_EQ(count("GameScene", "createFromFileAsync"), 2u);
    EXPECT_TRUE(scenes->completeLoad(v->_gameScene));
    EXPECT_TRUE(v->loadComplete);
    v->unload();
}

TEST_F(AnimViews, AViewThatDoesNotOwnItsSceneKeepsItAndFindsItsEntityAgain) {
    auto shared = scenes->createFromFile("anim.json", "", false, false, "shared");
    auto v = view("adopted");
    EXPECT_TRUE(v->load());
    EXPECT_EQ(count("GameScene", "addToManager"), 0u);
    v->unload();
    EXPECT_EQ(count("GameScene", "removeFromManager"), 0u);
    EXPECT_EQ(v->_gameScene, shared);
    EXPECT_TRUE(shared->isValid());
    EXPECT_TRUE(v->load());
    EXPECT_EQ(count("GameScene", "getSceneById"), 1u);  // the held scene is not looked up again
    EXPECT_EQ(v->_mainEntity, shared->get("panel"));
    v->unload();
}

TEST_F(AnimViews, AdoptingViewsHoldTheSceneOfTheirOwnUntilTheyUnload) {
    auto shared = scenes->createFromFile("anim.json", "", false, false, "shared");
    auto v = view("adopted");
    auto bare = view("adoptedBare");
    EXPECT_TRUE(v->load());
    EXPECT_TRUE(bare->load());
    // Three references now, the creator's and one for each view. The release leaves two, the first
    // unload one, and the second none, at which point the scene becomes invalid.
    EXPECT_EQ(count("Scene", "addRef"), 2u);
    shared->release();  // the creator lets go: the views still hold it
    EXPECT_TRUE(shared->isValid());
    v->unload();
    EXPECT_TRUE(shared->isValid());
    EXPECT_EQ(v->_gameScene, shared);  // kept across the unload, without a reference
    bare->unload();
    EXPECT_FALSE(shared->isValid());

    // Loaded again, the view finds its old scene gone and looks it up again: a new one of that id.
    EXPECT_FALSE(v->load());
    // The kept pointer leads to an invalid scene and no other has the id shared, so the load
    // failed; a failure does not stop the next load from looking again.
    EXPECT_EQ(v->loadingState, Value("failed"));
    auto again = scenes->createFromFile("anim.json", "", false, false, "shared");
    EXPECT_TRUE(v->load());
    EXPECT_EQ(v->_gameScene, again);
    v->unload();
}

TEST_F(AnimViews, AMainEntityTheViewCreatedGoesAtUnload) {
    auto shared = scenes->createFromFile("anim.json", "", false, false, "shared");
    auto v = view("adoptedTemplate");
    EXPECT_TRUE(v->load());
    auto made = v->_mainEntity;
    ASSERT_TRUE(made);
    v->unload();
    EXPECT_FALSE(made->isValid());  // else each load would leave one more behind
    EXPECT_TRUE(shared->isValid());
    EXPECT_TRUE(v->load());
    // The next load builds another entity from the template instead of reviving the removed one.
    EXPECT_NE(v->_mainEntity, made);
    v->unload();

    // A scene handed in at construction: its main entity is looked up at load.
    auto handed = std::dynamic_pointer_cast<AnimSystemView>(
        context->factory->getView("adopted", Value(context), Value(), Value(Table::record({{"gameScene", shared}}))));
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->load());
    EXPECT_EQ(handed->_mainEntity, shared->get("panel"));
    // The second view does not ask by id, because it was given its scene.
    EXPECT_EQ(count("GameScene", "getSceneById"), 1u);  // the first load of the view above only
    shared->release();
    EXPECT_TRUE(shared->isValid());
    // The view took a reference to the handed scene at load as well, so with the creator gone this
    // unload drops the last one.
    handed->unload();
    EXPECT_FALSE(shared->isValid());
}

TEST_F(AnimViews, ButtonsPostTheirEventsAfterTheirSound) {
    auto shared = scenes->createFromFile("anim.json", "", false, false, "shared");
    auto v = view("adopted");
    v->load();
    listen("OK_PRESSED");
    listen("CLOSE_PRESSED");
    EXPECT_TRUE(v->setButton("okBtn", "OK_PRESSED", "Okay", "click"));
    // Without a label the button keeps its text, hence the single setButtonLabel call below; with
    // a sound the scene lacks, the event is posted all the same.
    EXPECT_TRUE(v->setButton("closeBtn", "CLOSE_PRESSED", Value(), "noSuchSound"));
    EXPECT_EQ(shared->get("okBtn")->getText(), Value("Okay"));
    EXPECT_EQ(count("Entity", "setButtonLabel"), 1u);
    auto listenArgs = argsOf("Entity", "addEventListener");
    EXPECT_EQ(listenArgs[4], Value(v->buttonListenerId("okBtn")));
    // rfind with position 0 only matches at the start, so this tests a prefix. What follows it
    // must differ between views, or two views on one shared scene would use the same id.
    EXPECT_EQ(v->buttonListenerId("okBtn").rfind("AnimSystemViewListenerokBtn", 0), 0u);
    EXPECT_NE(v->buttonListenerId("okBtn"), view("adopted")->buttonListenerId("okBtn"));

    scenes->pressButton(shared, "okBtn");
    scenes->pressButton(shared, "closeBtn");
    EXPECT_EQ(argsOf("Scene", "playSound"), (runtime::Values{host::Journal::ref(shared), "click", Value()}));
    EXPECT_EQ(count("Scene", "playSound"), 1u);
    EXPECT_TRUE(heard.empty());  // posted: heard at the next pass
    context->update(0.1, 0.1, 1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(Event::eventId(heard[0]), Value("OK_PRESSED"));
    EXPECT_EQ(Event::dispatcher(heard[0]), Value(v));
    EXPECT_TRUE(Event::payload(heard[0]).asTable()->empty());

    // Ignored: an unknown button, a press while unloaded.
    v->onButtonPressed(Table::record({{"dispatcherId", "title"}}));
    context->update(0.1, 0.1, 1);
    EXPECT_EQ(heard.size(), 2u);

    // Restoring drops the button's other click listeners and makes the view's the one again.
    int other = 0;
    // A foreign listener on the same button; it must be gone after the restore, so other stays 0
    // and heard grows by just the view's event.
    shared->get("panel")->addEventListener("okBtn", Value(), Function::closure([&](runtime::Args) {
                                               ++other;
                                               return Value();
                                           }));
    v->restoreButtonListener("okBtn");
    v->restoreButtonListener("title");  // no record: left alone
    scenes->pressButton(shared, "okBtn");
    context->update(0.1, 0.1, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(heard.size(), 3u);

    v->unload();
    EXPECT_EQ(count("Events", "removeAllEventListeners"), 2u);
    scenes->pressButton(shared, "okBtn");
    v->onButtonPressed(Table::record({{"dispatcherId", "okBtn"}}));
    context->update(0.1, 0.1, 1);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(AnimViews, StateListenersHearTheEndOfTheirStateOnce) {
    scenes->createFromFile("anim.json", "", false, false, "shared");
    auto v = view("adopted");
    v->load();
    auto self = Table::make();
    std::vector<runtime::Values> ends;
    auto record = Function::closure([&](runtime::Args args) {
        ends.emplace_back(args.begin(), args.end());
        return Value();
    });
    EXPECT_TRUE(v->setState("intro", listener(Value(self), record)));
    // True even though no such state exists: the result does not say that the state changed, so
    // getState is checked.
    EXPECT_TRUE(v->setState("missing", listener({}, record)));  // nothing changes
    EXPECT_EQ(v->getState(), Value("intro"));
    for (int i = 0; i < 6; ++i) host.frame(0.25);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0][0], Value(self));
    EXPECT_EQ(ends[0][1].asTable()->get("stateId"), Value("intro"));
    // The view removes the host's listener after the first end, which is what makes it hear the
    // state once.
    EXPECT_EQ(count("Entity", "removeStateEndEventListener"), 1u);

    // A later state without a listener clears the held one; its end removes nothing.
    v->setState("intro", listener({}, record));
    // This drops the listener set one line up, so neither the cut-off intro nor the end of outro
    // reaches record.
    v->setState("outro");
    for (int i = 0; i < 6; ++i) host.frame(0.25);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(count("Entity", "removeStateEndEventListener"), 1u);

    // A listener that sets the next state with a listener of its own: both are heard.
    v->setState("outro", listener({}, Function::closure([&](runtime::Args args) {
                                      ends.emplace_back(args.begin(), args.end());
                                      // Set from inside the callback for outro's end: the view has
                                      // to let go of the old listener before calling it, or
                                      // clearing afterwards would take this new one with it.
                                      v->setState("intro", listener({}, record));
                                      return Value();
                                  })));
    for (int i = 0; i < 8; ++i) host.frame(0.25);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[2].size(), 1u);  // without a self reference: the event alone
    EXPECT_EQ(ends[2][0].asTable()->get("stateId"), Value("intro"));
    v->unload();
}

TEST_F(AnimViews, WithoutAMainEntityNothingReachesTheHost) {
    auto v = view("noEntity");
    EXPECT_FALSE(v->load());  // the scene loads, but has no "ghost" and no template "_no_template"
    EXPECT_TRUE(v->_gameScene);
    // Dropped so that the loop below sees only calls made after the failed load.
    host.journal().clear();
    EXPECT_FALSE(v->show());
    EXPECT_FALSE(v->disable());
    EXPECT_FALSE(v->setButton("okBtn", "E"));
    EXPECT_FALSE(v->setButtonState("okBtn", "disabled"));
    EXPECT_FALSE(v->setText("title", "x"));
    EXPECT_FALSE(v->setState("intro"));
    EXPECT_FALSE(v->playAnimations("intro"));
    EXPECT_TRUE(v->getState().isNil());
    v->setPosition(1, 2);
    v->restoreButtonListener("okBtn");
    // Returning false is not enough; the host's entity module must not have been called either.
    for (const auto& c : host.journal().calls()) EXPECT_NE(c.module, "Entity") << c.call;
    v->unload();

    // With the entity: a child the entity lacks is refused before any host call on it.
    auto w = view("owned");
    w->load();
    host.journal().clear();
    EXPECT_FALSE(w->setButtonState("nowhere", "disabled"));
    EXPECT_EQ(count("Entity", "setButtonState"), 0u);
    EXPECT_TRUE(w->setButtonState("okBtn", "disabled"));
    EXPECT_EQ(w->_mainEntity->get("okBtn")->getButtonState(), Value("disabled"));
    EXPECT_TRUE(w->setText("title", "Hello"));
    EXPECT_EQ(w->_mainEntity->get("title")->getText(), Value("Hello"));
    EXPECT_TRUE(w->playAnimations("outro", true));
    // Playing a state's animations also makes it the current state.
    EXPECT_EQ(w->getState(), Value("outro"));
    w->unload();
}
