#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/ConfigReader.h"
#include "runtime/ScriptState.h"
#include "util/myparser.h"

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

// A chain of includes, each file read from the folder: the time grows with the chain's length, not its square.
void BM_ResolveIncludeChain(benchmark::State& st) {
    const auto files = static_cast<int>(st.range(0));
    auto dir = std::filesystem::temp_directory_path() / ("orvo-bench-chain-" + std::to_string(files));
    std::filesystem::create_directories(dir);
    for (int i = 0; i < files; ++i) {
        std::string includes = i + 1 < files ? ", includes = { 'c" + std::to_string(i + 1) + "' }" : "";
        std::ofstream(dir / ("c" + std::to_string(i) + ".lua")) << "entry{ tag = " << i << includes << " }";
    }
    const runtime::Value folder(dir.string() + "/");
    for (auto _ : st) {
        runtime::ScriptState state;  // each file is read once per state
        state.setSearchPath("/nowhere/?;/nowhere/?.lua;");
        runtime::CurrentState guard(state);
        benchmark::DoNotOptimize(orvo::myparser::get(runtime::Value("c0"), folder));
    }
    st.SetComplexityN(files);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ResolveIncludeChain)->RangeMultiplier(2)->Range(4, 32)->Complexity();

}  // namespace
