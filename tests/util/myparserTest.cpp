/*
 * Runs the configuration reader on small script files in temporary folders and compares the
 * records, printed lines and analytics reports with what is expected. Each test writes its files
 * first, then calls the reader with a name or table, and finally looks at the host's journal,
 * where failures appear as reports. The tests settle where a name is looked up, which names are
 * refused and how deeply includes may nest.
 */
#include "util/myparser.h"

#include <gtest/gtest.h>

#include "host/desktop/TempDir.h"
#include "runtime/Function.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

struct Reader : ::testing::Test, testutil::UtilState {
    Reader() {
        // The module gets the host's own journal, which is where reports() looks for its calls.
        host.addModule(std::make_shared<testutil::RecordingAnalytics>(host.journal()));
        // The trailing slash lets a test append a pattern directly, as in folder + "?.lua;".
        folder = dir.path().string() + "/";
    }

    void file(const std::string& name, const std::string& text) {
        // A name may contain a subfolder, so its parent has to exist before the file is written.
        std::filesystem::create_directories((dir.path() / name).parent_path());
        dir.write(name, text);
    }
    // Each report as "file: errorMsg".
    testutil::Lines reports() const {
        testutil::Lines out;
        for (const auto& c : host.journal().callsOf("Analytics", "reportAnalytics")) {
            const auto& p = c.args[3].asTable();
            out.push_back(runtime::toText(p->get("file")) + ": " + runtime::toText(p->get("errorMsg")));
        }
        return out;
    }

    testutil::TempDir dir;
    std::string folder;
};

// A null record becomes visible text, so a failed read shows as a mismatch instead of a null
// dereference.
Value tag(const runtime::TableRef& record) { return record ? record->get("tag") : Value("(nothing)"); }

}  // namespace

TEST_F(Reader, TheFolderIsTriedForTheFileAloneAndThePathIsLeftAsItIs) {
    testutil::TempDir other;
    std::filesystem::create_directories(other.path() / "sub");
    other.write("sub/viewConfig.lua", "entry{ tag = 'from the path' }");
    other.write("elsewhere.lua", "entry{ tag = 'elsewhere' }");
    state.setSearchPath(other.path().string() + "/?.lua;");
    const std::string path = state.searchPath();

    // An include whose last part is the includer's own name is looked up as itself, never as the includer.
    file("viewConfig.lua", "entry{ tag = 'view', includes = { 'sub/viewConfig' } }");
    // The fixture's folder has no sub/viewConfig.lua, so the include must come from the search
    // path. Had it resolved to the includer, its tag would be 'view'.
    auto view = orvo::myparser::get("viewConfig", folder);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(tag(view->get("includes").asTable()->get(1).asTable()), Value("from the path"));

    // A dotted name is a file name here, not a module path.
    file("cfg.view.lua", "entry{ tag = 'dotted' }");
    EXPECT_EQ(tag(orvo::myparser::get("cfg.view", folder)), Value("dotted"));
    file("exact", "entry{ tag = 'without extension' }");
    EXPECT_EQ(tag(orvo::myparser::get("exact", folder)), Value("without extension"));

    // Not in the folder: the search path as usual, which the read did not change.
    std::vector<std::string> pathsSeen;
    // The callback notes the search path inside parse, so even a temporary change would show. The
    // one-element vector expected below also requires it to run exactly once.
    orvo::myparser::parse(Value(runtime::Function::closure([&](runtime::Args) {
                              pathsSeen.push_back(state.searchPath());
                              return Value();
                          })),
                          "elsewhere", folder);
    EXPECT_EQ(pathsSeen, std::vector<std::string>{path});
    EXPECT_EQ(state.searchPath(), path);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Reader, NamesThatCouldLeaveTheFolderOrTheirPathEntryAreRefused) {
    file("ok.lua", "entry{ tag = 'ok' }");
    // Besides parent steps and absolute paths, the list has ; and ?, which separate entries and
    // mark the name's place in a search path, then control characters and the empty name.
    const std::string names[] = {"../ok", "sub/../../ok", "/etc/passwd", "\\etc", "ok;/etc/passwd", "ok;?", "?",
                                 "ok\n",  "o\x01k",       "ok\x7f",      ""};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Both records are emptied for each name, so the expectations see one printed line and one
        // report.
        host.journal().clear();
        host.clearPrinted();
        EXPECT_EQ(orvo::myparser::get(name, folder), nullptr);
        EXPECT_EQ(host.printed(), testutil::Lines{"!!!--Load failed --!!! No File " + name});
        EXPECT_EQ(reports(), testutil::Lines{name + ": refused configuration file name '" + name + "'"});
    }
    EXPECT_EQ(tag(orvo::myparser::get("ok", folder)), Value("ok"));
}

TEST_F(Reader, IncludesNestAtMostThirtyTwoDeep) {
    // c0 includes c1, which includes c2, ... c40.
    const int files = 41;
    for (int i = 0; i < files; ++i) {
        std::string includes = i + 1 < files ? ", includes = { 'c" + std::to_string(i + 1) + "' }" : "";
        file("c" + std::to_string(i) + ".lua", "entry{ tag = " + std::to_string(i) + includes + " }");
    }
    auto record = orvo::myparser::get("c0", folder);
    // The loop walks c0 to c31 and leaves record on c32, whose own include, c33, is the one
    // refused.
    for (int level = 0; level < 32; ++level) {
        ASSERT_NE(record, nullptr) << level;
        EXPECT_EQ(tag(record), Value(level));
        record = record->get("includes").asTable()->get(1).asTable();
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(tag(record), Value(32));
    EXPECT_TRUE(record->get("includes").asTable()->empty());  // the 33rd level failed and left its slot empty
    EXPECT_EQ(host.printed(), testutil::Lines{"!!!--Load failed --!!! No File c33"});
    EXPECT_EQ(reports(), testutil::Lines{"c33: includes nest deeper than 32 levels"});
    EXPECT_TRUE(state.global("entry").isNil());

    // A file that failed that way is read at a shallower level later on.
    EXPECT_EQ(tag(orvo::myparser::get("c33", folder)), Value(33));
}

TEST_F(Reader, IncludesOfATableNestAtMostThirtyTwoDeepToo) {
    state.setSearchPath(folder + "?.lua;");
    file("t1.lua", "entry{ tag = 1, includes = { 't2' } }");
    // t40 names a t41 that is not written, but the limit stops the chain at t33 first.
    for (int i = 2; i <= 40; ++i)
        file("t" + std::to_string(i) + ".lua",
             "entry{ tag = " + std::to_string(i) + ", includes = { 't" + std::to_string(i + 1) + "' } }");
    // The table stands where c0 stood above: t1 to t32 are read beneath it.
    auto t = Table::record({{"includes", Table::array({"t1"})}});
    EXPECT_EQ(orvo::myparser::getFromTable(Value(t)), t);
    EXPECT_EQ(reports(), testutil::Lines{"t33: includes nest deeper than 32 levels"});
}
