/*
 * Reads JSON files and the desktop host's local cache back into script tables and checks what
 * arrives. The fixture writes its input into a temporary folder and removes it afterwards, while
 * UtilState supplies the host, the script state and the alerts to compare. Digit keys that are
 * texts are followed through both routes, and unusable input has to come back as nil.
 */
#include "clientUtils/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/desktop/DesktopLocalCache.h"
#include "runtime/Table.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;
namespace fu = orvo::FileUtils;

namespace {

struct Files : ::testing::Test, testutil::UtilState {
    Files() {
        // The fixture's address goes into the folder name, so fixtures alive together in one
        // process do not share files.
        dir = std::filesystem::temp_directory_path() /
              ("orvo-fileutils-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    ~Files() override { std::filesystem::remove_all(dir); }
    std::string write(const char* name, const std::string& text) {
        auto path = (dir / name).string();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path dir;
};

}  // namespace

TEST_F(Files, JsonFilesKeepDigitKeysAsTexts) {
    Value t = fu::jsonFileToScriptTable(write("a.json", R"({"1": "one", "10": {"2": true}, "list": [1, 2]})"));
    ASSERT_TRUE(t.isTable());
    EXPECT_EQ(t.asTable()->get("1"), Value("one"));
    // The text key "1" and the number key 1 are different entries; the JSON array below is read by
    // number, counting from 1.
    EXPECT_TRUE(t.asTable()->get(1).isNil());
    EXPECT_EQ(t.asTable()->get("10").asTable()->get("2"), Value(true));
    EXPECT_EQ(t.asTable()->get("list").asTable()->get(2), Value(2));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Files, MissingAndBrokenFilesGiveNothing) {
    std::string missing = (dir / "none.json").string();
    // The second argument silences the alert for a missing file; the result is nil either way.
    EXPECT_TRUE(fu::jsonFileToScriptTable(missing, true).isNil());
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(fu::jsonFileToScriptTable(missing).isNil());
    EXPECT_TRUE(fu::jsonFileToScriptTable(dir.string()).isNil());  // a folder is no file
    EXPECT_EQ(alerts(),
              (testutil::Alerts{{"Json loading Error", "failed loading json at path: " + missing, "OK", "true"},
                                {"Json loading Error", "failed loading json at path: " + dir.string(), "OK", "true"}}));

    std::string broken = write("broken.json", "{\"a\": ");
    EXPECT_TRUE(fu::jsonFileToScriptTable(broken).isNil());
    EXPECT_EQ(host.printed().back(), "[ERROR] FileUtils.jsonFileToScriptTable - " + broken + " is not valid JSON");
    // Still the two alerts from above: text that does not parse is logged, not alerted.
    EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(Files, TablesRoundTripThroughTheLocalCache) {
    auto table = Table::array({"a", Table::record({{"n", 1}})});
    // Sits beside array entry 1, so a stored form that turned number keys into texts would lose
    // one of the two.
    table->set("1", "text one");
    fu::writeTableToLocalCache("k", Value(table));
    auto stored = host.module<host::DesktopLocalCache>()->readFromLocalCache("k");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("text one"), std::string::npos);  // stored as Base64

    Value back = fu::readTableFromLocalCache("k");
    ASSERT_TRUE(back.isTable());
    EXPECT_EQ(back.asTable()->get(1), Value("a"));
    EXPECT_EQ(back.asTable()->get(2).asTable()->get("n"), Value(1));
    EXPECT_EQ(back.asTable()->get("1"), Value("text one"));

    EXPECT_TRUE(fu::readTableFromLocalCache("never").isNil());
    // The at sign is not in the Base64 alphabet, so this text cannot be decoded.
    host.module<host::DesktopLocalCache>()->writeToLocalCache("damaged", "@@@");
    EXPECT_TRUE(fu::readTableFromLocalCache("damaged").isNil());
}

TEST_F(Files, TheModuleLoadsByNameAndBindsItsHostModules) {
    state.preload("FileUtils", fu::loadFileUtils);
    Value module = state.require("FileUtils");
    EXPECT_TRUE(state.global("Utils").isObject());
    EXPECT_TRUE(state.global("LocalCache").isObject());
    (*module.asTable()->get("writeTableToLocalCache").asFunction())({"k", Table::record({{"x", 1}})});
    Value back = (*module.asTable()->get("readTableFromLocalCache").asFunction())({"k"});
    EXPECT_EQ(back.asTable()->get("x"), Value(1));
}
