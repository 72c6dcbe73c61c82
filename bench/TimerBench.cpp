/*
 * Times the host's frame timer and tweener with a thousand entries each: timers that fire, timers
 * that wait, timers created and killed, and tweens in motion. Each benchmark adds its own module
 * to a TestHost with the journal off and, except for create and kill, measures host.frame.
 */
#include <benchmark/benchmark.h>

#include "host/core/FrameTimer.h"
#include "host/core/FrameTweener.h"
#include "host/test/TestHost.h"

using runtime::Function;
using runtime::Value;

namespace {

constexpr double kFrame = 1.0 / 60;

// A thousand repeating timers, every one due in every frame.
void BM_ThousandTimersFiringPerFrame(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    auto timer = std::make_shared<host::FrameTimer>(host, host.journal());
    host.addModule(timer);
    long fired = 0;
    auto count = Function::closure([&](runtime::Args) {
        ++fired;
        return Value();
    });
    // The interval equals the frame step and the count of 0 keeps a timer repeating, so
    // fired/frame should come out near 1000. A much lower value means the loop is not measuring
    // what its name says.
    for (int i = 0; i < 1000; ++i) timer->createTimer(kFrame, 0, Value(), count);
    for (auto _ : st) host.frame(kFrame);
    st.counters["fired/frame"] = benchmark::Counter(double(fired) / double(st.iterations()));
}
BENCHMARK(BM_ThousandTimersFiringPerFrame);

// A thousand long timers waiting while a frame passes: the cost of a quiet frame.
void BM_ThousandTimersWaiting(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    auto timer = std::make_shared<host::FrameTimer>(host, host.journal());
    host.addModule(timer);
    auto none = Function::closure([](runtime::Args) { return Value(); });
    // At 1/60 a frame, 1e9 seconds take 6e10 frames, far more than a run makes, so none of these
    // fires.
    for (int i = 0; i < 1000; ++i) timer->createTimer(1e9, 1, Value(), none);
    for (auto _ : st) host.frame(kFrame);
}
BENCHMARK(BM_ThousandTimersWaiting);

void BM_CreateAndKill(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    auto timer = std::make_shared<host::FrameTimer>(host, host.journal());
    host.addModule(timer);
    auto none = Function::closure([](runtime::Args) { return Value(); });
    // These stay in place so that creating and killing is measured with a thousand other timers
    // present.
    for (int i = 0; i < 1000; ++i) timer->createTimer(1e9, 1, Value(), none);
    for (auto _ : st) timer->createTimer(1, 1, Value(), none)->kill();
}
BENCHMARK(BM_CreateAndKill);

// A thousand alpha tweens moving in every frame, restarted as they end.
void BM_ThousandAlphaTweensPerFrame(benchmark::State& st) {
    host::TestHost host;
    host.journal().setEnabled(false);
    auto tweener = std::make_shared<host::FrameTweener>(host, host.journal());
    host.addModule(tweener);
    long applied = 0;
    // The setter just counts, which leaves the cost of changing a real target out of the figure.
    tweener->setAlphaSetter([&](const Value&, double) { ++applied; });
    for (auto _ : st) {
        // Refilling is not part of a frame, so the clock is stopped for it. The thousand tweens
        // start together with the same length, and new ones are added only once none is running.
        st.PauseTiming();
        if (tweener->runningCount() == 0)
            for (int i = 0; i < 1000; ++i) tweener->addTween(tweener->alphaTween(Value(i), 1, 0, 1, "QuadEaseIn"));
        st.ResumeTiming();
        host.frame(kFrame);
    }
    benchmark::DoNotOptimize(applied);
}
BENCHMARK(BM_ThousandAlphaTweensPerFrame);

}  // namespace
