/*
 * Times two host operations with the journal switched off: dispatching one event to 1, 4 or 16
 * listeners, and running one frame of a host with no listeners added.
 */
#include <benchmark/benchmark.h>

#include "host/modules/Events.h"
#include "host/test/TestHost.h"
#include "runtime/Table.h"

using runtime::Value;

namespace {

void BM_BusDispatch(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    auto events = host.module<host::Events>();
    int calls = 0;
    auto cb = runtime::Function::closure([&](runtime::Args) {
        ++calls;
        return Value();
    });
    // Each listener gets its own name, l0, l1 and so on, though all share the one closure and its
    // counter.
    for (int i = 0; i < st.range(0); ++i) events->listenTo("E", Value(), cb, "l" + std::to_string(i));
    auto payload = runtime::Table::record({{"a", 1}, {"b", "two"}});
    for (auto _ : st) events->dispatch("E", payload);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_BusDispatch)->Arg(1)->Arg(4)->Arg(16);

void BM_IdleHostFrame(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    for (auto _ : st) host.frame(1.0 / 60);
}
BENCHMARK(BM_IdleHostFrame);

}  // namespace
