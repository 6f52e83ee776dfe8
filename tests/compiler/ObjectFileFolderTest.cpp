// Emptying the output folder: everything inside goes, nothing outside.
#include "platform/DirectoryContents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

// Tests that the folder cleaner empties just the folder it is given. Every fixture test starts
// with two sibling folders under a temporary root: bin is the one to be emptied, and outside holds
// two files that must survive. A test fills bin or picks a path to be refused, calls
// DeleteDirectoryContents, then checks its result and what is left on disk.
class ObjectFileFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty root, "Bin" and "outside" would become relative paths in the working
        // directory, so set-up stops here.
        ASSERT_FALSE(temp.Path().empty());
        root = temp.Path();
        bin = root / "Bin";
        outside = root / "outside";
        fs::create_directories(bin);
        fs::create_directories(outside / "sub");
        Write(outside / "keep.txt");
        Write(outside / "sub" / "keep2.txt");
    }
    static void Write(const fs::path& path) { std::ofstream(path) << "data"; }
    void ExpectOutsideIntact() {
        EXPECT_TRUE(fs::exists(outside / "keep.txt"));
        EXPECT_TRUE(fs::exists(outside / "sub" / "keep2.txt"));
    }

    test::TempFolder temp{"plc-clean"};
    fs::path root, bin, outside;
};

TEST_F(ObjectFileFolderTest, EmptiesNestedFoldersAndKeepsTheFolder) {
    fs::create_directories(bin / "a" / "b" / "c");
    Write(bin / "type.o");
    Write(bin / "a" / "b" / "c" / "deep.o");
    Write(bin / "a" / "readonly.o");
    fs::permissions(bin / "a" / "readonly.o", fs::perms::owner_read);
    // Comes after deep.o is written, because without permissions an ordinary user can no longer
    // enter b. Emptying must regain access before it can reach c.
    fs::permissions(bin / "a" / "b", fs::perms::none);  // no permissions at all
    fs::create_directories(bin / "empty");

    EXPECT_TRUE(DeleteDirectoryContents(bin.string()));
    EXPECT_TRUE(fs::is_directory(bin));
    EXPECT_TRUE(fs::is_empty(bin));
}

TEST_F(ObjectFileFolderTest, LinksInsideAreRemovedNotFollowed) {
    fs::create_directory_symlink(outside, bin / "toFolder");
    fs::create_symlink(outside / "keep.txt", bin / "toFile.o");
    // fs::exists follows links and reports false for this one, yet it is still an entry that keeps
    // bin from being empty.
    fs::create_symlink(root / "nowhere", bin / "dangling");
    fs::create_directories(bin / "nested");
    fs::create_directory_symlink(outside / "sub", bin / "nested" / "toSub");
    // Opening a pipe to read can block until a writer appears, so it has to be unlinked unopened.
    ASSERT_EQ(::mkfifo((bin / "pipe").c_str(), 0600), 0);

    EXPECT_TRUE(DeleteDirectoryContents(bin.string() + "/"));
    EXPECT_TRUE(fs::is_empty(bin));
    ExpectOutsideIntact();
}

TEST_F(ObjectFileFolderTest, RefusesWhatIsNotAFolderOfItsOwn) {
    fs::create_directory_symlink(outside, root / "linkedBin");
    Write(root / "file.o");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"an empty path", ""},
        {"the root", "/"},
        {"the root written twice", "//"},
        {"the root reached by dots", (root / "..").string() + "/../../../../../../.."},
        {"a folder that is a link", (root / "linkedBin").string()},
        {"... with a trailing slash", (root / "linkedBin").string() + "///"},
        {"... through its dot", (root / "linkedBin" / ".").string()},
        {"a file", (root / "file.o").string()},
        {"a missing folder", (root / "missing").string()},
    };
    // The root cases name the real root, as ".." at "/" stays there, so refusal must precede any
    // deletion. A trailing slash makes the system resolve a link to its target.
    for (const auto& c : cases) EXPECT_FALSE(DeleteDirectoryContents(c.path)) << c.what;
    ExpectOutsideIntact();
    EXPECT_TRUE(fs::exists(root / "file.o"));
}

TEST(ObjectFileFolderPathTest, TrailingSlashesGoAndDotsAreRefused) {
    const struct {
        std::string path;
        // Holds nullopt where the path is refused.
        std::optional<std::string> folder;
    } cases[] = {
        {"a/Bin", "a/Bin"},   {"a/Bin//", "a/Bin"}, {"/", "/"},          {"///", "/"},
        {"", std::nullopt},   {".", std::nullopt},  {"a/..", std::nullopt}, {"a/./", std::nullopt},
        {"a/.b", "a/.b"},
    };
    // The last component decides once slashes are gone: "a/./" becomes "a/." and is refused, while
    // "a/.b" merely begins with a dot and passes.
    for (const auto& c : cases) EXPECT_EQ(FolderPathWithoutTrailingSlash(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace plc
