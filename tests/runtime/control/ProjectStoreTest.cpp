// The projects on disk: the parts of a downloaded file's name, the lookups of
// the fixed names in any case, and stores that fail without leaving debris.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/FileIo.h"
#include "runtime/control/ProjectStore.h"
#include "support/TempFolder.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

// Counts direct entries only, folders included; it does not go down into them.
size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ProjectStoreTest, FileNameSaysWhetherItGoesIntoBin) {
    // The prefix is recognised in any case and removed from the file part.
    auto object = ParseStoredFileName("bIn/Main.code.o");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->inBin);
    EXPECT_EQ(object->file, "Main.code.o");
    auto task = ParseStoredFileName("p_TCI.cif");
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->inBin);
    EXPECT_EQ(task->file, "p_TCI.cif");
    // The limit is inclusive: kMaxFileNameBytes passes and one byte more is refused.
    EXPECT_FALSE(ParseStoredFileName(std::string(kMaxFileNameBytes + 1, 'x')));
    EXPECT_TRUE(ParseStoredFileName(std::string(kMaxFileNameBytes, 'x')));
}

TEST(ProjectStoreTest, FixedNamesAreFoundInAnyCaseAndOnlyAsFiles) {
    test::TempFolder root;
    CProjectStore store(root.Path());
    fs::create_directories(store.ProjectFolder("p") / "BIN");
    fs::create_directories(store.ProjectFolder("p") / "p_TCI.cif");  // a folder of that name
    // An existing folder is returned in its own spelling; a fixed "Bin" would miss it on a
    // case-sensitive file system.
    EXPECT_EQ(store.BinFolder("p"), store.ProjectFolder("p") / "BIN");
    // The one entry of that name is a folder, so the lookup finds nothing.
    EXPECT_FALSE(store.FindTaskConfig("p"));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup.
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
    // A folder already bears the file's name, so the new file cannot be moved into place.
    fs::create_directories(store.StagingFolder("p") / "Bin" / "x.o");  // a folder where the file goes
    std::string error;
    EXPECT_FALSE(store.StoreFile("p", "Bin\\x.o", std::vector<uint8_t>{9}, &error));
    EXPECT_FALSE(error.empty());
    // The project name ".." is refused, since it would lead out of the projects folder.
    EXPECT_FALSE(store.StoreFile("..", "p.cxt", std::vector<uint8_t>{9}));
    // Still the three bytes stored first, in spite of both failures.
    EXPECT_EQ(fs::file_size(store.StagingFolder("p") / "p.cxt"), 3u);
    EXPECT_EQ(EntriesIn(store.StagingFolder("p")), 2u) << "p.cxt and Bin";
    // Just the folder x.o made above; a temporary file left behind would make it 2.
    EXPECT_EQ(EntriesIn(store.StagingFolder("p") / "Bin"), 1u);
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes a project "p" holding p.cxt "old", and stages a download for it
// whose p.cxt says "new".
void StageDownload(CProjectStore& store) {
    // A failed ASSERT leaves this helper only, not the calling test, and needs the helper to
    // return void.
    ASSERT_EQ(store.PrepareProjectFolder("p"), CProjectStore::PrepareResult::kCreated);
    // Written straight into the project, while StoreFile puts its files into the staging folder.
    std::ofstream(store.ProjectFolder("p") / "p.cxt") << "old";
    ASSERT_TRUE(store.StoreFile("p", "p_TCI.cif", std::vector<uint8_t>{'t'}));
    ASSERT_TRUE(store.StoreFile("p", "p.cxt", std::vector<uint8_t>{'n', 'e', 'w'}));
}

// The fault hook and its error are global state. Resetting them in the destructor keeps a test
// that ends early from breaking file calls in the next one.
class ProjectCommitTest : public ::testing::Test {
protected:
    ~ProjectCommitTest() override {
        SetFileFaultHook({});
        SetFileFaultError(EIO);
    }
};

TEST_F(ProjectCommitTest, EachStepOfACommitThatFailsKeepsTheOldProjectAndTheDownload) {
    enum Folder { kStaging, kProject };
    // EINVAL from the exchange makes the commit fall back to two renames, the old project aside
    // and then the download into its place; EIO ends it at once. The last two rows let one of
    // those renames fail. In the very last the old project has already been moved and must be
    // brought back.
    struct Case {
        const char* what;
        int error;  // what the failed calls report
        std::vector<std::pair<std::string, Folder>> fail;
        bool commits;
        const char* reason;
    } cases[] = {
        {"a file system that cannot exchange", EINVAL, {{kFileCallExchange, kStaging}}, true, ""},
        {"an exchange that fails", EIO, {{kFileCallExchange, kStaging}}, false, "cannot exchange"},
        {"the old project cannot be put aside", EINVAL, {{kFileCallExchange, kStaging}, {kFileCallRename, kProject}},
         false, "cannot rename"},
        {"the download cannot be put in place", EINVAL, {{kFileCallExchange, kStaging}, {kFileCallRename, kStaging}},
         false, "cannot rename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder root;
        CProjectStore store(root.Path());
        StageDownload(store);
        std::vector<std::pair<std::string, std::string>> fail;
        // The folder in the table becomes a real path here, because each case has its own
        // temporary root.
        for (const auto& [call, folder] : c.fail)
            fail.emplace_back(call, (folder == kStaging ? store.StagingFolder("p") : store.ProjectFolder("p")).string());
        SetFileFaultError(c.error);
        // Fails just the listed pairs of call and path, so the rename that puts the old project
        // back still works.
        SetFileFaultHook([fail](const char* op, const std::string& path) {
            return std::find(fail.begin(), fail.end(), std::pair<std::string, std::string>(op, path)) != fail.end();
        });
        std::string error;
        EXPECT_EQ(store.CommitStaging("p", &error), c.commits) << error;
        // Taken off before the results are looked at, so the checks see the real file system.
        SetFileFaultHook({});
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(Slurp(store.ProjectFolder("p") / "p.cxt"), c.commits ? "new" : "old");
        // A commit uses up the staging folder; a failed one leaves it there for another attempt.
        EXPECT_EQ(store.HasStaging("p"), !c.commits);
        EXPECT_FALSE(fs::exists(root.Path() / "p:previous")) << "the old project was left aside";
    }
}

TEST_F(ProjectCommitTest, ACommitCutBetweenItsTwoRenamesIsPutBack) {
    test::TempFolder root;
    CProjectStore store(root.Path());
    StageDownload(store);
    const fs::path previous = root.Path() / "p:previous";  // where a commit puts the old project aside
    // Cut before the download took the old project's place: the old one comes back.
    fs::rename(store.ProjectFolder("p"), previous);
    // No project folder exists now, so the one put aside is moved back. The download stays staged
    // and can still be committed below.
    store.RecoverInterruptedCommit("p");
    EXPECT_EQ(Slurp(store.ProjectFolder("p") / "p.cxt"), "old");
    EXPECT_FALSE(fs::exists(previous));
    // Cut after it: the new project stays, the old one goes.
    ASSERT_TRUE(store.CommitStaging("p"));
    // The leftover holds a subfolder, so removing it has to work on a folder that is not empty.
    fs::create_directories(previous / "Bin");
    // With a project in place the same call deletes the leftover instead of restoring it, or the
    // new project would be lost.
    store.RecoverInterruptedCommit("p");
    EXPECT_EQ(Slurp(store.ProjectFolder("p") / "p.cxt"), "new");
    EXPECT_FALSE(fs::exists(previous));
}

}  // namespace
}  // namespace plc
