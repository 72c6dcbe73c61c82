/*
 * Checks scenes loaded from a JSON file: making entities from templates, moving one between
 * scenes, and playing sounds. Each test starts from its own load of the menu scene, done by the
 * fixture. Results are read from the scene itself, from the printed messages and from the host
 * journal, which keeps the calls with their arguments.
 */
#include "host/scene/FrameScene.h"

#include "host/scene/SceneFixture.h"

using runtime::Value;

namespace {

struct Scenes : scenetest::SceneFixture {
    Scenes() : scene(menu()) {}
    std::shared_ptr<host::FrameScene> scene;
};

// Lists ids in the order the scene returned them. Script lists count from 1, and a null list,
// which getAll gives when nothing matches, becomes an empty vector.
std::vector<std::string> idsOf(const runtime::TableRef& list) {
    std::vector<std::string> out;
    if (list)
        for (size_t i = 1; i <= list->length(); ++i)
            out.push_back(runtime::toText(list->get(i).as<host::Entity>()->id()));
    return out;
}

}  // namespace

TEST_F(Scenes, CreateEntityFromATemplate) {
    auto placed = scene->createEntity("card", 3, "c1");
    EXPECT_EQ(scene->get("c1"), placed);
    EXPECT_EQ(placed->getState(), Value("idle"));  // the template's own start
    EXPECT_EQ(placed->get("cardBtn")->parentId(), Value("c1"));

    // The false keeps the entity out of the scene, so its id finds nothing until addEntity, and
    // the last argument replaces the template's start state.
    auto loose = scene->createEntity("card", 0, "c2", false, "flip");
    EXPECT_EQ(scene->get("c2"), nullptr);
    EXPECT_EQ(loose->getState(), Value("flip"));
    // getAll matches id prefixes, also in children: c1 is followed by its own cardBtn and
    // cardTitle, while the loose c2 and its children are absent.
    EXPECT_EQ(idsOf(scene->getAll("c")), (std::vector<std::string>{"closeBtn", "cardBtn", "cardTitle", "cardBtn",
                                                                   "cardTitle", "c1", "cardBtn", "cardTitle"}));
    scene->addEntity(loose, 2);
    EXPECT_EQ(scene->get("c2"), loose);

    // A template the scene lacks gives nothing and says nothing: a resource stack asks scene after scene.
    host.clearPrinted();
    EXPECT_EQ(scene->createEntity("nowhere"), nullptr);
    EXPECT_EQ(scene->createEntity(Value()), nullptr);
    EXPECT_TRUE(host.printed().empty());
    scene->createEntity("card", 0, "c3", true, "nowhere");
    EXPECT_TRUE(printedPart("Scene.createEntity on \"menu\": template \"card\" has no state \"nowhere\""));
    EXPECT_EQ(scene->getAll("zzz"), nullptr);

    auto calls = host.journal().callsOf("Scene", "createEntity");
    // The calls are c1, c2, nowhere, the nil template and c3, so failed ones are recorded too.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].args, (runtime::Values{host::Journal::ref(scene), "card", 0, "c2", false, "flip"}));
}

TEST_F(Scenes, AnEntityMovesToAnotherSceneWithItsChildren) {
    auto other = scenes->createEmptyScene("other");
    auto slot = scene->get("slot_1");
    // Holds a reference across the move, given back once the other scene has the entity.
    slot->addRef();
    slot->removeFromParent();
    other->addEntity(slot, 11);
    slot->release();
    EXPECT_EQ(other->get("cardBtn"), slot->get("cardBtn"));
    EXPECT_EQ(slot->getScene(), other);
    scene->release();
    EXPECT_TRUE(slot->isValid());  // it belongs to the other scene now
    other->release();
    EXPECT_FALSE(slot->get("cardBtn") != nullptr || slot->isValid());
}

TEST_F(Scenes, Sounds) {
    EXPECT_TRUE(scene->hasSound("click"));
    EXPECT_FALSE(scene->hasSound("boom"));
    scene->playSound("bg_loop", true);
    scene->playSound("click");
    EXPECT_TRUE(scene->isPlaying("bg_loop"));
    EXPECT_FALSE(scene->isPlaying("click"));  // once, not looping
    scene->stopSound("bg_loop");
    EXPECT_FALSE(scene->isPlaying("bg_loop"));

    scene->playBGMusic("bg_loop", true, 0.5);
    EXPECT_EQ(scene->backgroundMusic(), std::optional<std::string>("bg_loop"));
    scene->stopBGMusic(true, false);
    EXPECT_FALSE(scene->backgroundMusic());
    scene->playSoundSequence("click");
    scene->playSoundSequence("click");
    EXPECT_EQ(scene->sequencePosition("click"), 2);
    scene->resetSoundSequence("click");
    EXPECT_EQ(scene->sequencePosition("click"), 0);

    host.clearPrinted();
    scene->playSound("boom");
    EXPECT_TRUE(printedPart("Scene.playSound on \"menu\": no sound \"boom\""));
    scene->release();
    scene->playSound("click");  // released: nothing plays
    EXPECT_TRUE(printedPart("Scene.playSound on \"menu\": released scene"));
}
