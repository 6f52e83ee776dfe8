// The projects on disk: the parts of a downloaded file's name, the lookups of
// the fixed names in any case, and stores that fail without leaving debris.

#include <gtest/gtest.h>

#include <fstream>

#include "runtime/control/ProjectStore.h"
#include "support/TempFolder.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ProjectStoreTest, FileNameSaysWhetherItGoesIntoBin) {
    auto object = ParseStoredFileName("bIn/Main.code.o");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->inBin);
    EXPECT_EQ(object->file, "Main.code.o");
    auto task = ParseStoredFileName("p_TCI.cif");
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->inBin);
    EXPECT_EQ(task->file, "p_TCI.cif");
    EXPECT_FALSE(ParseStoredFileName(std::string(kMaxFileNameBytes + 1, 'x')));
    EXPECT_TRUE(ParseStoredFileName(std::string(kMaxFileNameBytes, 'x')));
}

TEST(ProjectStoreTest, FixedNamesAreFoundInAnyCaseAndOnlyAsFiles) {
    test::TempFolder root;
    CProjectStore store(root.Path());
    fs::create_directories(store.ProjectFolder("p") / "BIN");
    fs::create_directories(store.ProjectFolder("p") / "p_TCI.cif");  // a folder of that name
    EXPECT_EQ(store.BinFolder("p"), store.ProjectFolder("p") / "BIN");
    EXPECT_FALSE(store.FindTaskConfig("p"));
    std::ofstream(store.ProjectFolder("p") / "p.Cxt") << "x";
    EXPECT_EQ(store.FindIoTagFile("p"), store.ProjectFolder("p") / "p.Cxt");
    EXPECT_EQ(store.BinFolder("q"), store.ProjectFolder("q") / "Bin") << "where a missing one is made";
}

TEST(ProjectStoreTest, FailedStoreKeepsTheOldFileAndLeavesNoTemporaryFile) {
    test::TempFolder root;
    CProjectStore store(root.Path());
    ASSERT_EQ(store.PrepareProjectFolder("p"), CProjectStore::PrepareResult::kCreated);
    ASSERT_EQ(store.PrepareProjectFolder("p"), CProjectStore::PrepareResult::kExisting);
    ASSERT_TRUE(store.StoreFile("p", "p.cxt", std::vector<uint8_t>{1, 2, 3}));
    fs::create_directories(store.StagingFolder("p") / "Bin" / "x.o");  // a folder where the file goes
    std::string error;
    EXPECT_FALSE(store.StoreFile("p", "Bin\\x.o", std::vector<uint8_t>{9}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store.StoreFile("..", "p.cxt", std::vector<uint8_t>{9}));
    EXPECT_EQ(fs::file_size(store.StagingFolder("p") / "p.cxt"), 3u);
    EXPECT_EQ(EntriesIn(store.StagingFolder("p")), 2u) << "p.cxt and Bin";
    EXPECT_EQ(EntriesIn(store.StagingFolder("p") / "Bin"), 1u);
}

}  // namespace
}  // namespace plc
