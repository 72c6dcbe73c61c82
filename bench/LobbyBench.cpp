/*
 * Measures the construction of an OrvoContext against a test host whose HTTP module only counts
 * requests. One script state serves all iterations, so after each start the context is destroyed
 * and the loaded modules are forgotten, with the clock stopped. The request count is compared with
 * the iterations at the end, so that a start which stopped short does not pass as a fast one.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "features/orvo/orvo/OrvoContext.h"
#include "features/orvo/orvo/registerOrvo.h"
#include "host/desktop/DesktopAppConfig.h"
#include "host/modules/Http.h"
#include "host/modules/SmartAsset.h"
#include "host/test/TestFakes.h"
#include "libs/mvc/registerFramework.h"
#include "runtime/ModuleCatalog.h"
#include "util/UtilFixture.h"

using runtime::Table;
using runtime::Value;

namespace {

// Two steps up from this source file, then into src: /r/bench/LobbyBench.cpp gives /r/src/. The
// path is fixed at compile time, so the sources have to be there when the benchmark runs.
const std::string kSrc = (std::filesystem::path(__FILE__).parent_path().parent_path() / "src").string() + "/";

// The lobby's start ends at its first request: the stand-in only counts it.
struct CountingHttp : host::Http {
    explicit CountingHttp(host::Journal& j) : host::Http(j) {}
    std::string doGetUrlForSubDomain(const std::string& key) override { return "http://" + key + "/"; }
    std::string doGetClosetApiUrl() override { return "http://closet/"; }
    std::string doGetChequeUrl() override { return "http://cheque/"; }
    // The arguments are ignored, the function among them, so no reply is delivered and nothing
    // further is set off by one.
    void doSendRequestNew(const std::string&, const Value&, const runtime::FunctionRef&, const Value&,
                          const Value&) override {
        ++requests;
    }
    long requests = 0;
};

// From the four configuration files (read from disk each time, with the class modules they name) to the
// avatar-costume request.
void BM_LobbyStart(benchmark::State& st) {
    testutil::UtilState util;
    auto http = std::make_shared<CountingHttp>(util.host.journal());
    util.host.addModule(http);
    // "Ustrel" has data and never runs, so every start takes the whole launch road.
    auto assets = std::make_shared<host::FakeSmartAsset>(util.host.journal());
    assets->assets["Ustrel"] = Table::make();
    util.host.addModule(assets);
    util.host.module<host::DesktopAppConfig>()->set("enableAvatarFeature", true);
    util.host.journal().setEnabled(false);
    auto catalog = std::make_shared<runtime::ModuleCatalog>();
    orvo::registerFramework(*catalog);
    orvo::registerOrvo(*catalog);
    util.state.mount(kSrc, catalog);
    std::string path;
    // Each folder adds one pattern ending in "/?.lua;", where the question mark stands for the
    // module name, so a configuration or class can be required by its bare name.
    for (const char* dir : {"features/orvo/orvo/config", "features/orvo/orvo/control", "features/orvo/orvo/service",
                            "features/orvo/orvo", "libs/services/gameServerService"})
        path += kSrc + dir + "/?.lua;";
    util.state.setSearchPath(path);
    std::string config = kSrc + "features/orvo/orvo/config";
    // Makes a new table for each start. For the kind "model" it sets modelFile to "modelConfig"
    // and modelPath to the configuration folder, and likewise for the other three.
    auto initTable = [&] {
        auto t = Table::record({{"contextClass", "OrvoContext"}, {"basePath", ""}});
        for (const char* kind : {"model", "view", "control", "service"}) {
            t->set(std::string(kind) + "File", std::string(kind) + "Config");
            t->set(std::string(kind) + "Path", config);
        }
        return t;
    };
    // A module that a start loads but this list leaves out would stay loaded, and later iterations
    // would no longer pay for reading it. The list has to follow the configuration files when they
    // name other classes.
    const char* modules[] = {"modelConfig",
                             "viewConfig",
                             "controlConfig",
                             "serviceConfig",
                             "BonusGameFailSafeCmd",
                             "OnLevelProgressUpdateCmd",
                             "OnFailSafeEventCmd",
                             "OnScriptErrorEventCmd",
                             "OnReenterAppThroughUrlCmd",
                             "OnPickASeatEventCmd",
                             "StartApiAndLaunchACSCmd",
                             "StartApiAndLaunchChequeCmd",
                             "StartApiAndLaunchFriendsServiceCmd",
                             "LruResourcesService",
                             "GameServerService",
                             "GameServerListener",
                             "ExternalEventsService",
                             "LiveCmdsManager"};
    for (auto _ : st) {
        auto context = runtime::make<orvo::OrvoContext>(initTable());
        // Only the construction above is timed; teardown and the reset for the next start fall in
        // the pause.
        st.PauseTiming();
        context->destroy();
        context.reset();
        for (const char* m : modules) util.state.forget(m);
        // Printed output is dropped after each start so that it does not pile up over the
        // iterations.
        util.host.clearPrinted();
        st.ResumeTiming();
    }
    // The counts have to match exactly: after 200 starts, 199 requests and 201 requests both mark
    // the run as an error.
    if (http->requests != static_cast<long>(st.iterations())) st.SkipWithError("the lobby sent no request");
}
BENCHMARK(BM_LobbyStart);

}  // namespace
