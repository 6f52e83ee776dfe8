/*
 * Checks the file functions that take paths as strings: copies and moves that refuse to overwrite,
 * listings, tree removal, whole-file writes and the conversion between stored GBK paths and native
 * UTF-8 ones. Each test builds its files under a temporary folder and compares what is left on
 * disk afterwards. The fault hook is shared by the calls of a test and cleared when the fixture
 * goes away.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/NativePath.h"
#include "support/TempFolder.h"

namespace plc {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class FileSystemTest : public ::testing::Test {
protected:
    ~FileSystemTest() override { SetFileFaultHook({}); }
    test::TempFolder dir;
    // Ends in a slash so that tests can append a name directly. It is built from dir and must stay
    // declared after it.
    std::string base = dir.Path().string() + "/";
};

TEST_F(FileSystemTest, CopyAndMoveNeverOverwrite) {
    Put(base + "a", "new");
    Put(base + "b", "old");
    EXPECT_FALSE(CopyFileNoReplace(base + "a", base + "b"));
    EXPECT_FALSE(MoveFileNoReplace(base + "a", base + "b"));
    EXPECT_EQ(Slurp(base + "b"), "old");
    EXPECT_TRUE(CopyFileNoReplace(base + "a", base + "c"));
    EXPECT_EQ(Slurp(base + "c"), "new");
    EXPECT_TRUE(MoveFileNoReplace(base + "c", base + "d"));
    EXPECT_FALSE(FileExists(base + "c"));
    EXPECT_EQ(Slurp(base + "d"), "new");
    // A copy whose source is missing must not leave an empty destination, which would block a
    // later copy to that name.
    EXPECT_FALSE(CopyFileNoReplace(base + "missing", base + "e"));
    EXPECT_FALSE(FileExists(base + "e"));
}

TEST_F(FileSystemTest, ListingsHoldPlainFilesOnly) {
    Put(base + "b.st", "");
    Put(base + "a.qvp", "");
    Put(*ToNativePath(base + "工程.st"), "");  // a GBK name, UTF-8 on disk
    MakeDirectory(base + "Bin");
    ASSERT_EQ(::symlink((base + "a.qvp").c_str(), (base + "link").c_str()), 0);
    auto files = ListPlainFiles(base);
    ASSERT_TRUE(files);
    // The names come back sorted and in GBK, although b.st was made first and the disk holds
    // UTF-8. The link is left out even though it points to a plain file.
    EXPECT_EQ(*files, (std::vector<std::string>{"a.qvp", "b.st", "工程.st"}));
    // A folder that cannot be listed gives no value, which keeps it apart from an empty folder's
    // empty list.
    EXPECT_FALSE(ListPlainFiles(base + "none"));
}

TEST_F(FileSystemTest, TreeRemovalNeverFollowsLinks) {
    test::TempFolder outside;
    std::string kept = outside.Path().string() + "/kept";
    Put(kept, "x");
    MakeDirectory(base + "p");
    MakeDirectory(base + "p/Bin");
    Put(base + "p/Bin/a.o", "o");
    // Points out of the tree to a folder with a file in it. Removal has to delete the link itself;
    // going through it would delete kept.
    ASSERT_EQ(::symlink(outside.Path().c_str(), (base + "p/out").c_str()), 0);
    EXPECT_TRUE(RemoveTree(base + "p"));
    EXPECT_FALSE(FileExists(base + "p"));
    EXPECT_EQ(Slurp(kept), "x");
}

TEST_F(FileSystemTest, AtomicWriteReplacesWholeOrNotAtAll) {
    std::string path = base + "f.qvp";
    EXPECT_TRUE(WriteFileAtomic(path, {1, 2, 3}));
    EXPECT_EQ(Slurp(path), std::string("\x01\x02\x03", 3));
    SetFileFaultHook([](const char* op, const std::string&) { return std::string(op) == kFileOpWrite; });
    EXPECT_FALSE(WriteFileAtomic(path, {9}));
    SetFileFaultHook({});
    EXPECT_EQ(Slurp(path), std::string("\x01\x02\x03", 3));
    EXPECT_FALSE(WriteFileAtomic(base + "none/f", {1}));
    // Neither failed write left a temporary file beside the target.
    EXPECT_EQ(*ListPlainFiles(base), std::vector<std::string>{"f.qvp"});
    // The limit is inclusive: the 3-byte file is read with a limit of 3 and refused with 2.
    EXPECT_EQ(*ReadWholeFile(path, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(ReadWholeFile(path, 2));
}

TEST_F(FileSystemTest, StoredBackslashesAreSeparatorsButGbkTrailBytesAreNot) {
    EXPECT_EQ(*ToNativePath("\\library\\stStdLib.lib"), "/library/stStdLib.lib");
    // 0xD5 0x5C is one GBK character (U+8AA0) whose trail byte is 0x5C.
    EXPECT_EQ(*ToNativePath("a\xD5\x5C" "b"), "a\xE8\xAA\xA0" "b");
    // The explicit length keeps the NUL in the string. Such a path is refused because a system
    // call would stop at the NUL and act on "a" instead.
    EXPECT_FALSE(ToNativePath(std::string("a\0b", 3)));
    // 0x81 is a lead byte without its trail byte, so there is no character to convert.
    EXPECT_FALSE(ToNativePath("\x81"));
    // The way back: U+5DE5 is E5 B7 A5 in UTF-8 and B9 A4 in GBK.
    EXPECT_EQ(*FromNativePath("\xE5\xB7\xA5"), "\xB9\xA4");
}

TEST_F(FileSystemTest, TheFaultHookFailsOneChosenCall) {
    Put(base + "a", "x");
    int calls = 0;
    SetFileFaultHook([&](const char* op, const std::string& path) {
        ++calls;
        return std::string(op) == kFileOpCopy && path == base + "a";
    });
    EXPECT_FALSE(CopyFileNoReplace(base + "a", base + "b"));
    EXPECT_FALSE(FileExists(base + "b"));
    EXPECT_TRUE(MoveFileNoReplace(base + "a", base + "c"));
    // One for the copy, which stops at its failure, and one for the move; FileExists does not ask
    // the hook.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace plc
