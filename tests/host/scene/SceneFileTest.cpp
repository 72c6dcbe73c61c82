#include "host/scene/SceneFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes/";

const host::EntityDef* child(const host::EntityDef& e, const std::string& id) {
    for (const auto& c : e.children)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

TEST(SceneFile, TemplatesApplyUnderTheEntitysOwnFields) {
    std::string error;
    std::vector<std::string> warnings;
    auto scene = host::readSceneFile(kScenes + "menu.json", error, warnings);
    ASSERT_TRUE(scene) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(scene->id, "menu");
    EXPECT_EQ(scene->sounds, (std::vector<std::string>{"click", "bg_loop"}));
    ASSERT_EQ(scene->entities.size(), 3u);

    const auto& slot = scene->entities[1];
    EXPECT_EQ(slot.id, "slot_1");
    EXPECT_EQ(slot.x, 300);  // the entity's own field
    EXPECT_EQ(slot.w, 200);  // from the template
    EXPECT_EQ(slot.state, std::optional<std::string>("idle"));
    ASSERT_NE(child(slot, "cardBtn"), nullptr);
    EXPECT_TRUE(child(slot, "cardBtn")->button);
    EXPECT_FALSE(scene->entities[2].visible);

    // Cue points come by time, whatever the file's order.
    const auto& intro = scene->entities[0].states.at("intro");
    EXPECT_EQ(intro.duration, std::optional<double>(1.5));
    ASSERT_EQ(intro.cuePoints.size(), 2u);
    EXPECT_EQ(intro.cuePoints[0].name, "INTRO_EARLY");
    EXPECT_FALSE(scene->entities[0].states.at("idle").duration.has_value());
    EXPECT_EQ(scene->templates.at("card").id, "card");
}

TEST(SceneFile, WhatIsNoSceneFailsAndOddFieldsAreSkippedWithAWarning) {
    struct Case {
        std::string text;
        const char* error;
    } failing[] = {{"", "not JSON"}, {"{ \"entities\": [", "not JSON"}, {"[1, 2]", "not a scene"}};
    for (const auto& c : failing) {
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_FALSE(host::parseSceneFile(c.text, error, warnings)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
    }
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(host::readSceneFile(kScenes + "nowhere.json", error, warnings));
    EXPECT_EQ(error.rfind("cannot read", 0), 0u);

    // A template among its own children, twice: the nesting stops instead of running without end.
    auto selfHolding = host::parseSceneFile(
        R"({"templates": {"t": {"children": [{"template": "t"}, {"template": "t"}]}}, "entities": [{"template": "t"}]})",
        error, warnings);
    ASSERT_TRUE(selfHolding);
    EXPECT_FALSE(warnings.empty());
    warnings.clear();

    auto odd = host::readSceneFile(kScenes + "odd.json", error, warnings);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->sounds, std::vector<std::string>{"ok"});
    const auto& a = odd->entities.at(0);
    EXPECT_EQ(a.alpha, 1);
    EXPECT_EQ(a.x, 0);
    EXPECT_FALSE(a.state.has_value());
    const auto& s = odd->entities.at(1).states.at("s");
    EXPECT_FALSE(s.duration.has_value());
    EXPECT_TRUE(s.cuePoints.empty());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "sounds: a sound id is not a text",
                            "entities: no template \"none\"",
                            "entities \"a\": \"position\" is not an object",
                            "entities \"a\": \"alpha\" is not a number",
                            "entities \"a\": no state \"missing\" to start in",
                            "entities \"b\".s: \"duration\" is not a number of seconds",
                            "entities \"b\".s: a cue point has no name",
                        }));
}
