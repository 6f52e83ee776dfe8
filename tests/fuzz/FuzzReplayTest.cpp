/*
 * Replays the stored fuzz seeds as ordinary tests: each registered target gets the files of the
 * corpus folder that bears its name, and has to answer 0 for them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "fuzz/FuzzEntry.h"

namespace {

namespace fs = std::filesystem;

// Only folders count as corpora; loose files beside them are ignored.
std::set<std::string> CorpusNames() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(PLC_FUZZ_CORPUS_DIR))
        if (e.is_directory()) names.insert(e.path().filename().string());
    return names;
}

TEST(FuzzReplayTest, EveryTargetHasASeedCorpusAndEveryCorpusATarget) {
    std::set<std::string> targets;
    for (const auto& [name, entry] : plc::fuzz::Targets()) targets.insert(name);
    EXPECT_FALSE(targets.empty());
    // Comparing whole sets fails both for a target without a folder and for a folder without a
    // target.
    EXPECT_EQ(targets, CorpusNames());
}

TEST(FuzzReplayTest, EverySeedRunsCleanlyThroughItsTarget) {
    for (const auto& [name, entry] : plc::fuzz::Targets()) {
        fs::path dir = fs::path(PLC_FUZZ_CORPUS_DIR) / name;
        if (!fs::is_directory(dir)) continue;  // reported by the test above
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            // Stream buffer iterators skip no whitespace, so the target gets the file's exact
            // bytes.
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(e.path().string());
            EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
            ++files;
        }
        // Without this, an empty folder would pass with nothing run.
        EXPECT_GT(files, 0u) << name;
    }
}

}  // namespace
