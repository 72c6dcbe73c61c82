/*
 * Drives the desktop module that loads, starts and tears down packages by key, with one registered
 * entry class as the package's content. The tests set data, init params or a download address, ask
 * for a preload, launch or destroy, and then let frames pass with host.frame or host.frameUntil.
 * Results are read from the journal of dispatched SMAS_ events, the host's printed lines and the
 * log that the entry class writes. Preload and launch are carried out on a later frame, so an
 * expectation placed before the frame checks something different from one placed after it.
 */
#include "host/desktop/DesktopSmartAsset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/desktop/EmbeddedBackend.h"
#include "host/desktop/TempDir.h"
#include "libs/mvc/smartAsset/PackageHost.h"
#include "libs/mvc/smartAsset/SmartAssetEntry.h"

using runtime::Table;
using runtime::Value;

namespace {

// An entry that asks for its own package's destroy from inside its update, once it is told to.
struct SelfDestroying : runtime::Object, orvo::EntryUpdate, orvo::EntryDestroy {
    // Static because addClass is given only the type, so a test has no instance to hand a log to.
    // The fixture points it at its own vector before any package can start.
    static inline std::vector<std::string>* log = nullptr;
    void update(const orvo::FrameTime&) override {
        // The state that is current during update is the package's own, so the "quit" global that
        // a test sets on the launched state is the one read here.
        auto* state = runtime::ScriptState::current();
        if (!state->global("quit").truthy()) return;
        auto smartAsset = std::dynamic_pointer_cast<host::SmartAsset>(state->bindModule("SmartAsset"));
        smartAsset->destroy("self");
        // Read right after the ask: a nil "_launcher" would mean that destroy had torn the state
        // down under the running update.
        log->push_back(state->global("_launcher").isNil() ? "torn down at once" : "still running after the ask");
    }
    void destroy() override { log->push_back("destroyed"); }
};

struct SmartAssets : ::testing::Test, testutil::PackageHost {
    SmartAssets() {
        SelfDestroying::log = &log;
        // This name has to fit params(), where "main/tests" and "SelfDestroying" lead to
        // "tests/SelfDestroying"; change the two together.
        catalog->addClass<SelfDestroying>("tests/SelfDestroying");
    }
    ~SmartAssets() override { SelfDestroying::log = nullptr; }
    static runtime::TableRef params() {
        return Table::record({{"scriptUrl", "main/tests"}, {"scriptName", "SelfDestroying"}, {"assetName", "Self"}});
    }
    // Goes through the whole journal in order of dispatch and keeps the ids that begin with
    // "SMAS_". The list grows over a test, which is why later checks look at back().
    std::vector<std::string> completions() const {
        std::vector<std::string> out;
        for (const auto& c : host.journal().callsOf("Events", "dispatch")) {
            std::string id = runtime::toText(c.args[0]);
            if (id.rfind("SMAS_", 0) == 0) out.push_back(id);
        }
        return out;
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(SmartAssets, EachOperationIsCarriedOutThenAnnounced) {
    smartAsset->setData("self", "bundle", Table::make(), 3);
    smartAsset->setInitParams("self", params());
    smartAsset->preload("self");
    smartAsset->launch("self", true);
    EXPECT_TRUE(completions().empty());  // nothing before the next frame
    EXPECT_FALSE(smartAsset->getDataDetails("self")->get("isLaunched").truthy());

    host.frame(0.1);
    EXPECT_EQ(completions(), (std::vector<std::string>{"SMAS_PRELOAD_COMPLETE_self", "SMAS_LAUNCH_COMPLETE_self"}));
    auto details = smartAsset->getDataDetails("self");
    EXPECT_TRUE(details->get("isLaunched").truthy());
    EXPECT_EQ(details->get("assetVer"), Value(3));
    EXPECT_EQ(smartAsset->stateOf("self")->global("_launcher").isNil(), false);

    smartAsset->launch("self");
    host.frame(0.1);
    EXPECT_TRUE(printed("SmartAsset.launch: self is already launched"));

    // Asked from outside the package, destroy is complete when it returns: no frame runs between
    // this call and the checks below.
    smartAsset->destroy("self");
    EXPECT_EQ(completions().back(), "SMAS_DESTROY_COMPLETE_self");
    EXPECT_EQ(log, std::vector<std::string>{"destroyed"});
    EXPECT_FALSE(smartAsset->isLaunched("self"));
}

TEST_F(SmartAssets, ADestroyAskedFromInsideThePackageWaitsForTheEndOfTheFrame) {
    auto* state = launch("self", params());
    ASSERT_NE(state, nullptr);
    state->setGlobal("quit", true);
    // One frame covers it all: update sees "quit", asks for the destroy, logs that it is still
    // running, and the teardown follows after update has returned.
    host.frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"still running after the ask", "destroyed"}));
    EXPECT_FALSE(host.alive(state));
    EXPECT_EQ(completions().back(), "SMAS_DESTROY_COMPLETE_self");
}

TEST_F(SmartAssets, UnknownKeysAreLogLines) {
    EXPECT_EQ(smartAsset->getDataDetails("none"), nullptr);
    smartAsset->launch("none");
    smartAsset->preload("none");
    smartAsset->destroy("none");
    // This key has data but no init params, so its launch gets past the "nothing was set" check
    // and stops at the missing entry class instead.
    smartAsset->setData("dataOnly", "", Table::make(), 1);
    smartAsset->launch("dataOnly");
    host.frame(0.1);
    EXPECT_TRUE(printed("[WARN] SmartAsset.launch: nothing was set for none"));
    EXPECT_TRUE(printed("[WARN] SmartAsset.preload: nothing was set for none"));
    EXPECT_TRUE(printed("[WARN] SmartAsset.destroy: none is not running"));
    EXPECT_TRUE(printed("[WARN] SmartAsset.launch: dataOnly has no entry class in this build; it is not started"));
    EXPECT_TRUE(completions().empty());
}

TEST_F(SmartAssets, APackageAddressIsDownloadedBeforeThePreloadCompletes) {
    host::EmbeddedBackend backend;
    host::EmbeddedBackend::Answer package;
    package.path = "/packages/ustrel.zip";
    package.body = "PK package bytes";
    package.contentType = "application/zip";
    backend.addAnswer(package);
    ASSERT_TRUE(backend.start());

    smartAsset->setAssetUrlPackage("Ustrel", backend.baseUrl() + "packages/ustrel.zip", "4");
    // The backend has no answer for this path, so the download fails while the one for Ustrel
    // succeeds.
    smartAsset->setAssetUrlPackage("Broken", backend.baseUrl() + "packages/missing.zip", "1");
    smartAsset->preload("Ustrel");
    smartAsset->preload("Broken");
    // Searches the whole list instead of back(), because two downloads are under way and either
    // may finish first.
    auto announced = [&](const std::string& id) {
        auto all = completions();
        return std::find(all.begin(), all.end(), id) != all.end();
    };
    ASSERT_TRUE(host.frameUntil([&] { return announced("SMAS_PRELOAD_COMPLETE_Ustrel"); }));
    // The details hold the path of the downloaded file, not its bytes, so the content is read from
    // disk.
    Value file = smartAsset->getDataDetails("Ustrel")->get("packageFile");
    ASSERT_TRUE(file.isString());
    EXPECT_EQ(testutil::TempDir::read(file.asString()), "PK package bytes");
    EXPECT_TRUE(smartAsset->getDataDetails("Ustrel")->get("isPreloaded").truthy());

    // A package that cannot be fetched is a log line and never counts as preloaded.
    ASSERT_TRUE(host.frameUntil([&] {
        for (const auto& line : host.printed())
            if (line.find("the package of Broken could not be downloaded") != std::string::npos) return true;
        return false;
    }));
    // Checked only after the failure line has appeared; before that, a missing event would prove
    // nothing.
    EXPECT_FALSE(announced("SMAS_PRELOAD_COMPLETE_Broken"));
}
