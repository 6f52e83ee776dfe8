/*
 * Loads a small library built next to the test program and checks symbol lookup, unloading and the
 * refusal of paths that are not absolute.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include "platform/ProgramDir.h"

namespace plc {
namespace {

// Built beside the test program.
const std::filesystem::path kTestLibrary = ProgramDir() / "libplc_test_shared.so";

TEST(SharedLibraryTest, LoadsByAbsolutePathAndResolvesSymbols) {
    CSharedLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.Load(kTestLibrary, &error)) << error;
    auto answer = reinterpret_cast<int (*)()>(lib.Symbol("PlcTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.Symbol("NoSuchFunction"), nullptr);
    lib.Unload();
    EXPECT_FALSE(lib.IsLoaded());
    // The lookup must give null after unloading; the earlier answer pointer may no longer be
    // called.
    EXPECT_EQ(lib.Symbol("PlcTestAnswer"), nullptr);
}

TEST(SharedLibraryTest, NeverLoadsThroughASearchPath) {
    CSharedLibrary lib;
    std::string error;
    EXPECT_FALSE(lib.Load("libplc_test_shared.so", &error));
    EXPECT_NE(error.find("absolute"), std::string::npos) << error;
    // The system's search would normally find this one, so failure shows that no search took
    // place.
    EXPECT_FALSE(lib.Load("libc.so.6"));
    EXPECT_FALSE(lib.IsLoaded());
}

TEST(SharedLibraryTest, MissingFileIsAClearFailure) {
    CSharedLibrary lib;
    std::string error;
    // The path is absolute, so this gets past that rule and fails on the missing file.
    EXPECT_FALSE(lib.Load(ProgramDir() / "libNoSuchLibrary.so", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(lib.IsLoaded());
}

}  // namespace
}  // namespace plc
