/*
 * Reads scene files into entity definitions and checks what they contain, what is refused and what
 * is only warned about. A text that is no scene returns nothing and sets the error, while a bad
 * field is dropped, leaves its default and adds a warning. Templates are resolved first and
 * entities are built on them, with limits on nesting, entity count and template chains. Warnings
 * are added to the caller's list, so the tests clear it between parses when they need a clean
 * count.
 */
#include "host/scene/SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

const std::string kScenes = std::string(ORVO_TEST_DATA) + "/scenes/";

// Finds a direct child by id, not a deeper one. The result points into the definition's own list,
// so it holds only as long as that list does.
const host::EntityDef* child(const host::EntityDef& e, const std::string& id) {
    // An entity without children has a null list, not an empty one.
    if (!e.children) return nullptr;
    for (const auto& c : *e.children)
        if (c.props.id == id) return &c;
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
    EXPECT_EQ(slot.props.id, "slot_1");
    EXPECT_EQ(slot.props.x, 300);  // the entity's own field
    EXPECT_EQ(slot.props.w, 200);  // from the template
    // The starting state is optional, so the reader can tell no state from one with an empty name.
    EXPECT_EQ(slot.state, std::optional<std::string>("idle"));
    ASSERT_NE(child(slot, "cardBtn"), nullptr);
    EXPECT_TRUE(child(slot, "cardBtn")->props.button);
    EXPECT_FALSE(scene->entities[2].props.visible);

    // Cue points come by time, whatever the file's order.
    const auto& intro = scene->entities[0].states->at("intro");
    EXPECT_EQ(intro.duration, std::optional<double>(1.5));
    ASSERT_EQ(intro.cuePoints.size(), 2u);
    EXPECT_EQ(intro.cuePoints[0].name, "INTRO_EARLY");
    // A state without a duration has no value here, which is different from a duration of 0.
    EXPECT_FALSE(scene->entities[0].states->at("idle").duration.has_value());
    EXPECT_EQ(scene->templates->at("card").props.id, "card");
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
        // rfind with position 0 returns 0 only when the text begins with the given words, so
        // details may follow them.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
    }
    std::string error;
    std::vector<std::string> warnings;
    // A file that cannot be opened gets its own error, distinct from one that is no JSON.
    EXPECT_FALSE(host::readSceneFile(kScenes + "nowhere.json", error, warnings));
    EXPECT_EQ(error.rfind("cannot read", 0), 0u);

    // A template among its own children, twice: the nesting stops instead of running without end.
    auto selfHolding = host::parseSceneFile(
        R"({"templates": {"t": {"children": [{"template": "t"}, {"template": "t"}]}}, "entities": [{"template": "t"}]})",
        error, warnings);
    ASSERT_TRUE(selfHolding);
    EXPECT_FALSE(warnings.empty());
    // The self-holding template left warnings behind, and the exact list compared below must start
    // empty.
    warnings.clear();

    auto odd = host::readSceneFile(kScenes + "odd.json", error, warnings);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->sounds, std::vector<std::string>{"ok"});
    const auto& a = odd->entities.at(0);
    // Alpha 1 and x 0 are the defaults: the wrongly typed fields are skipped while the entity
    // itself is kept.
    EXPECT_EQ(a.props.alpha, 1);
    EXPECT_EQ(a.props.x, 0);
    EXPECT_FALSE(a.state.has_value());
    const auto& s = odd->entities.at(1).states->at("s");
    EXPECT_FALSE(s.duration.has_value());
    EXPECT_TRUE(s.cuePoints.empty());
    // Compares the complete list in order, so an extra or repeated warning fails as well.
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

TEST(SceneFile, HostileFilesAreBoundedByDepthCountAndTemplateChains) {
    std::string error;
    std::vector<std::string> warnings;
    // Holds the list by reference, so it searches what is there at the time of the call, also
    // after a clear().
    auto warned = [&](const std::string& part) {
        return std::any_of(warnings.begin(), warnings.end(),
                           [&](const std::string& w) { return w.find(part) != std::string::npos; });
    };

    // Nested far past the host's JSON depth in a field the reader never reads: refused, not a stack overflow.
    std::string deep = R"({"unused": )" + std::string(20000, '[') + std::string(20000, ']') + "}";
    EXPECT_FALSE(host::parseSceneFile(deep, error, warnings));
    EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;

    // The cap counts every entity of the file, a flat list and a template's fan-out alike.
    std::string flat = R"({"entities": [)";
    // The comma goes before each object but the first, which keeps the text valid JSON. The 2000
    // objects over the cap are dropped, and the parse still succeeds.
    for (int i = 0; i < 12000; ++i) flat += std::string(i ? "," : "") + "{}";
    flat += "]}";
    auto many = host::parseSceneFile(flat, error, warnings);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->entities.size(), 10000u);
    EXPECT_TRUE(warned("more than 10000 entities: the rest are left out"));

    warnings.clear();
    std::string fan = R"({"templates": {"row": {"children": [)";
    // A row and its 100 children count as 101 entities, so 200 rows would make 20200. The cap
    // leaves room for 99 at most, since 99 * 101 = 9999.
    for (int i = 0; i < 100; ++i) fan += std::string(i ? "," : "") + R"({"id": "c)" + std::to_string(i) + "\"}";
    fan += R"(]}}, "entities": [)";
    for (int i = 0; i < 200; ++i) fan += std::string(i ? "," : "") + R"({"template": "row"})";
    fan += "]}";
    auto rows = host::parseSceneFile(fan, error, warnings);
    ASSERT_TRUE(rows);
    EXPECT_LT(rows->entities.size(), 100u);  // 101 entities each
    EXPECT_TRUE(warned("more than 10000 entities"));
    // Made from the one resolved template: its children are shared, not copied per entity.
    ASSERT_GE(rows->entities.size(), 2u);
    // These are shared pointers, so equality means the very same list and not merely equal
    // contents. A change made through one entity's list would show in the others.
    EXPECT_EQ(rows->entities[0].children, rows->entities[1].children);
    EXPECT_EQ(rows->entities[0].children, rows->templates->at("row").children);

    // A plain chain longer than the limit is too deep; only a real cycle builds on itself.
    auto chain = [](int n, bool cycle) {
        std::string text = R"({"templates": {)";
        for (int i = 0; i < n; ++i) {
            std::string next = i + 1 < n ? "t" + std::to_string(i + 1) : (cycle ? "t0" : "");
            text += std::string(i ? "," : "") + "\"t" + std::to_string(i) + "\": {" +
                    (next.empty() ? "" : "\"template\": \"" + next + "\"") + "}";
        }
        return text + R"(}, "entities": [{"template": "t0"}]})";
    };
    warnings.clear();
    // Twenty links pass the limit of 16, yet the scene is still returned and the chain is reported
    // as too deep, not as a cycle. Ten links fit and give no warning.
    ASSERT_TRUE(host::parseSceneFile(chain(20, false), error, warnings));
    EXPECT_TRUE(warned("is too deep: templates build on templates at most 16 deep"));
    EXPECT_FALSE(warned("builds on itself"));
    warnings.clear();
    ASSERT_TRUE(host::parseSceneFile(chain(10, false), error, warnings));
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(host::parseSceneFile(chain(3, true), error, warnings));
    EXPECT_TRUE(warned("template \"t0\" builds on itself"));
}

// Long ids, names and deep entities must not make every warning long: 5000 bad fields under 60 entities of
// 1000-character ids once logged 3 GB.
TEST(SceneFile, WarningsQuoteShortPrefixesAndTheInnermostLocation) {
    const std::string longId(1000, 'i');
    const std::string longName = "\xC3\xA9" + std::string(999, 'n');  // a two-byte character at the cut
    std::string inner = R"([{"alpha": "a"}, {"id": "last", "z": "a"}])";
    // Each round adds an array and an object, so the finished text is 125 levels deep and stays
    // under the JSON limit of 256.
    for (int i = 0; i < 60; ++i) inner = R"([{"id": ")" + longId + R"(", "children": )" + inner + "}]";
    // Sets up one warning per part: a template child with a bad layer, an entity whose empty
    // states replace those its inherited starting state needs, an unknown template, and the two
    // bad fields at the bottom of the nest.
    std::string text = R"({"templates": {")" + longName + R"(": {"states": {")" + longName + R"(": {}}, "state": ")" +
                       longName + R"(", "children": [{"layer": "a"}]}}, "entities": [{"template": ")" + longName +
                       R"(", "states": {}}, {"template": "missing)" + longName + R"("}, {"id": "top", "children": )" +
                       inner + "}]}";
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(host::parseSceneFile(text, error, warnings)) << error;
    ASSERT_EQ(warnings.size(), 5u);
    for (const auto& w : warnings) EXPECT_LT(w.size(), 300u) << w;
    // Quoted names are cut at 40 bytes: the two-byte character and 38 more here, and "missing"
    // with 7, the character with 2 and 31 more in the third warning.
    const std::string shortName = "\"\xC3\xA9" + std::string(38, 'n') + "...\"";
    EXPECT_EQ(warnings[0], "template " + shortName + ": \"layer\" is not a number");
    EXPECT_EQ(warnings[1], "entities " + shortName + ": no state " + shortName + " to start in");
    EXPECT_EQ(warnings[2], "entities: no template \"missing\xC3\xA9" + std::string(31, 'n') + "...\"");
    EXPECT_EQ(warnings[3].find("..."), 0u) << warnings[3];  // cut in front, the innermost ids kept
    EXPECT_NE(warnings[3].find("\"alpha\" is not a number"), std::string::npos);
    // The location is cut from its outer end, so the short id next to the bad field stays whole.
    EXPECT_NE(warnings[4].find(" \"last\": \"z\" is not a number"), std::string::npos) << warnings[4];
}
