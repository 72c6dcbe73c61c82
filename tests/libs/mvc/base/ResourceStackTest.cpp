/*
 * Runs a ResourceStack over three real scenes and reads the host's journal to see which scene was
 * asked and which one served. The stack works on the caller's list, searches it from the top down
 * and hands the call to the first scene that has the resource. The later tests cover an empty
 * stack, a released scene, the path from an actor through its context, and loading the classes by
 * module name. Because the journal collects calls for a whole test, it is cleared wherever earlier
 * calls would blur a check.
 */
#include "libs/mvc/base/ResourceStack.h"

#include <gtest/gtest.h>

#include "host/scene/FrameGameScene.h"
#include "host/test/TestKit.h"
#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/registerFramework.h"
#include "runtime/ModuleCatalog.h"
#include "util/UtilFixture.h"

using orvo::ResourceStack;
using runtime::Table;
using runtime::Value;

namespace {

// Three scenes, bottom first: "anim" (template panelTpl, sound click), "menu" (template card, sounds click and
// bg_loop) and an empty one on top.
struct Stacks : ::testing::Test, testutil::UtilState {
    Stacks() {
        scenes = std::make_shared<host::FrameGameScene>(host, host.journal());
        host.addModule(scenes);
        scenes->setAssetRoot(std::string(ORVO_TEST_DATA) + "/scenes");
        anim = host::frameOf(scenes->createFromFile("anim.json", ""));
        menu = host::frameOf(scenes->createFromFile("menu.json", ""));
        top = host::frameOf(scenes->createEmptyScene("top"));
        sources = Table::array({Value(anim), Value(menu), Value(top)});
        stack = runtime::make<ResourceStack>(Table::record({{"sources", sources}}));
        // Creating the scenes may leave entries of its own, and the tests should count only calls
        // made through the stack.
        host.journal().clear();
    }
    // The scenes that received a call, in order, as their ids.
    std::vector<std::string> receivers(const char* call) const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Scene", call))
            for (const auto& scene : {anim, menu, top})
                if (c.args[0] == host::Journal::ref(scene)) out.push_back(scene->sceneId());
        return out;
    }

    std::shared_ptr<host::FrameGameScene> scenes;
    std::shared_ptr<host::FrameScene> anim, menu, top;
    // The same table the stack was built with, so tests can see pushes and pops here without
    // asking the stack.
    runtime::TableRef sources;
    std::shared_ptr<ResourceStack> stack;
};

}  // namespace

TEST_F(Stacks, TheStackIsTheCallersList) {
    auto extra = scenes->createEmptyScene("extra");
    stack->pushSource(extra);
    EXPECT_EQ(stack->getSources(), sources);
    EXPECT_EQ(sources->length(), 4u);
    EXPECT_EQ(stack->topSource(), extra);
    EXPECT_EQ(stack->popSource(), Value(extra));
    EXPECT_EQ(sources->length(), 3u);
    EXPECT_TRUE(extra->isValid());  // never released by the stack

    // A value that is not a scene is dropped, and the length stays at 3.
    stack->pushSource("not a scene");
    EXPECT_EQ(sources->length(), 3u);
    // Built without sources, the stack starts with an empty list of its own.
    EXPECT_TRUE(runtime::make<ResourceStack>()->getSources()->empty());
}

TEST_F(Stacks, PopSourceWithASceneRemovesTheLowestOfItsId) {
    auto twin = scenes->createFromFile("menu.json", "");  // the same id as `menu`
    stack->pushSource(twin);
    // The match is by scene id and starts at the bottom. The list anim, menu, top, twin loses menu
    // although twin was passed, which moves top to 2 and twin to 3. Unlike the plain pop, this
    // form returns nil.
    EXPECT_TRUE(stack->popSource(twin).isNil());
    ASSERT_EQ(sources->length(), 3u);
    EXPECT_EQ(sources->get(2), Value(top));
    EXPECT_EQ(sources->get(3), Value(twin));

    // No scene in the list has this id, so nothing is removed.
    stack->popSource(scenes->createEmptyScene("elsewhere"));
    EXPECT_EQ(sources->length(), 3u);
}

TEST_F(Stacks, TheTopmostSceneThatHasTheResourceServes) {
    auto made = stack->createEntity("panelTpl", 2, "p", "ENABLED");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getScene(), anim);
    EXPECT_EQ(made->getState(), Value("ENABLED"));
    auto asked = host.journal().callsOf("Scene", "createEntity");
    ASSERT_EQ(asked.size(), 3u);  // top first, each with false as the fourth argument
    EXPECT_EQ(receivers("createEntity"), (std::vector<std::string>{"top", "menu", "anim"}));
    // The first argument is compared with itself here, because the receivers were checked just
    // above. What counts is the other five, with false placed between the name and the state.
    for (const auto& c : asked) EXPECT_EQ(c.args, (runtime::Values{c.args[0], "panelTpl", 2, "p", false, "ENABLED"}));

    // Both menu and anim have "click"; menu is nearer the top and wins.
    EXPECT_EQ(stack->soundExistsInStack("click"), menu);
    host.journal().clear();
    stack->playSound("click", true);
    stack->stopBGMusic("bg_loop", true, false);
    stack->resetSoundSequence("click", true);
    stack->playSound("boom");
    EXPECT_EQ(receivers("playSound"), std::vector<std::string>{"menu"});
    // The sound name only picks the scene and is not passed on. In the same way resetSoundSequence
    // passes the name but drops its flag.
    EXPECT_EQ(host.journal().callsOf("Scene", "stopBGMusic")[0].args,
              (runtime::Values{host::Journal::ref(menu), true, false}));
    EXPECT_EQ(host.journal().callsOf("Scene", "resetSoundSequence")[0].args,
              (runtime::Values{host::Journal::ref(menu), "click"}));
    // Four lookups make nine questions: the three for sounds that menu has stop there after two
    // scenes each, and "boom" goes through all three scenes without a match.
    EXPECT_EQ(receivers("hasSound"),
              (std::vector<std::string>{"top", "menu", "top", "menu", "top", "menu", "top", "menu", "anim"}));
    EXPECT_TRUE(menu->isPlaying("click"));
    EXPECT_FALSE(stack->createEntity("nowhere"));
}

TEST_F(Stacks, AnEmptyStackHasNothing) {
    auto empty = runtime::make<ResourceStack>();
    EXPECT_FALSE(empty->topSource());
    EXPECT_TRUE(empty->popSource().isNil());
    EXPECT_FALSE(empty->createEntity("card"));
    EXPECT_FALSE(empty->soundExistsInStack("click"));
    empty->playSound("click");
    empty->playBGMusic("bg_loop");
    EXPECT_TRUE(host.journal().callsOf("Scene", "playSound").empty());
    // Finding nothing is silent: no sound call reaches a scene and no line is printed.
    EXPECT_TRUE(host.printed().empty());
}

TEST_F(Stacks, AReleasedSceneStaysAndAnswersNothing) {
    // The released menu no longer claims "click", so the search goes on to anim, while the list
    // keeps its three entries.
    menu->release();
    stack->playSound("click");
    EXPECT_EQ(receivers("playSound"), std::vector<std::string>{"anim"});
    EXPECT_EQ(sources->length(), 3u);
}

TEST_F(Stacks, ActorsSoundShortcutsReachTheStackThroughTheContext) {
    struct SoundContext : orvo::Context {
        void init(const runtime::TableRef& params) override {
            feature = "sounds";
            Context::init(params);
        }
    };
    auto context = runtime::make<SoundContext>(Table::make());
    // The actor is given only the context, so this field is its way to the stack.
    context->scenesStack = stack;
    auto actor = runtime::make<orvo::Actor>(Table::record({{"context", Value(context)}}));
    actor->playSound("bg_loop", true);
    actor->playRandomSound("click");
    actor->stopSound("bg_loop");
    // Both playing calls land on menu, the topmost scene with these sounds, and stopSound ends the
    // loop there too.
    EXPECT_EQ(receivers("playSound"), std::vector<std::string>{"menu"});
    EXPECT_EQ(receivers("playRandomSound"), std::vector<std::string>{"menu"});
    EXPECT_FALSE(menu->isPlaying("bg_loop"));
    context->destroy();
}

TEST_F(Stacks, TheFourClassesAreModulesOfTheBaseFolder) {
    auto catalog = std::make_shared<runtime::ModuleCatalog>();
    orvo::registerFramework(*catalog);
    state.mount("/src/", catalog);
    // The module name takes the place of the question mark, so "Proxy" is looked up as
    // /src/libs/mvc/base/Proxy.lua inside the mounted catalog.
    state.setSearchPath("/src/libs/mvc/base/?.lua");
    for (const char* module : {"ResourceStack", "Proxy", "Queue", "Stack"})
        EXPECT_TRUE(state.require(module).as<runtime::Class>()) << module;
}
