#include <benchmark/benchmark.h>

#include <string>

#include "runtime/ConfigReader.h"

namespace {

// A control configuration of the usual shape: one entry per command, each with its params record.
std::string controlConfiguration(int entries) {
    std::string text = "-- control configuration\nentry{\n";
    for (int i = 0; i < entries; ++i) {
        std::string n = std::to_string(i);
        text += "    { name = \"command" + n + "\", class = \"Command" + n +
                "Cmd\", params = { api = 'closet', retries = 3, delay = 0.25, flags = { true, false }, "
                "[[note]] } }, -- command " +
                n + "\n";
    }
    text += "    includes = { \"moreControl\" },\n}\n";
    return text;
}

void BM_ReadControlConfiguration(benchmark::State& st) {
    const std::string text = controlConfiguration(500);
    for (auto _ : st) benchmark::DoNotOptimize(runtime::readEntryCalls(text, "controlConfig.lua"));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadControlConfiguration);

}  // namespace
