/*
 * Times small runtime and utility functions: number text in both directions, string splitting,
 * table override and plain table access. Those that use the utility library first build a
 * BenchState, which registers it and keeps its script state current for the whole benchmark.
 */
#include <benchmark/benchmark.h>

#include "host/test/TestHost.h"
#include "runtime/NumberText.h"
#include "runtime/Table.h"
#include "util/globals.h"
#include "util/mytable.h"
#include "util/registerUtil.h"

using runtime::Table;
using runtime::Value;

namespace {

struct BenchState {
    BenchState() : state(host.createState("bench")), guard(state) {
        orvo::registerUtil(state);
        state.require("globals");
    }
    // Built from the top: state comes from host and guard from state, so this order must stay.
    host::TestHost host;
    runtime::ScriptState& state;
    runtime::CurrentState guard;
};

void BM_NumberText(benchmark::State& st) {
    // Mixes whole, fractional, negative, large and small numbers. The % 8 below is the length of
    // this array and has to change with it.
    const double values[] = {10, 1.5, 999.9, 1500, -1, 123456.789, 1e15, 0.001};
    size_t i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(runtime::numberText(values[i++ % 8]));
}
BENCHMARK(BM_NumberText);

void BM_ParseNumber(benchmark::State& st) {
    // Blanks on both sides, a fraction and an exponent in one numeral: 123.5e2 is 12350.
    for (auto _ : st) benchmark::DoNotOptimize(runtime::parseNumber(" 123.5e2 "));
}
BENCHMARK(BM_ParseNumber);

void BM_SplitString(benchmark::State& st) {
    BenchState b;
    std::string text;
    // The text ends in a comma, so the split also meets the case of nothing after the last
    // separator.
    for (int i = 0; i < 64; ++i) text += "piece" + std::to_string(i) + ",";
    for (auto _ : st) benchmark::DoNotOptimize(orvo::splitString(text, ","));
}
BENCHMARK(BM_SplitString);

runtime::TableRef model(int width) {
    auto t = Table::make();
    for (int i = 0; i < width; ++i) {
        // Each entry has both a list part and a named field, so both kinds of key occur at the
        // inner level.
        auto inner = Table::array({1, 2, 3});
        inner->set("name", "entry" + std::to_string(i));
        t->set("k" + std::to_string(i), inner);
    }
    return t;
}

void BM_Override(benchmark::State& st) {
    BenchState b;
    auto target = model(static_cast<int>(st.range(0)));
    auto replacement = model(static_cast<int>(st.range(0)));
    // Both models have the same keys, so override meets no new ones. The target is carried over
    // from one iteration to the next.
    for (auto _ : st) orvo::mytable::override(target, replacement);
}
BENCHMARK(BM_Override)->Arg(8)->Arg(64);

void BM_TableSetGet(benchmark::State& st) {
    for (auto _ : st) {
        auto t = Table::make();
        for (int i = 1; i <= 32; ++i) t->set(i, i);
        for (int i = 0; i < 32; ++i) t->set("k" + std::to_string(i), i);
        benchmark::DoNotOptimize(t->get("k7"));
    }
}
BENCHMARK(BM_TableSetGet);

}  // namespace
