// Replays every file of the seed corpora through its fuzz target's entry point, so that an
// input that once broke a parser keeps being tried in the normal build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : plexaro::fuzz::Entries()) names.push_back(name);
    return names;
}

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryFileRunsThroughTheTarget) {
    const fs::path folder = fs::path(PLEXARO_FUZZ_CORPUS_DIR) / GetParam();
    ASSERT_TRUE(fs::is_directory(folder)) << "every target keeps a seed corpus: " << folder;
    const plexaro::fuzz::Entry entry = plexaro::fuzz::Entries().at(GetParam());
    size_t files = 0;
    for (const auto& file : fs::directory_iterator(folder)) {
        if (!file.is_regular_file()) continue;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        SCOPED_TRACE(file.path().filename().string());
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(TargetNames()),
                         [](const auto& info) { return info.param; });

// Every corpus folder belongs to a target.
TEST(CorpusFolders, NameTargets) {
    for (const auto& folder : fs::directory_iterator(PLEXARO_FUZZ_CORPUS_DIR)) {
        EXPECT_EQ(plexaro::fuzz::Entries().count(folder.path().filename().string()), 1u)
            << folder.path();
    }
}

}  // namespace
