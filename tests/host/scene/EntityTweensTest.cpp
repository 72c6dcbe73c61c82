/*
 * Steps a frame clock by hand and checks where position, scale, alpha and number tweens stand
 * after known frame counts. Each test gets a fresh fixture with the menu scene loaded; a test
 * starts a tween, frames() moves it on, and a getter reads the result. A frame lasts a quarter of
 * a second here, so a one-second tween ends on its fourth frame. The last test drives alpha
 * through the Tweener module instead of the entity's own method.
 */
#include <gtest/gtest.h>

#include "host/core/FrameTweener.h"
#include "host/modules/Tweener.h"
#include "host/scene/SceneFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct EntityTweens : scenetest::SceneFixture {
    EntityTweens() : scene(menu()), main(scene->get("main")), amount(scene->get("amount")) {}

    std::vector<double> xs(int n) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i) {
            frames(1);
            out.push_back(main->x());
        }
        return out;
    }

    // Declared before main and amount because members are built in this order and both are looked
    // up in it.
    std::shared_ptr<host::FrameScene> scene;
    std::shared_ptr<host::Entity> main, amount;
};

}  // namespace

TEST_F(EntityTweens, PositionScaleAndAlphaRunOnTheFrameClock) {
    main->tweenPosition(300, 150, 1);
    EXPECT_EQ(xs(5), (std::vector<double>{150, 200, 250, 300, 300}));
    EXPECT_EQ(main->y(), 150);

    main->tweenScale(3, 5, 1, "QuadEaseIn");
    // Half the time eased in is 0.5 * 0.5 = 0.25, so w is 1 + 0.25 * 2 and h is 1 + 0.25 * 4.
    frames(2);
    EXPECT_DOUBLE_EQ(main->scale()->get("w").asNumber(), 1.5);  // a quarter of the way, eased
    EXPECT_DOUBLE_EQ(main->scale()->get("h").asNumber(), 2);
    main->tweenAlpha(0, 0.5);
    frames(1);
    EXPECT_DOUBLE_EQ(main->alpha(), 0.5);
    frames(2);
    EXPECT_EQ(main->alpha(), 0);
    EXPECT_EQ(main->scale()->get("w"), Value(3));

    // A new tween takes over from where the entity is; setting the value stops it.
    main->tweenPosition(400, 150, 1);
    frames(2);
    // Two frames took x from 300 to 350, so this half-second tween covers 150 in two steps: 275,
    // then 200.
    main->tweenPosition(200, 150, 0.5);
    EXPECT_EQ(xs(2), (std::vector<double>{275, 200}));
    main->tweenPosition(0, 0, 1);
    frames(1);
    main->x(10);
    EXPECT_EQ(xs(3), (std::vector<double>{10, 10, 10}));
    main->tweenAlpha(1, 0);  // no time: at once
    EXPECT_EQ(main->alpha(), 1);
}

TEST_F(EntityTweens, BadTweensAndReleasedEntities) {
    main->tweenPosition("far", 0, 1);
    EXPECT_TRUE(printedPart("Entity.tweenPosition on \"main\": (far, 0, 1) is not a position and a duration"));
    // One call gives both warnings, and with the duration taken as 0 alpha is 0 before a frame
    // runs.
    main->tweenAlpha(0, -1, "Bounce");
    EXPECT_TRUE(printedPart("a negative duration counts as 0"));
    EXPECT_TRUE(printedPart("unknown ease \"Bounce\", using linear"));
    EXPECT_EQ(main->alpha(), 0);

    auto made = scene->createEntity("card", 0, "made");
    made->tweenPosition(100, 100, 1);
    frames(1);
    made->release();
    scene->removeEntity(made);
    frames(4);  // the tween goes with the entity
    EXPECT_FALSE(made->isValid());
}

TEST_F(EntityTweens, NumbersCountWithTheRecordsEase) {
    amount->setNumberWithParams(200);
    // Eased out, half the time gives 1 - 0.5 * 0.5 = 0.75, hence 200 + 0.75 * 1000 = 950.
    amount->setNumberWithTween(1200, 1, Table::record({{"easeFunc", "QuadEaseOut"}}));
    frames(2);
    EXPECT_EQ(amount->getText(), Value("950"));  // three quarters of the way at half the time
    amount->setStringWithParams("stop");
    frames(2);
    EXPECT_EQ(amount->getText(), Value("stop"));
}

TEST_F(EntityTweens, TheTweenersAlphaTweensGoThroughTheHandle) {
    auto tweener = host.module<host::Tweener>();
    if (!tweener) {
        tweener = std::make_shared<host::FrameTweener>(host, host.journal());
        host.addModule(std::static_pointer_cast<host::HostModule>(tweener));
    }
    tweener->addTween(tweener->alphaTween(Value(main), 1, 0, 1, ""));
    frames(2);
    EXPECT_DOUBLE_EQ(main->alpha(), 0.5);
    main->release();  // the top entity's parent lets go: the rest of the tween reaches nothing
    scene->removeEntity(main);
    // Two frames before the removal and these two after it make the four journalled calls.
    frames(2);
    EXPECT_EQ(scenetest::frameOf(main)->props().alpha, 0.5);
    EXPECT_EQ(host.journal().callsOf("Tweener", "alpha").size(), 4u);  // journalled all the same
}
