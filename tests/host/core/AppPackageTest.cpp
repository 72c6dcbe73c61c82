/*
 * Mounts one temporary folder and a catalog of two in-memory modules under the same root, then
 * checks how the package merges them: the search path strings, the answer to a module name plus
 * one search path entry, and the folder listings. Each test gets its own fixture, filled before
 * the mount, so changes made to the disk or the catalog afterwards are not covered.
 */
#include "host/core/AppPackage.h"

#include <gtest/gtest.h>

#include "host/desktop/TempDir.h"
#include "runtime/Function.h"

using runtime::Value;

namespace {

struct App : ::testing::Test {
    App() {
        catalog->add("libs/mvc/base/Context", [](runtime::ScriptState&, const std::string&) { return Value("ctx"); });
        catalog->add("util/globals", [](runtime::ScriptState&, const std::string&) { return Value("globals"); });
        std::filesystem::create_directories(disk.path() / "features" / "config");
        disk.write("features/config/modelConfig.lua", "entry{ a = 1 }");
        disk.write("features/config/notes.txt", "");
        std::filesystem::create_directories(disk.path() / "util" / "extra");
        root = disk.path().string() + "/";
        app.mount(root, catalog);
    }
    std::shared_ptr<runtime::ModuleCatalog> catalog = std::make_shared<runtime::ModuleCatalog>();
    testutil::TempDir disk;
    std::string root;
    host::AppPackage app;
};

}  // namespace

TEST_F(App, TheSearchPathsCoverTheCatalogFoldersInPreOrder) {
    // Five folders with two patterns each give ten entries, each closed by a semicolon. The
    // folders that exist only on disk, features and util/extra, do not appear.
    EXPECT_EQ(app.deviceSearchPath(),
              "main/?;main/?.lua;main/libs/?;main/libs/?.lua;main/libs/mvc/?;main/libs/mvc/?.lua;"
              "main/libs/mvc/base/?;main/libs/mvc/base/?.lua;main/util/?;main/util/?.lua;");
    EXPECT_EQ(app.desktopSearchPath().rfind(root + "?;" + root + "?.lua;" + root + "libs/?;", 0), 0u);
}

TEST_F(App, TheAppPackageAnswersForCompiledModulesAndDataFilesUnderMainOnly) {
    struct Case {
        const char* name;
        const char* entry;
        bool held;
    };
    // The name replaces the question mark, with dots read as slashes: mvc.base.Context under
    // main/libs/? becomes main/libs/mvc/base/Context. An entry without a question mark, or one
    // that does not start with main, holds nothing.
    for (const Case& c :
         {Case{"Context", "main/libs/mvc/base/?.lua", true}, Case{"Context", "main/libs//mvc/base/?", true},
          Case{"mvc.base.Context", "main/libs/?", true}, Case{"modelConfig", "main/features/config/?.lua", true},
          Case{"Context", "/elsewhere/main/libs/mvc/base/?.lua", false},
          Case{"Context", "main/libs/mvc/base/Context.lua", false}, Case{"Nope", "main/util/?", false}}) {
        EXPECT_EQ(app.androidSearcher(c.name, c.entry), c.held) << c.name << " " << c.entry;
        EXPECT_EQ(app.androidLoader(c.name, c.entry).isFunction(), c.held) << c.name << " " << c.entry;
    }

    runtime::ScriptState state;
    runtime::CurrentState guard(state);
    Value chunk = app.androidLoader("Context", "main/libs/mvc/base/?");
    EXPECT_EQ((*chunk.asFunction())({}), Value("ctx"));
    // A data file is read and handed to the `entry` in force, never run.
    runtime::TableRef seen;
    state.setGlobal("entry", Value(runtime::Function::closure([&](runtime::Args a) -> Value {
                        seen = runtime::argAt(a, 0).asTable();
                        return {};
                    })));
    (*app.androidLoader("modelConfig", "main/features/config/?.lua").asFunction())({});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->get("a"), Value(1));
}

TEST_F(App, ListingsJoinDiskAndCatalogFolders) {
    // util exists on both sides and is listed once.
    EXPECT_EQ(app.listDirectories(root), (std::vector<std::string>{"features", "libs", "util"}));
    EXPECT_EQ(app.listDirectories(root + "util"), (std::vector<std::string>{"extra"}));
    // The doubled and trailing slashes and the missing dot of the extension make no difference;
    // globals is a catalog module, listed as if it were a file with .lua.
    EXPECT_EQ(app.listFiles(root + "/util/", "lua"), (std::vector<std::string>{"globals.lua"}));
    EXPECT_EQ(app.listFiles(root + "features/config", ".lua"), (std::vector<std::string>{"modelConfig.lua"}));
    EXPECT_TRUE(app.listFiles("/no/such/folder", ".lua").empty());
}
