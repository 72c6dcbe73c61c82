#include "host/scene/FrameGameScene.h"

#include "host/core/FrameTweener.h"
#include "host/scene/SceneFixture.h"

using runtime::Table;
using runtime::Value;
using scenetest::Calls;

namespace {
using GameScenes = scenetest::SceneFixture;
}  // namespace

TEST_F(GameScenes, ScenesAreRegisteredUnderTheirIds) {
    auto named = scenes->createFromFile("menu.json", "", false, false, "lobbyMenu");
    auto byFileId = scenes->createFromFile("menu", "");  // found with ".json"
    auto byName = scenes->createFromFile("odd.json", scenetest::kScenes);
    EXPECT_EQ(scenes->getSceneById("lobbyMenu"), named);
    EXPECT_EQ(scenes->getSceneById("menu"), byFileId);
    EXPECT_EQ(scenes->getSceneById("odd"), byName);
    EXPECT_EQ(scenes->getSceneById("nowhere"), nullptr);
    EXPECT_EQ(scenes->getSceneById(Value()), nullptr);

    host.clearPrinted();
    EXPECT_EQ(scenes->createFromFile("broken.json", ""), nullptr);
    EXPECT_EQ(scenes->createFromFile("nowhere.json", ""), nullptr);
    EXPECT_EQ(scenes->createFromFile(Value(), ""), nullptr);
    EXPECT_TRUE(printedPart("/broken.json\": not JSON"));
    EXPECT_TRUE(printedPart("GameScene.createFromFile: cannot load \"" + scenetest::kScenes + "/nowhere.json\""));
    EXPECT_TRUE(printedPart("GameScene.createFromFile: no scene file named"));

    auto again = scenes->createFromFile("menu.json", "");
    EXPECT_EQ(scenes->getSceneById("menu"), again);
    EXPECT_TRUE(printedPart("the scene id \"menu\" now names another scene"));
    EXPECT_TRUE(byFileId->isValid());  // still alive, only no longer found by id
    again->release();
    EXPECT_EQ(scenes->getSceneById("menu"), nullptr);

    auto calls = host.journal().callsOf("GameScene", "createFromFile");
    EXPECT_EQ(calls[0].args, (runtime::Values{"menu.json", "", false, false, "lobbyMenu"}));
}

TEST_F(GameScenes, TheManagerTakesOverTheCreatorsReference) {
    auto shown = menu();
    scenes->addToManager(shown, 0);
    scenes->addToManager(shown, "kGuideLayer");  // moves, holds no second reference
    auto kept = scenes->createEmptyScene("highlightScene", "1136_640");
    host.clearPrinted();
    scenes->printAllActiveScenes();
    EXPECT_EQ(host.printed(),
              (std::vector<std::string>{"GameScene: active scenes",
                                        "  layer kGuideLayer: \"menu\" (" + scenetest::kScenes + "/menu.json)"}));

    // Never put on the manager: taking it off is tolerated and changes nothing.
    scenes->removeFromManager(kept);
    EXPECT_TRUE(kept->isValid());
    EXPECT_TRUE(printedPart("GameScene.removeFromManager: the scene \"highlightScene\" is not on the manager"));

    scenes->removeFromManager(shown);
    EXPECT_FALSE(shown->isValid());
    EXPECT_EQ(scenes->getSceneById("menu"), nullptr);
    EXPECT_FALSE(scenes->isOnManager(shown));

    // One reference more keeps a scene through its removal.
    auto held = menu();
    held->addRef();
    scenes->addToManager(held, 2);
    scenes->removeFromManager(held);
    EXPECT_TRUE(held->isValid());
    held->release();
    EXPECT_FALSE(held->isValid());
    scenes->addToManager(held);
    EXPECT_TRUE(printedPart("GameScene.addToManager: released scene \"menu\""));
    EXPECT_EQ(scenes->liveScenes(), 1u);
}

TEST_F(GameScenes, AnAsyncLoadCallsBackOnceOnALaterFrame) {
    auto owner = Table::make();
    Calls loaded;
    auto scene = scenes->createFromFileAsync("menu.json", "", owner, loaded.fn(), "loader", false, false, "asyncMenu");
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->loaded());
    EXPECT_EQ(scenes->getSceneById("asyncMenu"), nullptr);
    EXPECT_EQ(scene->get("main"), nullptr);
    EXPECT_EQ(loaded.size(), 0u);
    frames(3);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.list[0][0], Value(owner));
    EXPECT_EQ(loaded.field(0, "success"), Value(true));
    EXPECT_EQ(loaded.field(0, "sceneId"), Value("asyncMenu"));
    EXPECT_EQ(scenes->getSceneById("asyncMenu"), scene);
    EXPECT_NE(scene->get("main"), nullptr);

    auto missing = scenes->createFromFileAsync("nowhere.json", "", owner, loaded.fn());
    ASSERT_NE(missing, nullptr);
    frames(2);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.field(1, "success"), Value(false));
    EXPECT_EQ(scenes->createFromFileAsync("", "", owner, loaded.fn()), nullptr);
}

TEST_F(GameScenes, AnAsyncLoadNeverCallsBackAfterItsSceneOrItsStateIsGone) {
    Calls loaded;
    auto released = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn());
    released->release();
    auto& other = host.createState("other");
    {
        runtime::CurrentState inOther(other);
        scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn());
    }
    host.destroyState(other);
    frames(3);
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(scenes->pendingLoads(), 0u);
}

TEST_F(GameScenes, HeldLoadsWaitForTheDriver) {
    scenes->holdAsyncLoads(true);
    Calls loaded;
    auto good = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn(), {}, false, false, "m");
    auto bad = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn(), {}, false, false, "n");
    frames(5);
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(scenes->pendingLoads(), 2u);

    EXPECT_TRUE(scenes->failLoad(bad));
    EXPECT_TRUE(scenes->completeLoad(good));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.field(0, "success"), Value(false));
    EXPECT_EQ(loaded.field(1, "success"), Value(true));
    EXPECT_EQ(scenes->getSceneById("n"), nullptr);  // a failed scene is never registered
    EXPECT_FALSE(scenes->completeLoad(good));       // exactly once
    frames(2);
    EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(GameScenes, AlphaTweensReachTheEntities) {
    auto tweener = host.module<host::FrameTweener>("Tweener");
    ASSERT_TRUE(tweener);
    auto main = menu()->get("main");
    auto tween = tweener->alphaTween(main, 1, 0, 1, "");
    tweener->addTween(tween);
    frames(2);
    EXPECT_DOUBLE_EQ(main->alpha(), 0.5);
    frames(2);
    EXPECT_DOUBLE_EQ(main->alpha(), 1);
    EXPECT_FALSE(host.journal().callsOf("Tweener", "alpha").empty());  // journalled as well
}
