/*
 * Times two host modules under a TestHost whose journal is turned off: puts into an LRU list, and
 * an HTTP request answered by a back-end started in the same process. Both prepare their module
 * before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/core/NativeLRU.h"
#include "host/desktop/DesktopHttp.h"
#include "host/desktop/EmbeddedBackend.h"
#include "host/test/TestHost.h"

using runtime::Value;

namespace {

// Keys cycle through five times the list's size, so every put is new and every twentieth one evicts.
void BM_LruPutAt200WithEviction(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    auto list = host.module<host::NativeLRU>()->createInstance(200, 10);
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back("0123456789abcdef0123456789ab" + std::to_string(1000 + i));
    // This untimed round brings the list to its steady state, so the loop does not measure filling
    // it.
    for (const auto& key : keys) list->put(key);
    size_t i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(list->put(keys[i++ % keys.size()]));
}
BENCHMARK(BM_LruPutAt200WithEviction);

// One GET to the embedded back-end, from sendRequestNew to the callback, frames included.
void BM_HttpRoundTripOnLoopback(benchmark::State& st) {
    host::EmbeddedBackend backend;
    host::EmbeddedBackend::Answer ping;
    ping.path = "/ping";
    ping.body = R"({"success":true,"payload":{"n":1}})";
    backend.addAnswer(ping);
    if (!backend.start()) {
        st.SkipWithError("no loopback port");
        return;
    }
    host::TestHost host;
    host.journal().setEnabled(false);
    auto http = host.module<host::DesktopHttp>();
    std::string url = backend.baseUrl() + "ping";
    int answered = 0;
    auto callback = runtime::Function::closure([&](runtime::Args) {
        ++answered;
        return Value();
    });
    for (auto _ : st) {
        int before = answered;
        http->sendRequestNew(url, Value(), callback);
        // One request is under way at a time: the loop pumps the module and the host until the
        // callback has raised the count. The frame step is 0, so the host's clock stands still
        // meanwhile.
        while (answered == before) {
            http->wait(1);
            host.frame(0);
        }
    }
}
BENCHMARK(BM_HttpRoundTripOnLoopback)->Unit(benchmark::kMicrosecond);

}  // namespace
