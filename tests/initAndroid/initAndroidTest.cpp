/*
 * Checks how require finds modules inside an app package. The fixture loads initAndroid into a
 * script state and supplies the two device functions as closures: androidSearcher looks an offered
 * path entry up in answers, and androidLoader hands out chunk. A test sets the search path and the
 * answers, calls require, then looks at the result, the offered entries or the load count.
 */
#include "initAndroid/initAndroid.h"

#include <gtest/gtest.h>

#include "host/desktop/TempDir.h"
#include "host/test/TestHost.h"
#include "runtime/Function.h"
#include "runtime/ScriptError.h"

using runtime::Function;
using runtime::Value;

namespace {

// A state with the on-device searcher and host functions that answer from a table of entries.
struct Device : ::testing::Test {
    Device() : state(host.createState("device")) {
        runtime::CurrentState guard(state);
        orvo::initAndroid::loadInitAndroid(state, "initAndroid");
        state.setGlobal("androidSearcher", Value(Function::closure([this](runtime::Args a) -> Value {
                            std::string entry = runtime::toText(runtime::argAt(a, 1));
                            offered.push_back(entry);
                            auto it = answers.find(entry);
                            // An entry without an answer counts as not found, so the search goes
                            // on to the next one.
                            return it == answers.end() ? Value(false) : it->second;
                        })));
        state.setGlobal("androidLoader", Value(Function::closure([this](runtime::Args) -> Value {
                            ++loads;
                            return chunk;
                        })));
        // Drops what loading printed, so that a test sees just the lines of its own require calls.
        host.clearPrinted();
    }
    // Gives the error text of a failed require, or an empty string if the module loads.
    std::string errorOf(const std::string& name) {
        try {
            state.require(name);
        } catch (const runtime::ScriptError& e) {
            return e.what();
        }
        return {};
    }

    host::TestHost host;
    runtime::ScriptState& state;
    std::vector<std::string> offered;
    std::map<std::string, Value> answers;
    Value chunk =
        Value(Function::closure([](runtime::Args a) -> Value { return Value("loaded " + runtime::toText(a[0])); }));
    int loads = 0;
};

}  // namespace

TEST_F(Device, OnlyEntriesThatBeginWithMainAndHoldAMarkAreOffered) {
    // foo/main/? does not begin with main, main/x/ has no question mark and the empty piece has
    // neither, so two entries are left. main/x/?.e is refused and main/y/? accepted.
    state.setSearchPath("foo/main/?;main/x/;;main/x/?.e;main/y/?;");
    answers["main/y/?"] = Value(true);
    EXPECT_EQ(state.require("mod"), Value("loaded mod"));
    EXPECT_EQ(offered, (std::vector<std::string>{"main/x/?.e", "main/y/?"}));
    EXPECT_EQ(host.printed(), (std::vector<std::string>{"android searcher: mod"}));
}

TEST_F(Device, OnlyAnExactTrueCounts) {
    state.setSearchPath("main/a/?;main/b/?;");
    answers["main/a/?"] = Value(1);
    answers["main/b/?"] = Value("true");
    EXPECT_EQ(errorOf("mod").rfind("module 'mod' not found:", 0), 0u);
    EXPECT_EQ(loads, 0);
}

TEST_F(Device, AMissingOrUncompilableTextFailsTheLoadAndALaterRequireRetries) {
    state.setSearchPath("main/a/?;");
    answers["main/a/?"] = Value(true);
    chunk = Value();
    EXPECT_EQ(errorOf("mod"), "error loading module 'mod' from the app package entry 'main/a/?':\n\tno module text");
    chunk = Value("not code");
    EXPECT_EQ(errorOf("mod"),
              "error loading module 'mod' from the app package entry 'main/a/?':\n\tthe module text does not compile");
    chunk = Value(Function::closure([](runtime::Args) -> Value { return Value("at last"); }));
    EXPECT_EQ(state.require("mod"), Value("at last"));
    // One load per require: a failed attempt leaves nothing behind that would answer the next one.
    EXPECT_EQ(loads, 3);
}

TEST_F(Device, APlainFileOnThePathComesFirst) {
    testutil::TempDir dir;
    dir.write("mod.lua", "entry{ fromDisk = true }");
    state.setSearchPath(dir.path().string() + "/?.lua;main/a/?;");
    answers["main/a/?"] = Value(true);
    // The file calls entry and returns nothing, so require gives true.
    state.setGlobal("entry", Value(Function::closure([](runtime::Args) -> Value { return {}; })));
    EXPECT_EQ(state.require("mod"), Value(true));
    EXPECT_TRUE(offered.empty());
}
