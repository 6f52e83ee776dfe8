// The program Pelago started from a program folder of the test's own (a copy
// of the build's), on Qt's offscreen platform, with its message boxes
// written to a log instead of shown.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestScope.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;

// A file that does not exist gives an empty string, the same as an empty file.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts the program as a child process and judges it by exit code, settings file and
// box log. The variables set here are inherited by the child, so they must be in place before it
// is spawned.
class PelagoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scope.Root().empty());
        fs::create_directories(programDir);
        // Only the executable is copied. The system library stays out, so a test that needs a
        // normal start has to call AddLibrary first.
        fs::copy_file(fs::path(PLC_BIN_DIR) / "Pelago", programDir / "Pelago");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("PELAGO_BOX_LOG", boxLog.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PELAGO_BOX_LOG");
    }
    void AddLibrary() {
        fs::create_directories(programDir / "library");
        fs::copy_file(fs::path(PLC_BIN_DIR) / "library" / "stStdLib.lib", programDir / "library" / "stStdLib.lib");
    }
    // Returns the exit code of the program, -1 when it is still running after the timeout, or -2
    // when it could not be started. The two negative results keep a hang and a failed start apart.
    int Run(const std::vector<std::string>& args, int timeoutMs = 30000) {
        std::vector<std::string> argv = {(programDir / "Pelago").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess process;
        if (!process.Spawn(argv, scope.Root() / "pelago.log")) return -2;
        return process.WaitExit(timeoutMs);
    }
    fs::path SettingsFile() const { return scope.Root() / "config" / "Pelago" / "Pelago.ini"; }

    TempRuntimeScope scope;
    const fs::path programDir = scope.Root() / "bin";
    const fs::path boxLog = scope.Root() / "boxes.log";
};

TEST_F(PelagoProgramTest, WithoutTheSystemLibraryItShowsTheBoxAndFails) {
    EXPECT_EQ(Run({}), 1);
    // The log holds one line for each box, with title and text separated by a bar.
    EXPECT_EQ(ReadText(boxLog), "系统错误|装载系统库失败！\n");
}

TEST_F(PelagoProgramTest, RegistrationWritesOnlyTheSettingsAndEnds) {
    EXPECT_EQ(Run({"-RegServer"}), 0);
    EXPECT_EQ(ReadText(SettingsFile()),
              "[AppID\\{5B7A4C2E-3D91-4F6A-9C1B-7E2D8A4F0B63}]\n"
              "@=Pelago\n"
              "\n"
              "[AppID\\Pelago.EXE]\n"
              "AppID={5B7A4C2E-3D91-4F6A-9C1B-7E2D8A4F0B63}\n");
    // The switch is accepted with a slash or a dash and in any of the spellings used here. This
    // second run works on the file the first one left and must remove exactly those entries.
    EXPECT_EQ(Run({"/unregserver"}), 0);
    EXPECT_EQ(ReadText(SettingsFile()), "");
    EXPECT_FALSE(fs::exists(boxLog));  // no box, no window, not even the library check
}

TEST_F(PelagoProgramTest, AnOrdinaryStartRunsUntilItIsEnded) {
    AddLibrary();
    ChildProcess process;
    // The process is spawned directly because Run would wait the full 30 seconds for a program
    // that is meant to stay open. Two seconds are enough to notice an early exit.
    ASSERT_TRUE(process.Spawn({(programDir / "Pelago").string(), "Sample.qvp"}, scope.Root() / "pelago.log"));
    EXPECT_EQ(process.WaitExit(2000), -1) << ReadText(scope.Root() / "pelago.log");  // still running
    EXPECT_FALSE(fs::exists(boxLog));
}

TEST_F(PelagoProgramTest, AnEmbeddingStartShowsNothingAndEnds) {
    AddLibrary();
    // In contrast to the ordinary start, the program has to end by itself within the time Run
    // allows.
    EXPECT_EQ(Run({"/Embedding"}), 0);
    EXPECT_FALSE(fs::exists(boxLog));
}

}  // namespace
}  // namespace plc::test
