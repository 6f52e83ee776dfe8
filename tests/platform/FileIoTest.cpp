/*
 * Checks bounded reads, atomic replacement, streamed output, renames and exchanges on real files
 * in a temporary folder, and reads the results back through plain streams. Failures are provoked
 * by a hook that makes a chosen file call fail and by a scoped helper that makes writes fail. The
 * hook and the error it injects outlive the call that sets them, so the fixture clears the hook
 * after each test and a test that changes the error has to put it back.
 */
#include "platform/FileIo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/FailingWrites.h"
#include "support/TempFolder.h"

namespace plc {
namespace {

namespace fs = std::filesystem;
using Status = FileReadResult::Status;

// Uses a plain stream, so the fault hook has no say in it. A file that cannot be opened gives an
// empty string, just as an empty file does.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sorted because directory_iterator lists in no specified order and the callers compare with a
// fixed list.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask 07777 keeps the permission, set-id and sticky bits and drops the file type. The check
// is an EXPECT because an ASSERT cannot be used in a function that returns a value; if stat fails,
// the zeroed st gives mode 0.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool Replace(const fs::path& path, const std::string& text, std::string* error = nullptr) {
    return ReplaceFileAtomically(path, text.data(), text.size(), error);
}

class FileIoTest : public ::testing::Test {
protected:
    // Clears the hook even when an ASSERT ended the test early, so the next test starts without
    // faults. This body runs before the members are destroyed, so the hook is gone by the time dir
    // is.
    ~FileIoTest() override { SetFileFaultHook({}); }
    // Fails every call of the given name, on any path.
    static void FailCall(std::string call) {
        // The name is captured by value because the hook runs after FailCall has returned.
        // Comparing op with a std::string compares the text, not the pointers.
        SetFileFaultHook([call](const char* op, const std::string&) { return op == call; });
    }
    test::TempFolder dir;
    fs::path base = dir.Path();
};

TEST_F(FileIoTest, ReadHoldsToTheLimit) {
    struct Case {
        std::string text;
        size_t limit;
        Status status;
    } cases[] = {
        {"", 0, Status::kRead},
        {"abc", 3, Status::kRead},
        {"abcd", 3, Status::kTooLarge},
        {std::string(200000, 'x'), 200000, Status::kRead},  // over several reads
        {std::string(200001, 'x'), 200000, Status::kTooLarge},
    };
    // The limit is inclusive: 3 bytes fit a limit of 3 and 4 do not, and an empty file fits a
    // limit of 0.
    for (const Case& c : cases) {
        Put(base / "f", c.text);
        FileReadResult read = ReadFileBounded(base / "f", c.limit, FileLinks::kFollow);
        EXPECT_EQ(read.status, c.status) << c.text.size() << " bytes, limit " << c.limit;
        // A file over the limit hands back no bytes at all, not the part that would have fitted.
        if (c.status == Status::kRead)
            EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), c.text);
        else
            EXPECT_TRUE(read.bytes.empty());
    }
}

TEST_F(FileIoTest, ReadRefusesALinkOnlyWhenAsked) {
    Put(base / "target", "data");
    ASSERT_EQ(::symlink((base / "target").c_str(), (base / "link").c_str()), 0);
    ASSERT_EQ(::symlink((base / "gone").c_str(), (base / "dangling").c_str()), 0);

    FileReadResult followed = ReadFileBounded(base / "link", 100, FileLinks::kFollow);
    ASSERT_TRUE(followed);
    EXPECT_EQ(std::string(followed.bytes.begin(), followed.bytes.end()), "data");

    FileReadResult refused = ReadFileBounded(base / "link", 100, FileLinks::kRefuse);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.status, Status::kCannotOpen);
    EXPECT_EQ(refused.error, ELOOP);
    // The link itself is there, so a refusal must not look like a missing file to a caller that
    // treats missing as harmless.
    EXPECT_FALSE(refused.Missing());
    EXPECT_EQ(ReadFileBounded(base / "dangling", 100, FileLinks::kRefuse).status, Status::kCannotOpen);
    EXPECT_TRUE(ReadFileBounded(base / "target", 100, FileLinks::kRefuse));
}

TEST_F(FileIoTest, ReadTellsMissingFromOtherFailures) {
    Put(base / "file", "x");
    fs::create_directory(base / "folder");
    struct Case {
        fs::path path;
        Status status;
        bool missing;
    } cases[] = {
        {base / "none", Status::kCannotOpen, true},
        {base / "none" / "f", Status::kCannotOpen, true},
        {base / "file" / "f", Status::kCannotOpen, true},  // a file where a folder should be
        {base / "folder", Status::kNotPlainFile, false},
    };
    // Missing() covers an absent file, an absent parent and a parent that is a plain file. A
    // folder in the file's place exists, so it is a failure of another kind.
    for (const Case& c : cases) {
        FileReadResult read = ReadFileBounded(c.path, 100, FileLinks::kFollow);
        EXPECT_EQ(read.status, c.status) << c.path;
        EXPECT_EQ(read.Missing(), c.missing) << c.path;
    }
}

TEST_F(FileIoTest, EachFailedCallOfAReadFailsTheRead) {
    Put(base / "f", "data");
    // The injected error is EIO unless SetFileFaultError changed it, which is why one value is
    // expected for all three calls.
    for (const char* call : {kFileCallOpen, kFileCallStat, kFileCallRead}) {
        FailCall(call);
        FileReadResult read = ReadFileBounded(base / "f", 100, FileLinks::kFollow);
        EXPECT_FALSE(read) << call;
        EXPECT_EQ(read.error, EIO) << call;
        EXPECT_TRUE(read.bytes.empty()) << call;
    }
    // The same read works once the hook is gone, so the failures above came from the hook and not
    // from the file.
    SetFileFaultHook({});
    EXPECT_TRUE(ReadFileBounded(base / "f", 100, FileLinks::kFollow));
}

TEST_F(FileIoTest, EachFailedCallOfAReplaceLeavesTheOldFile) {
    const fs::path file = base / "settings.ini";
    // These are the steps up to and including the rename. A failure in one of them has to leave
    // the old contents and remove the temporary file if it was already made.
    for (const char* call :
         {kFileCallTemp, kFileCallChmod, kFileCallWrite, kFileCallSync, kFileCallClose, kFileCallRename}) {
        Put(file, "old");
        FailCall(call);
        std::string error;
        EXPECT_FALSE(Replace(file, "new contents", &error)) << call;
        EXPECT_NE(error.find(file.string()), std::string::npos) << call << ": " << error;
        // Cleared here so that the next round's setup and checks do not depend on the fault of
        // this one.
        SetFileFaultHook({});
        EXPECT_EQ(Slurp(file), "old") << call;
        EXPECT_EQ(Names(base), std::vector<std::string>{"settings.ini"}) << call << ": a temporary file was left";
    }
    // The folder's sync only makes the rename last; the file is replaced.
    FailCall(kFileCallSyncFolder);
    EXPECT_TRUE(Replace(file, "new"));
    EXPECT_EQ(Slurp(file), "new");
}

TEST_F(FileIoTest, TheHookIsAskedWithTheCallersPath) {
    Put(base / "a", "old");
    Put(base / "b", "old");
    std::vector<std::string> asked;
    // The hook holds a reference to the local asked. That works because no file call is made
    // between the end of the test body and the fixture's destructor, which clears the hook.
    SetFileFaultHook([&](const char* op, const std::string& path) {
        asked.push_back(path);
        // Fails the rename for a alone, so b goes through the same steps with the hook still set
        // and succeeds.
        return std::string(op) == kFileCallRename && path == (base / "a").string();
    });
    EXPECT_FALSE(Replace(base / "a", "new"));
    EXPECT_TRUE(Replace(base / "b", "new"));
    EXPECT_EQ(Slurp(base / "a"), "old");
    EXPECT_EQ(Slurp(base / "b"), "new");
    // Without this check the loop below would pass even if the hook were never called.
    ASSERT_FALSE(asked.empty());
    // Work on the temporary file is reported under the path being replaced, so a hook can choose
    // its victim by the name the caller knows.
    for (const std::string& path : asked) EXPECT_TRUE(path == (base / "a").string() || path == (base / "b").string()) << path;
}

TEST_F(FileIoTest, AShortWriteFailsTheReplace) {
    const fs::path file = base / "f";
    Put(file, "old");
    {
        // The helper lives for this block, so the old file is read back after its effect has
        // ended.
        test::FailingWrites full(4);
        std::string error;
        EXPECT_FALSE(Replace(file, "far more than four bytes", &error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    }
    EXPECT_EQ(Slurp(file), "old");
    EXPECT_EQ(Names(base), std::vector<std::string>{"f"});
}

TEST_F(FileIoTest, ReplaceKeepsTheOldPermissionsAndGivesANewFileReadableOnes) {
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        // The name holds the mode in decimal: 0600 becomes m384, 0640 becomes m416 and 0755
        // becomes m493.
        const fs::path file = base / ("m" + std::to_string(mode));
        Put(file, "old");
        // Set explicitly because the mode of a file made by a stream depends on the process's
        // umask.
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(Replace(file, "new"));
        EXPECT_EQ(ModeOf(file), mode);
        EXPECT_EQ(Slurp(file), "new");
    }
    ASSERT_TRUE(Replace(base / "fresh", "new"));
    EXPECT_EQ(ModeOf(base / "fresh"), mode_t(0644));  // never the temporary file's 0600
}

TEST_F(FileIoTest, ReplaceInAMissingFolderFails) {
    std::string error;
    // The temporary file is made beside the target, so a missing parent already fails the first
    // step, and the parent is not created on the way.
    EXPECT_FALSE(Replace(base / "none" / "f", "x", &error));
    EXPECT_NE(error.find("cannot create a file beside"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(base / "none"));
}

TEST_F(FileIoTest, OutputWritesEveryByteAndRefusesALinkWhenAsked) {
    Put(base / "target", "kept");
    ASSERT_EQ(::symlink((base / "target").c_str(), (base / "link").c_str()), 0);
    CFileOutput refused;
    EXPECT_FALSE(refused.Open(base / "link", FileLinks::kRefuse));
    // After a refused Open the object has no file, so Write must fail too instead of reaching the
    // link's target.
    EXPECT_FALSE(refused.Write("x", 1));
    EXPECT_EQ(Slurp(base / "target"), "kept");

    CFileOutput out;
    ASSERT_TRUE(out.Open(base / "out", FileLinks::kRefuse));
    const std::string big(300000, 'y');
    // One call has to deliver all 300000 bytes; the next adds one more behind them, so the file
    // ends up 300001 bytes long.
    EXPECT_TRUE(out.Write(big.data(), big.size()));
    EXPECT_TRUE(out.Write("z", 1));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Slurp(base / "out"), big + "z");
    EXPECT_FALSE(out.Close());  // closed once only
}

TEST_F(FileIoTest, OutputReportsFailedWritesAndCloses) {
    CFileOutput out;
    {
        test::FailingWrites full(4);
        ASSERT_TRUE(out.Open(base / "a", FileLinks::kRefuse));
        EXPECT_FALSE(out.Write("more than four", 14));
    }
    FailCall(kFileCallClose);
    CFileOutput closing;
    ASSERT_TRUE(closing.Open(base / "b", FileLinks::kRefuse));
    // The write succeeds and the failure shows up in Close, so a caller that ignores the result of
    // Close can take an incomplete file for a good one.
    EXPECT_TRUE(closing.Write("b", 1));
    EXPECT_FALSE(closing.Close());
    // Replaces the close fault, as one hook is set at a time. A failed open must not leave an
    // empty file behind.
    FailCall(kFileCallOpen);
    EXPECT_FALSE(CFileOutput().Open(base / "c", FileLinks::kFollow));
    EXPECT_FALSE(fs::exists(base / "c"));
}

TEST_F(FileIoTest, RenamesAndExchangesReportTheFailedCallsError) {
    Put(base / "a", "A");
    Put(base / "b", "B");
    ASSERT_TRUE(ExchangePaths(base / "a", base / "b"));
    EXPECT_EQ(Slurp(base / "a"), "B");
    EXPECT_EQ(Slurp(base / "b"), "A");
    // After the exchange a holds B, so B moves on to c and a is gone; the second rename of a below
    // therefore fails with ENOENT.
    ASSERT_TRUE(RenamePath(base / "a", base / "c"));
    EXPECT_EQ(Names(base), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(RenamePath(base / "a", base / "d"));
    EXPECT_EQ(errno, ENOENT);

    // Returns the error that was injected until now, EIO, and makes the hook's failures below
    // report EINVAL.
    EXPECT_EQ(SetFileFaultError(EINVAL), EIO);
    FailCall(kFileCallExchange);
    EXPECT_FALSE(ExchangePaths(base / "b", base / "c"));
    EXPECT_TRUE(ExchangeUnsupported(errno));
    FailCall(kFileCallRename);
    EXPECT_FALSE(RenamePath(base / "b", base / "d"));
    EXPECT_EQ(errno, EINVAL);
    // Puts EIO back by hand, because the fixture's destructor resets the hook but not this error,
    // and later tests expect EIO.
    EXPECT_EQ(SetFileFaultError(EIO), EINVAL);
    EXPECT_EQ(Names(base), (std::vector<std::string>{"b", "c"}));
    // These three mean that the system or file system offers no exchange, so a caller may choose
    // another way. The four in the next loop are failures that say nothing about support.
    for (int error : {EINVAL, ENOSYS, ENOTSUP}) EXPECT_TRUE(ExchangeUnsupported(error)) << error;
    for (int error : {EIO, EXDEV, ENOENT, EACCES}) EXPECT_FALSE(ExchangeUnsupported(error)) << error;
}

}  // namespace
}  // namespace plc
