/*
 * Checks where entities end up: absolute positions through nested scales, anchors, drawing order,
 * normalised coordinates, display scale and highlights across scenes. The fixture loads one scene
 * whose entity box is the parent of most others, and the tests move or scale box and read the
 * results through it. Positions are relative to the parent, while bounds and absolute positions
 * are in the scene's own points. The display scale then takes those points to screen pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/desktop/DesktopSettings.h"
#include "host/modules/Scene.h"
#include "host/scene/SceneFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct Geometry : scenetest::SceneFixture {
    // box is looked up in scene, so scene has to be declared first below.
    Geometry() : scene(load("geometry.json")), box(scene->get("box")) {}

    static std::pair<double, double> xy(const runtime::TableRef& r) {
        return {r->get("x").asNumber(), r->get("y").asNumber()};
    }
    std::pair<double, double> absolute(const char* id) { return xy(scene->get(id)->getAbsolutePosition()); }
    std::vector<std::string> drawn() const {
        std::vector<std::string> ids;
        for (const auto& e : scene->drawOrder()) ids.push_back(e->entityId());
        return ids;
    }

    std::shared_ptr<host::FrameScene> scene;
    std::shared_ptr<host::Entity> box;
};

using XY = std::pair<double, double>;

}  // namespace

TEST_F(Geometry, AbsolutePositionsGoThroughTheParentsScalesAndPivots) {
    EXPECT_EQ(absolute("box"), XY(100, 50));
    // Its offset in box is (10, 20): 100 + 2 * 10 and 50 + 2 * 20. leaf's offset (4, 6) is then
    // scaled by 2 * 0.5 = 1.
    EXPECT_EQ(absolute("inner"), XY(120, 90));  // box's scale 2 doubles its offset
    EXPECT_EQ(absolute("leaf"), XY(124, 96));   // inner's 0.5 undoes it again
    EXPECT_EQ(absolute("centred"), XY(300, 150));
    auto bounds = scene->get("centred")->getBounds();
    // The pivot lies in the middle, so the left edge is 300 - 80 / 2 and the top 150 - 40 / 2.
    EXPECT_EQ(bounds->get("x"), Value(260));
    EXPECT_EQ(bounds->get("y"), Value(130));
    EXPECT_EQ(bounds->get("w"), Value(80));
    EXPECT_EQ(bounds->get("h"), Value(40));

    box->scale(1);
    // With box at scale 1, inner is at (110, 70) and its 0.5 turns leaf's offset into (2, 3).
    EXPECT_EQ(absolute("leaf"), XY(112, 73));
}

TEST_F(Geometry, AnchorsPutTheEntitysPointOnItsParentsPoint) {
    auto corner = scene->get("corner");
    EXPECT_EQ(xy(corner->position()), XY(165, 85));  // from the file: its bottom right 5 points inside box's

    corner->anchorToPointWithPixelOffset("left", 220, -50, true);
    // Box is 200 by 100 in its own points and corner is 10 high, so the middles of their left
    // sides meet at y = 50 - 5 = 45, and the offset -50 makes it -5.
    EXPECT_EQ(xy(corner->position()), XY(220, -5));
    corner->anchorToPointWithPercentageOffset("left", 0.15, -0.1, true);
    // The fractions are of the parent's size: x = 0.15 * 200 = 30, y = 45 - 0.1 * 100 = 35.
    EXPECT_EQ(xy(corner->position()), XY(30, 35));

    corner->position(0, 0);
    box->anchorTemplateChildren();  // back to the file's anchor
    EXPECT_EQ(xy(corner->position()), XY(165, 85));

    corner->anchorToPointWithPixelOffset("middle", 1, 1);
    EXPECT_TRUE(printedPart("Entity.anchorToPointWithPixelOffset on \"corner\": \"middle\" names no point"));
    corner->anchorToPointWithPercentageOffset("left", "far", 0);
    EXPECT_TRUE(printedPart("(far, 0) is not an offset"));
    EXPECT_EQ(xy(corner->position()), XY(165, 85));
}

TEST_F(Geometry, LayersThenZOrderThenAdditionDecideTheDrawingOrder) {
    EXPECT_EQ(drawn(), (std::vector<std::string>{"back", "box", "inner", "leaf", "centred", "corner", "mid", "front"}));
    // Moves box with its children over mid and front, which share its layer. inner's order counts
    // only among box's children, so it moves behind corner in the list and takes leaf along.
    box->setZOrder(9);
    scene->get("inner")->setZOrder(1);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"back", "mid", "front", "box", "centred", "corner", "inner", "leaf"}));
    scene->get("back")->visible(false);
    scene->addEntity(scene->createEntity("nothing"), 0);  // no template: nothing added
    // A hidden entity drops out of the list altogether.
    EXPECT_EQ(drawn().front(), "mid");
}

TEST_F(Geometry, NormalisedCoordinatesAreFractionsOfTheTargetResolution) {
    scene->setUseNormalizedCoords(true);
    EXPECT_TRUE(scene->getUseNormalizedCoords());
    // The switch changes how coordinates are read and set, not where the entity is. Going back,
    // 0.5 * 568 = 284 and 0.25 * 320 = 80.
    EXPECT_DOUBLE_EQ(box->x(), 100.0 / 568);
    box->position(0.5, 0.25);
    scene->setUseNormalizedCoords(false);
    EXPECT_EQ(xy(box->position()), XY(284, 80));
    auto target = scene->getTargetResolution();
    EXPECT_EQ(xy(target), XY(568, 320));
    EXPECT_EQ(scene->size()->get("w"), Value(1000));
}

TEST_F(Geometry, TheDisplayScaleIsTheScreenOverTheTargetByTheScaleMode) {
    // The screen is 1136 x 640 and the scene made for 568 x 320.
    EXPECT_EQ(xy(scene->getSceneDisplayScale()), XY(2, 2));
    // The scale is worked out at the call, so a changed screen width shows without reloading the
    // scene: 1704 / 568 = 3.
    host.settings().screenWidth = 1704;  // 3 x 2
    EXPECT_EQ(xy(scene->getSceneDisplayScale()), XY(3, 2));
    EXPECT_EQ(scene->getScaleMode(), 0);

    auto empty = scenes->createEmptyScene("hl", "1136_640");
    EXPECT_EQ(xy(empty->getTargetResolution()), XY(1136, 640));

    // Modes 5 and 6 depend on the aspects: of 2 and 3, mode 5 takes 3 when the screen's aspect is
    // above the target's, mode 6 when it is below, and both take 2 when they are equal. The last
    // four modes leave both scales as given; NaN and infinity matter because C++ does not define
    // their conversion to an integer.
    struct Case {
        double mode, sx, sy, screenAspect, targetAspect, x, y;
    } cases[] = {
        {0, 0.8, 1.25, 1, 1, 0.8, 1.25},
        {1, 0.8, 1.25, 1, 1, 0.8, 0.8},
        {2, 0.8, 1.25, 1, 1, 1.25, 1.25},
        {3, 0.8, 1.25, 1, 1, 0.8, 0.8},
        {4, 0.8, 1.25, 1, 1, 1.25, 1.25},
        {3, 0.75, 1.25, 1, 1, 0.75, 0.75},
        {4, 0.75, 1.25, 1, 1, 1.25, 1.25},
        {5, 2, 3, 2, 1, 3, 3},
        {5, 2, 3, 1, 1, 2, 2},
        {6, 2, 3, 1, 2, 3, 3},
        {6, 2, 3, 1, 1, 2, 2},
        {7, 2, 3, 1, 1, 2, 3},
        {1.5, 2, 3, 1, 1, 2, 3},
        {NAN, 2, 3, 1, 1, 2, 3},
        {INFINITY, 2, 3, 1, 1, 2, 3},
    };
    for (const auto& c : cases) {
        auto s = host::canvasScale(c.mode, c.sx, c.sy, c.screenAspect, c.targetAspect);
        EXPECT_EQ(XY(s.x, s.y), XY(c.x, c.y)) << "mode " << c.mode << " (" << c.sx << ", " << c.sy << ")";
    }
}

TEST_F(Geometry, AHighlightCoversTheEntityAsTheOtherSceneShowsIt) {
    auto highlightScene = scenes->createEmptyScene("highlightScene", "1136_640");  // display scale 1
    auto highlight = highlightScene->createHighlightEntityForEntity(box, 0, 0, 0, 128);
    ASSERT_TRUE(highlight);
    EXPECT_EQ(highlightScene->get(highlight->id()), nullptr);  // not placed yet
    highlightScene->addEntity(highlight);
    auto cover = highlight->getBounds();
    // box covers (100, 50, 400, 200) in a scene shown twice as large.
    EXPECT_EQ(xy(cover), XY(200, 100));
    EXPECT_EQ(cover->get("w"), Value(800));
    EXPECT_EQ(cover->get("h"), Value(400));
    EXPECT_EQ(scenetest::frameOf(highlight)->props().highlight->a, 128);
    // The creator's reference and the scene's hold both have to go before the highlight ends.
    highlight->release();
    highlightScene->removeEntity(highlight);
    EXPECT_FALSE(highlight->isValid());
}
