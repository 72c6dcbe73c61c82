/*
 * Checks the helpers that edit and inspect a script state's module search path, a string of
 * "folder/?;folder/?.lua;" entries. Most tests start from the path "old;", call a helper, then
 * compare the whole resulting string, so entry order matters as much as content. The helpers take
 * no state argument, yet their effect shows in the fixture's state. The duplicate check reads the
 * path the setters built and is judged by the alerts it raises.
 */
#include "util/requirePath.h"

#include <gtest/gtest.h>

#include "host/desktop/DesktopComponentManager.h"
#include "host/desktop/TempDir.h"
#include "runtime/ModuleCatalog.h"
#include "runtime/ScriptError.h"
#include "util/UtilFixture.h"

namespace rp = orvo::requirePath;
using runtime::Value;

namespace {

struct RequirePath : ::testing::Test, testutil::UtilState {
    RequirePath() : testutil::UtilState(testutil::developBuild()) {
        state.preload("requirepath", rp::loadRequirePath);
        state.setSearchPath("old;");
    }
    // Goes through require, so these calls pass script Values, including nil and wrong types,
    // which the direct C++ calls with strings cannot express.
    runtime::FunctionRef fn(const char* name) { return state.require("requirepath").asTable()->get(name).asFunction(); }
    std::string dir(const testutil::TempDir& d, const std::string& sub = {}) const {
        return d.path().string() + (sub.empty() ? "" : "/" + sub);
    }
};

}  // namespace

TEST_F(RequirePath, TheLatestCallIsSearchedFirstAndArgumentOrderHolds) {
    // Names are trimmed and the list ends at the first nil, so "/ignored" never reaches the path.
    // The return value is the path as it was before the call.
    EXPECT_EQ((*fn("setPathAbsolute"))({Value(" /a "), Value("/b"), Value(), Value("/ignored")}), Value("old;"));
    std::string afterFirst = "/a/?;/a/?.lua;/b/?;/b/?.lua;old;";
    EXPECT_EQ(state.searchPath(), afterFirst);
    EXPECT_EQ(rp::setPathAbsolute({"/c/"}), afterFirst);
    // The separator is appended without looking for one already there, so "/c/" yields "/c//?".
    EXPECT_EQ(state.searchPath(), "/c//?;/c//?.lua;" + afterFirst);
    EXPECT_THROW((*fn("setPathAbsolute"))({Value(runtime::Table::make())}), runtime::ScriptError);
}

TEST_F(RequirePath, ADoubledSeparatorStillResolves) {
    testutil::TempDir d;
    d.write("dataModule.lua", "entry{}");
    rp::setPathAbsolute({dir(d) + "/"});
    EXPECT_EQ(state.searchPathFor("dataModule"), dir(d) + "//dataModule.lua");
}

TEST_F(RequirePath, SetPathWorksFromTheMainScriptsFolder) {
    // The script's own folder goes in ahead of the named subfolders, even though the caller did
    // not list it.
    EXPECT_EQ(rp::setPathFrom("/tools/run/main.lua", {" lib ", "x/y"}), "old;");
    EXPECT_EQ(state.searchPath(),
              "/tools/run/?;/tools/run/?.lua;/tools/run/lib/?;/tools/run/lib/?.lua;"
              "/tools/run/x/y/?;/tools/run/x/y/?.lua;old;");
    // The stand-alone program's main script is the program itself.
    rp::setPath({});
    std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    // Only the start of the path is compared, because the entries from the previous call are still
    // behind it.
    EXPECT_EQ(state.searchPath().rfind(program + "?;" + program + "?.lua;", 0), 0u);
}

TEST_F(RequirePath, SplitAndGetPath) {
    struct Case {
        const char* text;
        const char* pattern;
        std::vector<std::string> pieces;
    };
    // Empty pieces at the start or in the middle are kept, but a separator at the end adds none:
    // ",a," gives "a" alone after its empty first piece would be expected.
    for (const Case& c :
         {Case{"a,b,,c", ",", {"a", "b", "", "c"}}, Case{",a,", ",", {"a"}}, Case{",,a", ",", {"", "a"}},
          Case{"", ",", {}}, Case{"abc", "", {"abc"}},
          Case{"/d/?;/d/?.lua;/e/?;/e/?.lua;", "?.lua;", {"/d/?;/d/", "/e/?;/e/"}}, Case{"?;?.lua;", "?.lua;", {"?;"}}})
        EXPECT_EQ(rp::split(c.text, c.pattern), c.pieces) << c.text << " at " << c.pattern;

    EXPECT_EQ(rp::getPath("/a/b\\c.lua"), Value("/a/b\\"));
    // The second argument is a script pattern, so the dot needs its "%" escape. The result runs
    // through the last match, and is nil when nothing matches, as with "file.lua" and the default
    // separators.
    EXPECT_EQ(rp::getPath("a.b.c", "%."), Value("a.b."));
    EXPECT_TRUE(rp::getPath("file.lua").isNil());
    EXPECT_EQ(rp::trim(" \t x y \n"), "x y");
}

TEST_F(RequirePath, EverySubDirectoryIsAddedAndTheLastWalkedComesFirst) {
    testutil::TempDir d;
    for (const char* sub : {"b", "a/z", "a/y"}) std::filesystem::create_directories(d.path() / sub);
    d.write("a/file.lua", "");
    rp::setAllSubDirsAbsolutePath(dir(d));
    std::string r = dir(d);
    std::string expected;
    // Parents are walked before children and siblings by name. Each folder is prepended, so the
    // final path runs b, a/z, a/y, a, root.
    for (const auto& walked : {r, r + "/a", r + "/a/y", r + "/a/z", r + "/b"})
        expected = walked + "/?;" + walked + "/?.lua;" + expected;
    EXPECT_EQ(state.searchPath(), expected + "old;");
}

TEST_F(RequirePath, TheCatalogsFoldersAreWalkedAndListedLikeDiskFolders) {
    auto catalog = std::make_shared<runtime::ModuleCatalog>();
    catalog->add("pkg/control/Cmd", [](runtime::ScriptState&, const std::string&) { return Value(); });
    catalog->add("other/Cmd", [](runtime::ScriptState&, const std::string&) { return Value(); });
    // Catalog keys carry no extension; under this mount "other/Cmd" is listed as
    // "/app/other/Cmd.lua".
    host.module<host::DesktopComponentManager>()->app().mount("/app/", catalog);
    rp::setAllSubDirsAbsolutePath("/app/pkg");
    EXPECT_EQ(state.searchPath(), "/app/pkg/control/?;/app/pkg/control/?.lua;/app/pkg/?;/app/pkg/?.lua;old;");

    rp::setPathAbsolute({"/app/other/"});
    host.journal().clear();
    rp::checkDuplicatePath();
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0][1],
              "requirePath.checkDuplicatePath - there are identical files in different paths:\n"
              "/app/other//Cmd.lua\n/app/pkg/control/Cmd.lua\n");
}

TEST_F(RequirePath, TheDuplicateCheckReportsPairsInPathOrder) {
    testutil::TempDir one, two, three;
    for (const auto* d : {&one, &two, &three}) d->write("same.lua", "");
    one.write("own.lua", "");
    one.write("same.txt", "");

    // The same folder twice, written two ways, is no duplicate.
    state.setSearchPath("");
    // The two spellings differ as strings, so comparing raw path text would report same.lua
    // against itself.
    rp::setPathAbsolute({dir(one), dir(one) + "//"});
    rp::checkDuplicatePath();
    EXPECT_TRUE(alerts().empty());

    // These entries name no folder, and the expected message shows they contribute no pair.
    state.setSearchPath("?;?.lua;");
    rp::setPathAbsolute({dir(one), dir(two), dir(three)});
    rp::checkDuplicatePath();
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    std::string a = dir(one) + "/", b = dir(two) + "/", c = dir(three) + "/";
    EXPECT_EQ(shown[0][0], "Duplicate Files");
    // Each copy is paired with the one before it: one with two, then two with three. The middle
    // file therefore appears twice, and one is never paired with three.
    EXPECT_EQ(shown[0][1], "requirePath.checkDuplicatePath - there are identical files in different paths:\n" + a +
                               "same.lua\n" + b + "same.lua\n" + b + "same.lua\n" + c + "same.lua\n");
}
