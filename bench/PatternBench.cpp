/*
 * Times the pattern functions find and gsub on a generated log, with sizes given as a number of
 * lines. The text is built before the loop, and two of the benchmarks also report bytes per
 * second.
 */
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "runtime/Pattern.h"

namespace {

// A log-like text where most positions start a partial match, so the class tests and backtracking dominate.
std::string makeLog(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "2024-05-" + std::to_string(10 + i % 20) + " user" + std::to_string(i) +
                "@host: level=" + std::to_string(i % 7) + " msg='item " + std::to_string(i * 31 % 997) + "'\n";
    }
    return text;
}

void BM_FindClassHeavy(benchmark::State& state) {
    // The log has no upper-case letters, so the one match is AB-1234-x9f at the very end and find
    // has to go through the whole text.
    const std::string text = makeLog(static_cast<int>(state.range(0))) + "ID: AB-1234-x9f";
    for (auto _ : state) {
        auto m = runtime::pattern::find(text, "%u%u%-%d%d%d%d%-%l%w%x");
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) * static_cast<long>(text.size()));
}
BENCHMARK(BM_FindClassHeavy)->Arg(10)->Arg(1000);

void BM_FindCaptures(benchmark::State& state) {
    const std::string text = makeLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Matches within the first line, capturing user0, host, 0 and 'item 0' with its quotes, so
        // the rest of the log is not searched.
        auto m = runtime::pattern::find(text, "(%w+)@(%a+):%s*level=(%d)%s+msg=(%b'')", 1);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_FindCaptures)->Arg(1000);

void BM_GsubString(benchmark::State& state) {
    const std::string text = makeLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Swaps the two sides, so "level=5" becomes "5:level"; msg= is left alone because a quote
        // follows it.
        auto r = runtime::pattern::gsub(text, "(%w+)=(%d+)", "%2:%1");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) * static_cast<long>(text.size()));
}
BENCHMARK(BM_GsubString)->Arg(10)->Arg(1000);

void BM_GsubFunction(benchmark::State& state) {
    const std::string text = makeLog(static_cast<int>(state.range(0)));
    const auto upper = [](const runtime::pattern::Captures& c) -> std::optional<std::string> {
        std::string s = c[0].text;
        for (char& ch : s) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
        return s;
    };
    for (auto _ : state) {
        // The frontier %f[%a] lets a match begin only where a run of letters begins. There are no
        // captures, so c[0] is the whole run: "user33" becomes "USER33".
        auto r = runtime::pattern::gsub(text, "%f[%a]%a+", upper);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GsubFunction)->Arg(1000);

}  // namespace
