/*
 * Checks how the guide package's context is started, updated and torn down, with a stub in place
 * of the real overlay. The fixture registers that stub under the overlay's module path before a
 * package starts. Most tests then launch through start(), which sets the state that context() and
 * code() read. Results come from the context, from fields on the Stage class, and from what the
 * host recorded: journalled calls, printed lines and analytics reports.
 */
#include "features/Guide/GuideContext.h"

#include "features/Guide/GuideFixture.h"
#include "libs/mvc/base/AnalyticsReporter.h"
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"

using namespace guidetest;

namespace {

// Stands in for the how-to-play overlay, in its place in the package's folder.
struct StubOverlay : orvo::GuidePackageView {
    // The catalog creates the stub by module path and the tests hold no pointer to it, so calls
    // are counted on the class. Unlike the flag, the count also reveals a second destroy.
    void destroy() override {
        isDestroyed = true;
        ++destroyed;
    }
    static inline int destroyed = 0;
};

struct GuideContextTest : GuideFixture {
    // The counter is static and outlives each fixture, so it has to go back to zero before the
    // next test counts.
    GuideContextTest() { StubOverlay::destroyed = 0; }
    void SetUp() override {
        // Added before the test starts a package; the catalog is read-only once states use it.
        catalog->addClass<StubOverlay>("features/Guide/GuideView");
    }
    // Keeps the order in which childViews yields its keys, so comparing whole lists catches a
    // misplaced view as well as a missing one.
    std::vector<std::string> children() const {
        std::vector<std::string> out;
        for (const auto& [key, child] : context()->getView()->childViews) out.push_back(runtime::toText(key));
        return out;
    }
};

}  // namespace

TEST_F(GuideContextTest, TheEntryRecordsThePackageOnTheClassAndBuildsTheContextFromALaunchParameterCopy) {
    // "feature" is set to "other" to show that the launch cannot displace the context's own
    // "guide"; the nested table shows how deep the copy goes.
    auto launch = newPlayer({{"biLevel", 10}, {"feature", "other"}, {"extra", Table::record({{"deep", 1}})}});
    ASSERT_TRUE(start(launch));
    auto ctx = context();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->feature, "guide");
    EXPECT_EQ(ctx->listenerId, std::optional<std::string>("GuideContext_listener"));
    EXPECT_EQ(ctx->analyticsReporter->level, 10);
    EXPECT_EQ(ctx->assetsPath, Value(std::string(ORVO_TEST_DATA) + "/guide/"));
    EXPECT_TRUE(host.printedWith("Creating context instance Stage.viewPath is\t" + std::string(ORVO_TEST_DATA)));
    EXPECT_TRUE(host.printedWith("Stage.run context =\tGuideContext: "));
    EXPECT_EQ(state->global("RUNNING_IN_WEXO"), Value(false));
    // No model configuration: reported as any missing file, and the model is the launch parameters alone.
    ASSERT_EQ(reports("myparserPCallFail").size(), 1u);
    EXPECT_EQ(reports("myparserPCallFail")[0].params->get("file"), Value("modelConfig"));
    EXPECT_EQ(ctx->getModel()->get("loginType"), Value("Anon"));
    auto copied = ctx->getModel()->get("extra").asTable();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, launch->get("extra").asTable());
    copied->set("deep", 2);
    EXPECT_EQ(launch->get("extra").asTable()->get("deep"), Value(1));

    // Stage::field takes no state argument, so the package's state is made current for the reads
    // below.
    runtime::CurrentState guard(*state);
    EXPECT_EQ(orvo::Stage::field("frameworkPath"), Value("main/features/Guide/"));
    EXPECT_EQ(orvo::Stage::field("configPath"), Value("main/features/Guide/"));
    EXPECT_EQ(orvo::Stage::field("viewConfigPath"), Value(std::string(ORVO_TEST_DATA) + "/guide/"));
    EXPECT_EQ(orvo::Stage::field("assetKey"), Value(kKey));
    EXPECT_EQ(orvo::Stage::field("contextClass"), Value("GuideContext"));
    EXPECT_EQ(orvo::Stage::field("modelFile"), Value("modelConfig"));
}

TEST_F(GuideContextTest, TheAssetKeyHasNoFallbackToTheAssetName) {
    // Built straight from its module: the desktop's smart-asset facility would fill the key in.
    auto* own = components->createPackageState("guide", host::DesktopComponentManager::Road::Device);
    ASSERT_TRUE(own);
    auto params = initParams(newPlayer());
    // The name stays "Guide" while the key is nil, so a fallback would show up as "Guide" in the
    // assetKey field.
    params->set("assetKey", Value());
    host.call(own, [&] {
        // With the package's folder first on the path, "Stage" resolves to
        // main/features/Guide/Stage.
        own->setSearchPath("main/features/Guide/?;main/features/Guide/?.lua;" + own->searchPath());
        auto cls = own->require("Stage").as<runtime::Class>();
        ASSERT_TRUE(cls);
        auto entry = cls->create(params);
        EXPECT_TRUE(orvo::Stage::field("assetKey").isNil());
        EXPECT_EQ(orvo::Stage::field("assetName"), Value("Guide"));
        // Read from this state directly: start() was not called, so context() would return null.
        EXPECT_TRUE(own->global("_context").as<orvo::GuideContext>());
        std::dynamic_pointer_cast<orvo::Stage>(entry)->destroy();
        EXPECT_TRUE(own->global("_context").isNil());
    });
}

TEST_F(GuideContextTest, TheOverlayComesFirstAndOnlyInGuideModeAfterTheTermsPopupWasAskedFor) {
    struct Case {
        TableRef launch;
        std::vector<std::string> children;
    };
    // Without updateUser, or with it false, both views appear; the editor's true leaves out the
    // overlay.
    for (const auto& c :
         {Case{newPlayer(), {"guideView", "guideCode"}},
          Case{newPlayer({{"updateUser", false}}), {"guideView", "guideCode"}}, Case{editor(), {"guideCode"}}}) {
        // Unloading comes before clearing, so nothing the previous round's teardown journalled
        // counts in this one. The popup count of 1 is therefore per round.
        components->unloadAll();
        host.journal().clear();
        config->setValue("tosReaccept", true);
        ASSERT_TRUE(start(c.launch));
        EXPECT_EQ(children(), c.children);
        auto popup = calls("Popup", "showBundledPopup");
        ASSERT_EQ(popup.size(), 1u);
        EXPECT_EQ(popup[0].args, (runtime::Values{Value("tosStartReAccept"), Value("tosStartAcceptPopup/")}));
        auto sequence =
            host::callSequence(host.journal(), {"Popup.showBundledPopup", "PlatformAppData.getGraphicFormFactor"});
        EXPECT_EQ(sequence.front(), "Popup.showBundledPopup");
    }
    components->unloadAll();
    host.journal().clear();
    config->setValue("tosReaccept", false);
    ASSERT_TRUE(start(newPlayer()));
    EXPECT_EQ(count("Popup", "showBundledPopup"), 0u);
}

TEST_F(GuideContextTest, TheFrameReachesTheContextWithTheElapsedTimeAlone) {
    ASSERT_TRUE(start(newPlayer()));
    struct Probe : runtime::Object, orvo::Updateable {
        std::vector<std::vector<std::optional<double>>> frames;
        // All three arguments are stored as optionals, so an absent one compares as nullopt.
        void update(double dt, std::optional<double> a, std::optional<double> b) override {
            frames.push_back({dt, a, b});
        }
    };
    auto probe = std::make_shared<Probe>();
    // Added after start() has run its own 0.1 s frame, so the probe records just the 0.25 s one.
    context()->addUpdateable(probe);
    host.frame(0.25);
    ASSERT_EQ(probe->frames.size(), 1u);
    EXPECT_EQ(probe->frames[0], (std::vector<std::optional<double>>{0.25, std::nullopt, std::nullopt}));
}

TEST_F(GuideContextTest, DestroyingThePackageDestroysTheViewsNotYetDestroyedOnceAndLeavesNothingBehind) {
    ASSERT_TRUE(start(newPlayer()));
    // Weak pointers, because a strong one held here would keep the object alive and the expiry
    // checks below would fail.
    std::weak_ptr<orvo::GuideContext> ctx = context();
    std::weak_ptr<orvo::GuideCode> view = code();
    auto entry = state->global("_launcher").as<orvo::SmartAssetLauncher>()->instance;
    ASSERT_TRUE(entry);
    // The avatar view ends itself first, as it does when it hands over to the overlay.
    host.call(state, [&] { view.lock()->destroy(); });
    // Drops the lines printed by the view's own destroy, so a "GuideCode:destroy" found later
    // could come only from the package's teardown.
    host.clearPrinted();

    smartAsset->destroy(kKey);
    frames(1);
    EXPECT_FALSE(running());
    EXPECT_TRUE(printed("Calling stage destroy for Guide"));
    EXPECT_TRUE(printed("GuideContext:destroy"));
    EXPECT_FALSE(printed("GuideCode:destroy"));
    EXPECT_EQ(StubOverlay::destroyed, 1);
    EXPECT_TRUE(ctx.expired());
    EXPECT_TRUE(view.expired());
    EXPECT_EQ(scenes->getSceneById(Value("GuideCode")), nullptr);

    // The entry outlives its state here: a frame or a second destroy finds no context and only traces.
    auto* stage = dynamic_cast<orvo::Stage*>(entry.get());
    ASSERT_TRUE(stage);
    // The package's state is gone by now, so the entry is called under a fresh one, which has no
    // _context set.
    auto& own = host.createState("after");
    host.call(&own, [&] {
        stage->update(orvo::FrameTime{0.1});
        stage->destroy();
    });
    EXPECT_TRUE(printed("Calling stage destroy for Guide"));
}
