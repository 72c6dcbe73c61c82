#include "host/scene/FrameEntity.h"

#include "host/scene/FrameScene.h"
#include "host/scene/SceneFixture.h"

using runtime::Table;
using runtime::Value;
using scenetest::Calls;

namespace {

struct Entities : scenetest::SceneFixture {
    Entities() : scene(menu()), main(scene->get("main")) {}

    // The host times at which the calls came, as the frames advanced.
    std::vector<std::string> heard;
    void listenFor(const char* eventId) {
        events->listenTo(eventId, Value(), runtime::Function::closure([this, eventId](runtime::Args args) {
                             heard.push_back(std::string(eventId) + "@" + runtime::toText(host.time()) + ":" +
                                             runtime::toText(args.back().asTable()->get("dispatcherId")));
                             return Value();
                         }));
    }
    runtime::FunctionRef endListener(const std::string& tag) {
        return runtime::Function::closure([this, tag](runtime::Args args) {
            heard.push_back(tag + "@" + runtime::toText(host.time()) + ":" +
                            runtime::toText(args.back().asTable()->get("stateId")));
            return Value();
        });
    }

    std::shared_ptr<host::FrameScene> scene;
    std::shared_ptr<host::Entity> main;
};

}  // namespace

TEST_F(Entities, ReferenceCountsDecideWhenAnEntityIsReleased) {
    // Made by the creator and placed on the scene: two holds.
    auto made = scene->createEntity("card", 0, "made");
    scene->removeEntity("made");
    EXPECT_TRUE(made->isValid());
    EXPECT_EQ(scene->get("made"), nullptr);
    made->release();
    EXPECT_FALSE(made->isValid());

    // A file entity is held by its parent alone: taken off, it goes unless someone holds it first.
    auto close = main->get("closeBtn");
    close->removeFromParent();
    EXPECT_FALSE(close->isValid());
    auto panel = main->get("panel");
    auto panelBtn = panel->get("panelBtn");
    panelBtn->addRef();
    panel->removeFromParent();
    EXPECT_FALSE(panel->isValid());
    EXPECT_TRUE(panelBtn->isValid());  // its own reference kept it, without a parent now
    EXPECT_TRUE(panelBtn->parentId().isNil());
    main->addChild(panelBtn);  // a new parent adds its hold
    panelBtn->release();
    EXPECT_TRUE(panelBtn->isValid());
    EXPECT_EQ(main->get("panelBtn"), panelBtn);

    // Calls on a released handle do nothing but log.
    host.clearPrinted();
    close->setState("idle");
    close->visible(false);
    EXPECT_EQ(close->get("x"), nullptr);
    EXPECT_TRUE(printedPart("Entity.setState on \"closeBtn\": released entity"));
    EXPECT_TRUE(printedPart("Entity.visible on \"closeBtn\": released entity"));

    main->addChild(main->get("amount")->get("nothing"));  // no child: refused
    auto amount = main->get("amount");
    amount->addChild(main);  // a parent of its own: refused
    EXPECT_EQ(amount->get("main"), nullptr);
    EXPECT_TRUE(printedPart("an entity cannot hold itself or a parent of its own"));
}

TEST_F(Entities, AnEntityLivesByItsCountNotByItsHandles) {
    // The journal holds every handle it saw.
    host.journal().setEnabled(false);
    host.journal().clear();
    const size_t before = scene->liveEntities();
    std::weak_ptr<host::Entity> loose;
    {
        auto made = scene->createEntity("card", 0, "loose", false);
        scene->createEntity("card", 0, "placed");
        loose = made;
    }
    // No handle left, yet the creator's reference and the scene's hold keep both.
    ASSERT_FALSE(loose.expired());
    EXPECT_TRUE(loose.lock()->isValid());
    EXPECT_NE(scene->get("placed"), nullptr);
    EXPECT_EQ(scene->liveEntities(), before + 6);  // each with its two children

    loose.lock()->release();
    EXPECT_TRUE(loose.expired());  // released and unheld: the object is gone, children too
    EXPECT_EQ(scene->liveEntities(), before + 3);
}

TEST_F(Entities, AReleasedSceneReleasesAllItsEntitiesDetachedOnesToo) {
    auto loose = scene->createEntity("card", 0, "loose", false);
    auto btn = loose->get("cardBtn");
    EXPECT_EQ(scene->get("loose"), nullptr);
    scene->release();
    for (const auto& e : {main, loose, btn}) EXPECT_FALSE(e->isValid());
    EXPECT_FALSE(scene->isValid());
    EXPECT_EQ(scene->id(), Value("menu"));  // the id still answers
    EXPECT_EQ(scene->get("main"), nullptr);
    EXPECT_TRUE(printedPart("Scene.get on \"menu\": released scene"));
}

TEST_F(Entities, StatesRaiseCuePointsThenEndOnTheFrameClock) {
    listenFor("INTRO_EARLY");
    listenFor("INTRO_LATE");
    auto owner = Table::make();
    Calls ends;
    main->addStateEndEventListener(owner, ends.fn);
    main->setState("intro");  // 1.5 s; cue points at 0.5 and 1
    frames(8);
    EXPECT_EQ(heard, (std::vector<std::string>{"INTRO_EARLY@0.5:main", "INTRO_LATE@1:main"}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends.calls[0][0], Value(owner));
    EXPECT_EQ(ends.field(0, "dispatcherId"), Value("main"));
    EXPECT_EQ(ends.field(0, "stateId"), Value("intro"));
    EXPECT_TRUE(ends.field(0, "parentId").isNil());  // at the top of its scene
    EXPECT_EQ(main->getState(), Value("intro"));     // the state holds after its end

    // Setting the state again restarts it; a later listener replaces the first.
    heard.clear();
    main->addStateEndEventListener(Value(), endListener("second"));
    frames(1);
    main->setState("intro");
    frames(1);
    main->setState("intro");
    frames(6);
    EXPECT_EQ(heard, (std::vector<std::string>{"INTRO_EARLY@3:main", "INTRO_LATE@3.5:main", "second@4:intro"}));
    EXPECT_EQ(ends.size(), 1u);

    // A state the entity lacks changes nothing; a state without duration never ends.
    host.clearPrinted();
    main->setState("nowhere");
    EXPECT_EQ(main->getState(), Value("intro"));
    EXPECT_FALSE(main->hasState("nowhere"));
    EXPECT_TRUE(printedPart("Entity.setState on \"main\": no state \"nowhere\""));
    heard.clear();
    main->setState("idle");
    frames(20);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Entities, AStateSetWhileStatesMoveWaitsForTheNextFrame) {
    // The end listener sets a state that lasts no time at all: it ends one frame later, not in the same one.
    auto slot = scene->get("slot_1");
    main->setState("idle");  // listed after the slot among the states the frame moves
    slot->addStateEndEventListener(Value(), runtime::Function::closure([&](runtime::Args args) {
                                       heard.push_back(runtime::toText(host.time()) + ":" +
                                                       runtime::toText(args.back().asTable()->get("stateId")));
                                       if (args.back().asTable()->get("stateId") == Value("flip"))
                                           main->setState("blink");
                                       return Value();
                                   }));
    main->addStateEndEventListener(Value(), endListener("main"));
    slot->setState("flip");
    frames(6);
    EXPECT_EQ(heard, (std::vector<std::string>{"1:flip", "main@1.25:blink"}));

    // The driver ends a state at once, raising its cue points first.
    heard.clear();
    listenFor("CARD_TURNED");
    slot->setState("flip");
    scenes->endState(slot);
    EXPECT_EQ(heard, (std::vector<std::string>{"CARD_TURNED@1.5:slot_1", "1.5:flip"}));
}

TEST_F(Entities, ListenersEndWithTheirEntityOrTheirScriptState) {
    auto& other = host.createState("other");
    Calls fromOther, fromPkg;
    auto slot = scene->get("slot_1");
    auto owner = Table::make();
    std::weak_ptr<Table> ownerLeft = owner;
    {
        runtime::CurrentState inOther(other);
        main->addStateEndEventListener(owner, fromOther.fn);
    }
    owner.reset();
    host.journal().clear();  // the journal holds the owner too
    slot->addStateEndEventListener(Value(), fromPkg.fn);
    host.destroyState(other);
    EXPECT_TRUE(ownerLeft.expired());  // the host let go of what the ended state registered
    main->setState("blink");
    slot->setState("flip");
    slot->release();  // its only hold was the scene's: it goes with its listener
    frames(8);
    EXPECT_EQ(fromOther.size(), 0u);
    EXPECT_EQ(fromPkg.size(), 0u);
}

TEST_F(Entities, ButtonListenersLiveInTheBusRegistry) {
    auto owner = Table::make();
    Calls clicks;
    main->addEventListener("closeBtn", owner, clicks.fn, "L1");
    main->addEventListener("panelBtn", owner, clicks.fn, "L2");
    EXPECT_TRUE(scenes->pressButton(scene, "closeBtn"));
    EXPECT_TRUE(scenes->pressButton("menu", "panelBtn"));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks.calls[0][0], Value(owner));
    EXPECT_EQ(clicks.field(0, "dispatcherId"), Value("closeBtn"));
    EXPECT_EQ(clicks.field(0, "parentId"), Value("main"));
    EXPECT_EQ(clicks.field(1, "parentId"), Value("panel"));

    events->removeAllEventListeners("L1");
    scenes->pressButton(scene, "closeBtn");
    main->removeButtonClickEventListener("panelBtn");
    scenes->pressButton(scene, "panelBtn");
    EXPECT_EQ(clicks.size(), 2u);

    // A button inside one of several template instances: pressed there and only there.
    auto slot = scene->get("slot_1");
    slot->addEventListener("cardBtn", Value(), clicks.fn);
    EXPECT_TRUE(scenes->pressButton("menu", "cardBtn", true, slot));
    EXPECT_EQ(clicks.field(2, "parentId"), Value("slot_1"));

    // A button that goes takes its listeners with it.
    auto btn = slot->get("cardBtn");
    btn->removeFromParent();
    EXPECT_FALSE(scenes->pressButton(scene, "cardBtn", true, slot));

    host.clearPrinted();
    main->addEventListener("noSuchBtn", Value(), clicks.fn);
    EXPECT_TRUE(printedPart("Entity.addEventListener on \"main\": no button \"noSuchBtn\""));
}

TEST_F(Entities, ButtonsThatTakeNoClicks) {
    main->setButtonState("closeBtn", "disabled");
    scene->get("panel")->visible(false);
    struct Case {
        const char* button;
        const char* why;
    } cases[] = {
        {"hiddenBtn", "is hidden"}, {"offBtn", "is disabled"},     {"closeBtn", "is disabled"},
        {"panelBtn", "is hidden"},  {"amount", "is not a button"},
    };
    Calls clicks;
    for (const auto& c : cases) {
        main->addEventListener(c.button, Value(), clicks.fn);
        host.clearPrinted();
        EXPECT_FALSE(scenes->pressButton(scene, c.button)) << c.button;
        EXPECT_TRUE(printedPart(std::string("the button \"") + c.button + "\" " + c.why)) << c.button;
    }
    EXPECT_EQ(clicks.size(), 0u);
    EXPECT_FALSE(scenes->pressButton(scene, "nowhere"));

    // The harness sees the visible, enabled buttons; slot_2 is hidden with its button.
    auto active = scenes->getActiveButtons(scene);
    ASSERT_EQ(active->length(), 1u);
    EXPECT_EQ(active->get(1).as<host::Entity>(), scene->get("slot_1")->get("cardBtn"));
    main->setButtonState("closeBtn", "normal");
    EXPECT_EQ(scenes->getActiveButtons(scene)->length(), 2u);
}

TEST_F(Entities, TextsNumbersAndLabels) {
    auto amount = main->get("amount");
    amount->setNumberWithParams(1234567, true, 0);
    EXPECT_EQ(amount->getText(), Value("1,234,567"));
    amount->setNumberWithParams(-1e21, true, 0);
    EXPECT_EQ(amount->getText(), Value("-1e+21"));
    amount->setStringWithParams("abc", true, 3);
    EXPECT_EQ(amount->getTextWidth(), 3 * 8 + 2 * 3);
    EXPECT_EQ(scene->getCharSpacingByEntity("amount"), -2);  // the file's, not the latest
    EXPECT_EQ(scene->getCharSpacingByEntity("nowhere"), 0);

    amount->setNumberWithParams(100);
    amount->setNumberWithTween(200, 1, Table::record({{"easeFunc", "easeNone"}}));
    frames(2);
    EXPECT_EQ(amount->getText(), Value("150"));
    frames(3);
    EXPECT_EQ(amount->getText(), Value("200"));

    host.clearPrinted();
    amount->setNumberWithParams("lots");
    EXPECT_EQ(amount->getText(), Value("200"));
    EXPECT_TRUE(printedPart("\"lots\" is not a number"));

    main->setChildLabel("amount", "x");
    main->setButtonLabel("closeBtn", "Close");
    EXPECT_EQ(amount->getText(), Value("x"));
    EXPECT_EQ(main->get("closeBtn")->getText(), Value("Close"));
    main->setChildLabel("nowhere", "x");
    EXPECT_TRUE(printedPart("Entity.setChildLabel on \"main\": no child \"nowhere\""));

    auto calls = host.journal().callsOf("Entity", "setNumberWithParams");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].args, (runtime::Values{host::Journal::ref(amount), 1234567, true, 0, Value()}));
}

TEST_F(Entities, PlacementAndLook) {
    auto btn = scene->get("panelBtn");
    btn->position(1, 2);
    auto abs = btn->getAbsolutePosition();
    EXPECT_EQ(abs->get("x"), Value(106));  // main (100, 50) + panel (5, 5) + (1, 2)
    EXPECT_EQ(abs->get("y"), Value(57));
    btn->scale(2);
    EXPECT_EQ(btn->scale()->get("h"), Value(2));
    btn->alpha(0.5);
    EXPECT_EQ(btn->alpha(), 0.5);
    EXPECT_EQ(scene->get("slot_1")->size()->get("w"), Value(200));

    // Every entity below that has the state plays it.
    scene->createEntity("card", 0, "c2")->setState("idle");
    scene->get("slot_2")->playAnimations("flip", true);
    EXPECT_EQ(scene->get("slot_2")->getState(), Value("flip"));
    main->playAnimations("flip", true);  // main and its children have no such state
    EXPECT_TRUE(printedPart("Entity.playAnimations on \"main\": no animation \"flip\""));
}
