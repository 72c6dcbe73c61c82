/*
 * Tests how a script state turns a module name into a value. A name is looked up among the
 * preloaded loaders, then the first files given with that one require call, then the search path
 * over the mounted catalogs, and last the extra searcher. The value a loader returns is kept until
 * forget drops it, so the order of require and forget calls matters within a test. Each test
 * builds its own states, and loaded modules and search paths do not carry over between tests.
 */
#include "runtime/ScriptState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/Class.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/ScriptError.h"

using runtime::ScriptState;
using runtime::Value;

namespace {

struct Widget : runtime::Object {
    std::string_view className() const override { return "Widget"; }
    // A null params table leaves size nil, so a widget can be created without arguments.
    void init(const runtime::TableRef& params) override { size = params ? params->get("size") : Value(); }
    Value size;
};

// Gives an empty text when the module loads, so comparing with a message also fails if nothing was
// thrown. Only ScriptError is caught here.
std::string errorOf(ScriptState& state, const std::string& name) {
    try {
        state.require(name);
    } catch (const runtime::ScriptError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ScriptState, AModuleRunsOnceAndAFailedLoadIsRetried) {
    ScriptState state;
    int runs = 0;
    // The loader returns its own run count, so the value shows whether it ran: 1 twice means the
    // kept result was reused, and 2 after forget means the preloaded loader is still registered.
    state.preload("once", [&](ScriptState&, const std::string&) { return Value(++runs); });
    EXPECT_EQ(state.require("once"), Value(1));
    EXPECT_EQ(state.require("once"), Value(1));
    state.forget("once");
    EXPECT_EQ(state.require("once"), Value(2));

    int attempts = 0;
    state.preload("flaky", [&](ScriptState&, const std::string&) -> Value {
        if (++attempts == 1) throw runtime::ScriptError("first time fails");
        return {};
    });
    EXPECT_EQ(errorOf(state, "flaky"), "first time fails");
    // The failed load must leave the name unloaded, or the next require would not call the loader
    // a second time.
    EXPECT_FALSE(state.isLoaded("flaky"));
    EXPECT_EQ(state.require("flaky"), Value(true));  // nothing returned counts as true
}

TEST(ScriptState, AModuleThatRequiresItselfIsAnError) {
    ScriptState state;
    // The inner call comes while the outer load is still running. Calling the loader again would
    // recurse without end, so it has to be refused.
    state.preload("self", [](ScriptState& s, const std::string& name) { return s.require(name); });
    EXPECT_EQ(errorOf(state, "self"), "loop or previous error loading module 'self'");
}

TEST(ScriptState, TheSearchPathFindsCompiledModulesInPathOrder) {
    auto catalog = std::make_shared<runtime::ModuleCatalog>();
    catalog->addClass<Widget>("libs/mvc/base/Widget");
    catalog->add("features/pkg/Widget", [](ScriptState&, const std::string&) { return Value("shadowing"); });
    ScriptState state;
    state.mount("/app/", catalog);
    // The first entry becomes /app/libs/mvc/base/Widget.lua, which has to match the catalog's
    // libs/mvc/base/Widget: the mount prefix and the ending are not part of the catalog's name.
    // Reaching the last entry would give the text "shadowing" instead of a class.
    state.setSearchPath("/app/libs/mvc/base/?.lua;/app//libs/./mvc/base/?;/app/features/pkg/?.lua");
    Value cls = state.require("Widget");
    auto widget =
        std::dynamic_pointer_cast<Widget>(cls.as<runtime::Class>()->create(runtime::Table::record({{"size", 3}})));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size, Value(3));

    // The first existing candidate wins: putting the package folder first shadows the framework's module.
    ScriptState other;
    // Mounted without the closing slash this time, which must make no difference.
    other.mount("/app", catalog);
    other.setSearchPath("/app/features/pkg/?.lua;/app/libs/mvc/base/?.lua");
    EXPECT_EQ(other.require("Widget"), Value("shadowing"));
}

TEST(ScriptState, NotFoundNamesEveryPlaceTried) {
    ScriptState state;
    // The empty entry between the two semicolons adds no line to the message. The dot in a.b
    // becomes a slash, so the last entry gives /else/a/b/init.lua.
    state.setSearchPath("/nowhere/?.lua;;/else/?/init.lua");
    state.setExtraSearcher([](ScriptState&, const std::string& name, std::string& notFound) {
        // A searcher that finds nothing adds its own line to the text and returns an empty
        // optional.
        notFound += "\n\tno asset '" + name + "'";
        return std::optional<runtime::ModuleLoader>();
    });
    EXPECT_EQ(errorOf(state, "a.b"),
              "module 'a.b' not found:\n\tno field package.preload['a.b']\n\tno file '/nowhere/a/b.lua'"
              "\n\tno file '/else/a/b/init.lua'\n\tno asset 'a.b'");
}

TEST(ScriptState, FirstFilesAnswerForTheirNameOnlyBetweenPreloadAndPath) {
    auto catalog = std::make_shared<runtime::ModuleCatalog>();
    // A first file is taken as written, dot included, while the search path turns cfg.view into
    // cfg/view. The different values tell which of the two answered.
    catalog->add("pkg/cfg.view", [](ScriptState&, const std::string&) { return Value("first file"); });
    catalog->add("lib/cfg/view", [](ScriptState&, const std::string&) { return Value("on the path"); });
    // A module loading meanwhile is looked up as usual, even when its last part is the first file's name.
    catalog->add("pkg/outer", [](ScriptState& s, const std::string&) { return s.require("sub.outer"); });
    catalog->add("lib/sub/outer", [](ScriptState&, const std::string&) { return Value("inner"); });
    ScriptState state;
    state.mount("/app/", catalog);
    state.setSearchPath("/app/lib/?.lua");

    EXPECT_EQ(state.require("cfg.view", {"/app/pkg/cfg.view"}), Value("first file"));
    // Without this the next require would return the kept value and look nowhere.
    state.forget("cfg.view");
    EXPECT_EQ(state.require("cfg.view", {"/app/pkg/none"}), Value("on the path"));
    EXPECT_EQ(state.require("outer", {"/app/pkg/outer"}), Value("inner"));

    state.preload("pre", [](ScriptState&, const std::string&) { return Value("preloaded"); });
    // The file exists, yet the preloaded loader answers before it.
    EXPECT_EQ(state.require("pre", {"/app/pkg/cfg.view"}), Value("preloaded"));

    try {
        state.require("x.y", {"/app/pkg/x.y", "/app/pkg/x.y.lua"});
        FAIL() << "found";
    } catch (const runtime::ScriptError& e) {
        EXPECT_STREQ(e.what(),
                     "module 'x.y' not found:\n\tno field package.preload['x.y']\n\tno file '/app/pkg/x.y'"
                     "\n\tno file '/app/pkg/x.y.lua'\n\tno file '/app/lib/x/y.lua'");
    }
}

TEST(ScriptState, PackagePathsStayInsideTheirFolder) {
    for (std::string_view safe : {"", "a", "main/tests/", "a/..b/c.", "cfg.view", "a\\b", "sp ace"})
        EXPECT_TRUE(runtime::isSafePackagePath(safe)) << safe;
    // The semicolon and the question mark have a meaning of their own in a search path, so a
    // folder name may not hold them. The last text needs its length given, as a plain literal
    // would end at the zero byte.
    for (std::string_view unsafe :
         std::initializer_list<std::string_view>{"..", "../a", "a/../b", "a/..", "a\\..\\b", "/a", "\\a", "a;b", "a?",
                                                 "a\n", "a\tb", "a\x7f", std::string_view("a\0b", 3)})
        EXPECT_FALSE(runtime::isSafePackagePath(unsafe)) << unsafe;
}

TEST(ScriptState, TheExtraSearcherComesLast) {
    ScriptState state;
    state.setExtraSearcher([](ScriptState&, const std::string&, std::string&) {
        return std::optional<runtime::ModuleLoader>([](ScriptState&, const std::string&) { return Value("device"); });
    });
    EXPECT_EQ(state.require("anything"), Value("device"));
}

TEST(ScriptState, BoundModulesAndTheDevelopFlag) {
    ScriptState state;
    // A name that was never loaded gives null, not an error.
    EXPECT_EQ(state.bindModule("Missing"), nullptr);
    EXPECT_FALSE(state.developFlag());
    state.setDevelopFlag(true);
    state.setDevelopFlag(false);  // written once
    EXPECT_TRUE(state.developFlag());
}
