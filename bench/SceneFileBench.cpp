/*
 * Builds the JSON text of a scene once, then times parsing it, with throughput counted in bytes of
 * that text.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/scene/SceneFile.h"

namespace {

// A menu of the usual shape: a row template with a few children, placed many times, on a chain of templates.
std::string fanOut(int rows) {
    // An entity refers to "row", which refers to "base", and brings eight children along. With
    // 1000 rows that makes 9000 entities, plus 1 for base and 9 for row, which stays under the
    // reader's limit of 10000.
    std::string text = R"({"templates": {"base": {"size": {"w": 400, "h": 100}, "states": {"idle": {}, "pressed": )"
                       R"({"duration": 0.2}}}, "row": {"template": "base", "children": [)";
    for (int i = 0; i < 8; ++i)
        text += std::string(i ? "," : "") + R"({"id": "part)" + std::to_string(i) + R"(", "text": "x"})";
    text += R"(]}}, "entities": [)";
    for (int i = 0; i < rows; ++i)
        text += std::string(i ? "," : "") + R"({"id": "row)" + std::to_string(i) + R"(", "template": "row", )" +
                R"("position": {"x": 0, "y": )" + std::to_string(i * 100) + "}}";
    return text + "]}";
}

void BM_ReadTemplateFanOut(benchmark::State& st) {
    const std::string text = fanOut(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        // Fresh for each pass, so warnings do not pile up over the iterations.
        std::string error;
        std::vector<std::string> warnings;
        benchmark::DoNotOptimize(host::parseSceneFile(text, error, warnings));
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTemplateFanOut)->Arg(100)->Arg(1000);

}  // namespace
