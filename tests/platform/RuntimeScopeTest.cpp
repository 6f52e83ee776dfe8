/*
 * Checks where the per-user runtime folder is placed, which existing folders are refused, and how
 * names become file names. Failures come back as an empty path with an error text.
 */
#include "platform/RuntimeScope.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestScope.h"

namespace plc {
namespace {

TEST(RuntimeScopeTest, LivesBelowXdgRuntimeDirWithPrivateMode) {
    test::TempRuntimeScope scope;
    std::string error;
    auto dir = RuntimeScopeDir(&error);
    ASSERT_FALSE(dir.empty()) << error;
    EXPECT_EQ(dir, scope.RuntimeDir() / "plc");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeScopeSubdir("events"), dir / "events");
}

TEST(RuntimeScopeTest, RefusesAFolderThatOthersMayUse) {
    test::TempRuntimeScope scope;
    auto plc = scope.RuntimeDir() / "plc";
    ASSERT_EQ(::mkdir(plc.c_str(), 0777), 0);
    // The umask may have cut the mode given to mkdir, so chmod sets it for certain.
    ASSERT_EQ(::chmod(plc.c_str(), 0777), 0);
    std::string error;
    EXPECT_TRUE(RuntimeScopeDir(&error).empty());
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
}

TEST(RuntimeScopeTest, RefusesALinkInPlaceOfTheFolder) {
    test::TempRuntimeScope scope;
    std::filesystem::create_directory(scope.Root() / "elsewhere");
    // The target is a real folder, so the refusal has to come from the link itself.
    std::filesystem::create_directory_symlink(scope.Root() / "elsewhere", scope.RuntimeDir() / "plc");
    std::string error;
    EXPECT_TRUE(RuntimeScopeDir(&error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(RuntimeScopeTest, FileNamesAreHexOfTheNameBytes) {
    // 'A' is 0x41 and '/' is 0x2f, so a slash in a name cannot split the path.
    EXPECT_EQ(ScopeFileName("A/"), "412f");
    EXPECT_EQ(ScopeFileName("数据"), "cafdbedd");  // the GBK bytes
    EXPECT_EQ(ScopeFileName(""), "");
    // One byte over the limit yields an empty name instead of a shortened one, which could collide
    // with another.
    EXPECT_EQ(ScopeFileName(std::string(kMaxScopeNameBytes + 1, 'a')), "");
}

}  // namespace
}  // namespace plc
