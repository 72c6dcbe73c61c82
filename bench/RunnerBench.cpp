#include <benchmark/benchmark.h>

#include "apps/desktop/EventSchedule.h"

namespace {

// An events file with one row a frame over a long run: each frame takes only its own row.
void BM_EventScheduleOneRowAFrame(benchmark::State& st) {
    const long frames = st.range(0);
    std::vector<orvo::desktop::ScheduledEvent> rows;
    for (long f = frames; f >= 1; --f) rows.push_back({f, "EVENT", {}, orvo::desktop::ScheduledEvent::Kind::Host});
    for (auto _ : st) {
        orvo::desktop::EventSchedule schedule(rows);
        size_t taken = 0;
        for (long f = 1; f <= frames; ++f) taken += schedule.take(f).size();
        benchmark::DoNotOptimize(taken);
    }
    st.SetItemsProcessed(st.iterations() * frames);
}
BENCHMARK(BM_EventScheduleOneRowAFrame)->Arg(1000)->Arg(100000);

}  // namespace
