/*
 * Checks the start and end of an MVC component: BootStrap builds the context named in the
 * parameter table, passes frames on to it and destroys it on unload. Two tests load it through the
 * package host, and two call it directly in a state of their own. A recording context writes what
 * reaches it into a Seen record owned by the fixture.
 */
#include "libs/mvc/BootStrap.h"

#include <gtest/gtest.h>

#include "host/desktop/TempDir.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/smartAsset/PackageHost.h"
#include "util/globalsBase.h"

using runtime::Table;
using runtime::Value;

namespace {

struct Seen {
    runtime::TableRef params;
    std::vector<std::vector<std::optional<double>>> frames;
    int destroyed = 0;
};

struct RecContext : orvo::Context {
    // Static because the context is made from its class name, out of the test's reach. The fixture
    // sets it before a load and clears it at the end.
    static inline Seen* seen = nullptr;
    void init(const runtime::TableRef& params) override {
        // Marks in the printed output when init ran, for the order check against the duplicate
        // alert.
        orvo::log("RecContext.init");
        seen->params = params;
        feature = "test";
        Context::init(params);
    }
    void update(double dt, std::optional<double> absoluteDt, std::optional<double> absoluteTime) override {
        seen->frames.push_back({dt, absoluteDt, absoluteTime});
        Context::update(dt, absoluteDt, absoluteTime);
    }
    void destroy() override {
        ++seen->destroyed;
        Context::destroy();
    }
};

const std::string kSeparator = std::string(33, '-') + "\n";

struct Boot : ::testing::Test, testutil::PackageHost {
    Boot() {
        RecContext::seen = &seen;
        catalog->addClass<RecContext>("tests/RecContext");
    }
    ~Boot() override { RecContext::seen = nullptr; }

    bool load(const runtime::TableRef& t) {
        return components->loadComponent("BootStrap", "/app/libs/mvc/", true, t, ".lua");
    }
    runtime::ScriptState* state() const { return components->stateOf("BootStrap"); }
    // Index of the first printed line with this beginning, or the number of lines if there is
    // none, so a missing line compares as later than a found one.
    size_t indexOf(const std::string& start) const {
        const auto& p = host.printed();
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i].rfind(start, 0) == 0) return i;
        return p.size();
    }

    Seen seen;
};

}  // namespace

TEST_F(Boot, BuildsTheContextFromTheWholeTableAndForwardsAllThreeFrameValues) {
    auto t = Table::record({{"contextClass", "RecContext"}, {"viewParams", Table::make()}, {"assetPath", "/assets/"}});
    ASSERT_TRUE(load(t));
    ASSERT_NE(state(), nullptr);
    EXPECT_EQ(seen.params, t);
    EXPECT_TRUE(state()->global("_context").as<RecContext>());
    EXPECT_TRUE(state()->global("BootStrap").isTable());

    host.frame(0.5);
    host.frame(0.25);
    using Frame = std::vector<std::optional<double>>;
    // An entry is dt, absolute dt and absolute time. The last is a running sum: 0.5 + 0.25 = 0.75.
    EXPECT_EQ(seen.frames, (std::vector<Frame>{{0.5, 0.5, 0.5}, {0.25, 0.25, 0.75}}));
    // The three values in their own order, as a caller gives them; those it leaves out stay absent.
    Value update = state()->global("BootStrap").asTable()->get("update");
    host.call(state(), [&] { (*update.asFunction())({1.0, 2.0, 3.0}); });
    EXPECT_EQ(seen.frames.back(), (Frame{1, 2, 3}));
    host.call(state(), [&] { (*update.asFunction())({1.0}); });
    EXPECT_EQ(seen.frames.back(), (Frame{1, std::nullopt, std::nullopt}));

    // Taken before the unload, since it is needed afterwards to ask whether the state is still
    // alive. By then it may be compared but not dereferenced.
    auto* s = state();
    components->unloadComponent("BootStrap", Value("/app//libs/mvc"));  // the folder written another way
    EXPECT_EQ(seen.destroyed, 1);
    EXPECT_TRUE(printed(kSeparator));
    EXPECT_FALSE(host.alive(s));
}

TEST_F(Boot, AContextDestroyedFromOutsideIsLetGo) {
    ASSERT_TRUE(load(Table::record({{"contextClass", "RecContext"}})));
    host.frame(0.1);
    state()->global("_context").as<RecContext>()->destroy();  // a developer trigger's "kill"
    // This frame reaches no context, so the count stays at 1 from the frame before.
    host.frame(0.1);
    EXPECT_EQ(seen.frames.size(), 1u);
    EXPECT_TRUE(state()->global("_context").isNil());
    components->unloadComponent("BootStrap");
    EXPECT_EQ(seen.destroyed, 1);  // not destroyed twice
}

TEST_F(Boot, WithoutAContextUpdateAndDestroyDoNothingButTheSeparator) {
    auto& s = host.createState("direct");
    runtime::CurrentState guard(s);
    auto bootStrap = orvo::loadBootStrap(s, "BootStrap").asTable();
    (*bootStrap->get("update").asFunction())({0.1, 0.1, 0.1});
    (*bootStrap->get("destroyComponent").asFunction())({});
    (*bootStrap->get("config").asFunction())({});
    // Three calls, one line: update and config print nothing.
    EXPECT_EQ(host.printed(), (std::vector<std::string>{kSeparator}));
}

TEST_F(Boot, TheDuplicateCheckRunsFirstOnlyWhenAsked) {
    testutil::TempDir a, b;
    a.write("same.lua", "entry{}");
    b.write("same.lua", "entry{}");
    for (bool asked : {true, false}) {
        host.clearPrinted();
        auto& s = host.createState("direct");
        components->app().setUpDesktopState(s);
        // same.lua lies in both directories, so the path holds a duplicate in both rounds, and
        // just the global decides whether it is reported.
        s.setSearchPath(a.path().string() + "/?.lua;" + b.path().string() + "/?.lua;" + s.searchPath());
        if (asked) s.setGlobal("RUN_REQUIRE_DUPLICATES", true);
        runtime::CurrentState guard(s);
        orvo::BootStrap::initComponent(Table::record({{"contextClass", "RecContext"}}));
        size_t alert = indexOf("[ALERT] requirePath.checkDuplicatePath");
        size_t context = indexOf("RecContext.init");
        // Without this check a missing context line would let the comparison below pass for
        // nothing.
        ASSERT_LT(context, host.printed().size());
        if (asked) {
            EXPECT_LT(alert, context);
        } else {
            EXPECT_EQ(alert, host.printed().size());
        }
        // Ends the context while its state is still current, before the next round makes a new
        // state.
        orvo::BootStrap::destroyComponent();
    }
}
