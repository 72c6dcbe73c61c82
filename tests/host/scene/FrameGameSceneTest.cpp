/*
 * Exercises the life of a scene in the scene manager: registration by id, placement on layers,
 * reference counts and asynchronous loading. A scene starts with its creator's reference, the
 * manager adds one per placement, and the scene and its id go when the last reference does. An
 * asynchronous load hands back its scene at once but registers it and calls back only when the
 * load ends, after some frames or when a test ends it by hand. The tests therefore step frames and
 * compare callbacks, printed messages and the journal.
 */
#include "host/scene/FrameGameScene.h"

#include "host/scene/SceneFixture.h"

using runtime::Table;
using runtime::Value;
using scenetest::Calls;

namespace {
using GameScenes = scenetest::SceneFixture;
}  // namespace

TEST_F(GameScenes, ScenesAreRegisteredUnderTheirIds) {
    // The id given here wins over the file's own "menu". With no id given the file's id counts,
    // and for odd.json the id is the file's name without its ending.
    auto named = scenes->createFromFile("menu.json", "", false, false, "lobbyMenu");
    auto byFileId = scenes->createFromFile("menu", "");  // found with ".json"
    auto byName = scenes->createFromFile("odd.json", scenetest::kScenes);
    EXPECT_EQ(scenes->getSceneById("lobbyMenu"), named);
    EXPECT_EQ(scenes->getSceneById("menu"), byFileId);
    EXPECT_EQ(scenes->getSceneById("odd"), byName);
    EXPECT_EQ(scenes->getSceneById("nowhere"), nullptr);
    EXPECT_EQ(scenes->getSceneById(Value()), nullptr);

    host.clearPrinted();
    // An empty folder stands for the fixture's scene folder, as the path in the second message
    // shows. Each failure returns null and prints its reason.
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
    // Releasing the newer holder of the id does not hand it back to the older scene, so the lookup
    // finds nothing although byFileId is still valid.
    again->release();
    EXPECT_EQ(scenes->getSceneById("menu"), nullptr);

    auto calls = host.journal().callsOf("GameScene", "createFromFile");
    // The journal keeps the arguments as they were passed, the empty folder included, not the
    // resolved path.
    EXPECT_EQ(calls[0].args, (runtime::Values{"menu.json", "", false, false, "lobbyMenu"}));
}

TEST_F(GameScenes, TheManagerHoldsAReferenceForEachPlacement) {
    auto shown = menu();
    scenes->addToManager(shown, 0);
    // The scene now has three references, one from its creator and two from the manager, but a
    // single place on screen. That is why the listing below shows it once, under the later layer.
    scenes->addToManager(shown, "kGuideLayer");  // moves, and the manager holds it twice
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

    // Takes the references from three to two; the next call leaves only the creator's, and
    // release() then ends the scene and frees its id.
    scenes->removeFromManager(shown);
    EXPECT_TRUE(scenes->isOnManager(shown));  // the second placement's hold
    scenes->removeFromManager(shown);
    EXPECT_FALSE(scenes->isOnManager(shown));
    EXPECT_TRUE(shown->isValid());  // the creator's reference
    EXPECT_EQ(scenes->getSceneById("menu"), shown);
    shown->release();
    EXPECT_FALSE(shown->isValid());
    EXPECT_EQ(scenes->getSceneById("menu"), nullptr);

    // Released while on the manager: the manager's hold keeps it until it comes off.
    auto held = menu();
    scenes->addToManager(held, 2);
    held->release();
    EXPECT_TRUE(held->isValid());
    scenes->removeFromManager(held);
    EXPECT_FALSE(held->isValid());
    // A scene that has ended cannot be put back. The one scene still alive afterwards is kept,
    // since shown and held are both gone.
    scenes->addToManager(held);
    EXPECT_TRUE(printedPart("GameScene.addToManager: released scene \"menu\""));
    EXPECT_EQ(scenes->liveScenes(), 1u);
}

TEST_F(GameScenes, ScenesGoOnScreenByLayerAndNamedLayersLieAboveNumberedOnes) {
    auto guide = scenes->createEmptyScene("guide");
    auto popup = scenes->createEmptyScene("popup");
    auto lobby = scenes->createEmptyScene("lobby");
    auto frame = scenes->createEmptyScene("frame");
    scenes->addToManager(guide, "kGuideLayer");
    scenes->addToManager(popup, "kPopupLayer");
    scenes->addToManager(lobby, 5);
    scenes->addToManager(frame, 5);  // the later one of a layer above
    // The test keeps no pointer to this scene, yet it is still listed below because it is on the
    // manager.
    scenes->addToManager(scenes->createEmptyScene("odd"), "noSuchLayer");
    EXPECT_TRUE(printedPart("GameScene.addToManager: no layer \"noSuchLayer\", the scene goes on layer 0"));
    std::vector<std::string> ids;
    // onScreen() runs from the bottom up: layer 0, then the two scenes of layer 5 in the order
    // they were added, then the named layers.
    for (const auto& s : scenes->onScreen()) ids.push_back(s->sceneId());
    EXPECT_EQ(ids, (std::vector<std::string>{"odd", "lobby", "frame", "guide", "popup"}));
}

TEST_F(GameScenes, HandlesOutliveTheirModuleAsNoOps) {
    auto scene = menu();
    auto main = scene->get("main");
    host.removeModule("GameScene");
    // The fixture's own pointer has to go as well, or the module would live on after its removal
    // from the host. What follows calls handles whose module is gone: they do nothing or return
    // null, while the id can still be read.
    scenes.reset();
    EXPECT_FALSE(scene->isValid());
    EXPECT_FALSE(main->isValid());
    main->setState("intro");
    scene->release();
    EXPECT_EQ(main->get("closeBtn"), nullptr);
    EXPECT_EQ(scene->id(), Value("menu"));
}

TEST_F(GameScenes, AnAsyncLoadCallsBackOnceOnALaterFrame) {
    auto owner = Table::make();
    Calls loaded;
    // The returned handle is usable for release and comparison at once, but it has no entities and
    // no registered id until the load ends.
    auto scene = scenes->createFromFileAsync("menu.json", "", owner, loaded.fn, "loader", false, false, "asyncMenu");
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scenetest::frameOf(scene)->loaded());
    EXPECT_EQ(scenes->getSceneById("asyncMenu"), nullptr);
    EXPECT_EQ(scene->get("main"), nullptr);
    EXPECT_EQ(loaded.size(), 0u);
    // More frames than the load needs, so a second callback would show in the count.
    frames(3);
    ASSERT_EQ(loaded.size(), 1u);
    // The owner comes first in the callback's arguments, followed by a record with the outcome.
    EXPECT_EQ(loaded.calls[0][0], Value(owner));
    EXPECT_EQ(loaded.field(0, "success"), Value(true));
    EXPECT_EQ(loaded.field(0, "sceneId"), Value("asyncMenu"));
    EXPECT_EQ(scenes->getSceneById("asyncMenu"), scene);
    EXPECT_NE(scene->get("main"), nullptr);

    // A file that cannot be found still gives a handle, and the failure arrives through the
    // callback. An empty file name is refused straight away with null.
    auto missing = scenes->createFromFileAsync("nowhere.json", "", owner, loaded.fn);
    ASSERT_NE(missing, nullptr);
    frames(2);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.field(1, "success"), Value(false));
    EXPECT_EQ(scenes->createFromFileAsync("", "", owner, loaded.fn), nullptr);
}

TEST_F(GameScenes, AnAsyncLoadNeverCallsBackAfterItsSceneOrItsStateIsGone) {
    Calls loaded;
    auto released = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn);
    released->release();
    auto& other = host.createState("other");
    std::shared_ptr<host::Scene> orphan;
    {
        // Makes the other state current while the load starts, so the load belongs to it. The
        // block ends this before the state is destroyed.
        runtime::CurrentState inOther(other);
        orphan = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn);
    }
    host.destroyState(other);
    frames(3);
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(scenes->pendingLoads(), 0u);
    // No one is left to release the scene of an ended state: the host does, when its load ends.
    EXPECT_FALSE(orphan->isValid());
    EXPECT_EQ(scenes->liveScenes(), 0u);
}

TEST_F(GameScenes, HeldLoadsWaitForTheDriver) {
    scenes->holdAsyncLoads(true);
    Calls loaded;
    auto good = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn, {}, false, false, "m");
    auto bad = scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn, {}, false, false, "n");
    frames(5);
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(scenes->pendingLoads(), 2u);

    // Ended in the opposite order to their start, and without a frame in between: the callbacks
    // come from these calls themselves, so the failure is recorded first.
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

TEST_F(GameScenes, TheHostsSettingsMakeALoadTakeFramesOrFail) {
    std::vector<std::string> warnings;
    auto& settings = host.settings();
    EXPECT_TRUE(settings.apply("scene.load.menu.json", "3", "test", warnings));
    EXPECT_TRUE(settings.apply("scene.load.anim.json", "fail", "test", warnings));
    EXPECT_TRUE(settings.apply("scene.load.odd.json", "fail 2", "test", warnings));
    // A refused value adds a warning and leaves the earlier "3" in force, which is why "slow"
    // still takes three frames below. A frame count has to be at least 1.
    EXPECT_FALSE(settings.apply("scene.load.menu.json", "soon", "test", warnings));
    EXPECT_FALSE(settings.apply("scene.load.menu.json", "0", "test", warnings));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("bad value \"soon\" for scene.load.menu.json"), std::string::npos);

    Calls loaded;
    // By frame: "broken" ends on the first, "late" on the second and "slow" on the third.
    // "failing" starts after the first frame and takes one, so it ends together with "late".
    scenes->createFromFileAsync("menu.json", "", Value(), loaded.fn, {}, false, false, "slow");
    scenes->createFromFileAsync("anim", "", Value(), loaded.fn, {}, false, false, "broken");
    scenes->createFromFileAsync("sub/odd.json", "", Value(), loaded.fn, {}, false, false, "late");
    frames(1);
    ASSERT_EQ(loaded.size(), 1u);  // "anim" is not "anim.json": on the next frame, as by default
    EXPECT_EQ(loaded.field(0, "sceneId"), Value("broken"));
    EXPECT_EQ(loaded.field(0, "success"), Value(true));
    // One frame, then failure, set directly under the name without its ending, so that it now
    // matches the file name "anim".
    settings.scenes.loads["anim"] = {1, true};
    scenes->createFromFileAsync("anim", "", Value(), loaded.fn, {}, false, false, "failing");
    frames(1);
    ASSERT_EQ(loaded.size(), 3u);  // the late one, by its last part, and the failing one
    EXPECT_EQ(loaded.field(1, "sceneId"), Value("late"));
    EXPECT_EQ(loaded.field(1, "success"), Value(false));
    EXPECT_EQ(loaded.field(2, "sceneId"), Value("failing"));
    EXPECT_EQ(loaded.field(2, "success"), Value(false));
    EXPECT_TRUE(printedPart("fails by the host's settings"));
    frames(1);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded.field(3, "sceneId"), Value("slow"));
    EXPECT_EQ(loaded.field(3, "success"), Value(true));
}
