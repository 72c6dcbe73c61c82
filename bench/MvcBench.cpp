/*
 * Measures the event manager with queued events and with an empty queue, and a context's frame
 * update over a growing number of updateables. Listeners and updateables are added before the
 * timed loops, so the figures cover posting, dispatch and updates, not the setup.
 */
#include <benchmark/benchmark.h>

#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/EventManager.h"
#include "util/UtilFixture.h"

using runtime::Value;

namespace {

// E events posted and dispatched to L listeners in one processing pass.
void BM_EventPass(benchmark::State& st) {
    auto em = runtime::make<orvo::EventManager>();
    int calls = 0;
    // range(0) is the number of events and range(1) the number of listeners, so Args({100, 16})
    // stands for 1600 listener calls an iteration.
    for (int l = 0; l < st.range(1); ++l) {
        em->addListener("E", orvo::Listener{{},
                                            runtime::Function::closure([&](runtime::Args) {
                                                ++calls;
                                                return Value();
                                            }),
                                            {},
                                            false});
    }
    for (auto _ : st) {
        for (int e = 0; e < st.range(0); ++e) em->postEvent(orvo::Event::make("E"));
        em->processEvents();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_EventPass)->Args({1, 1})->Args({10, 4})->Args({100, 16});

void BM_IdlePass(benchmark::State& st) {
    auto em = runtime::make<orvo::EventManager>();
    for (auto _ : st) em->processEvents();
}
BENCHMARK(BM_IdlePass);

struct Counter : runtime::Object, orvo::Updateable {
    long n = 0;
    void update(double, std::optional<double>, std::optional<double>) override { ++n; }
};

void BM_ContextFrame(benchmark::State& st) {
    testutil::UtilState util;
    auto ctx = runtime::make<orvo::Context>(runtime::Table::make());
    for (int i = 0; i < st.range(0); ++i) ctx->addUpdateable(std::make_shared<Counter>());
    for (auto _ : st) ctx->update(1.0 / 60, 1.0 / 60, 0);
    // After the loop, so the cost of tearing down up to 256 updateables stays out of the figure.
    ctx->destroy();
}
BENCHMARK(BM_ContextFrame)->Arg(1)->Arg(16)->Arg(256);

}  // namespace
