/*
 * Replays the stored fuzz inputs as ordinary tests, one test per harness. The harness's name
 * selects its corpus directory, and the files in it are fed to its run function in sorted order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzHarnesses.h"

namespace {

class CorpusReplay : public ::testing::TestWithParam<OrvoFuzzHarness> {};

std::vector<std::filesystem::path> corpusOf(const char* harness) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a missing directory yields an empty list instead of an exception. The
    // test then fails on its own check, which names the directory.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ORVO_FUZZ_CORPUS) / harness, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory order is unspecified; sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Each seed once through its harness, under the test build's sanitizers; a harness aborts on a broken rule.
TEST_P(CorpusReplay, EverySeedRunsThroughItsHarness) {
    const OrvoFuzzHarness& harness = GetParam();
    auto files = corpusOf(harness.name);
    ASSERT_FALSE(files.empty()) << "no corpus in fuzz/corpus/" << harness.name;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        // Read in binary and whole, so zero bytes and line ends reach the harness unchanged.
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(harness.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

// The harness names end up in test names, so they have to be unique and made of characters that
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(kOrvoFuzzHarnesses),
                         [](const auto& info) { return std::string(info.param.name); });
