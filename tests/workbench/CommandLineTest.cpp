/*
 * Checks how the workbench reads its command line and what registration leaves in its settings
 * file. ParseCommandLine joins the arguments to one string, and AnalyseCommandLine derives from
 * such a string the action to take and whether the program was started embedded. RegisterServer
 * and UnregisterServer are tested on a settings file in a temporary folder, whose whole text is
 * compared.
 */
#include "workbench/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempFolder.h"
#include "workbench/StudioSettings.h"

namespace plc {
namespace {

TEST(CommandLineTest, ArgumentsAreJoinedWithBlanks) {
    // The program name is left out, so a count of 1 gives an empty line.
    const char* argv[] = {"Pelago", "/RegServer", "x", nullptr};
    EXPECT_EQ(ParseCommandLine(3, argv), "/RegServer x");
    EXPECT_EQ(ParseCommandLine(1, argv), "");
}

TEST(CommandLineTest, SwitchesTable) {
    struct Case {
        const char* line;
        StartupCommand::Action action;
        bool embedded;
    };
    // A switch needs a leading "-" or "/", is matched without regard to case and must end the
    // line, so even a trailing blank defeats it. The embedding switches set only the flag and
    // leave the action at kRun.
    const Case cases[] = {
        {"", StartupCommand::kRun, false},
        {"-regserver", StartupCommand::kRegister, false},
        {"/REGSERVER", StartupCommand::kRegister, false},
        {"/UNREGSERVER", StartupCommand::kUnregister, false},
        {"-UnRegServer", StartupCommand::kUnregister, false},
        // The switch counts only as the last thing on the line.
        {"/RegServer x", StartupCommand::kRun, false},
        {"/RegServer ", StartupCommand::kRun, false},
        {"Sample.qvp /RegServer", StartupCommand::kRegister, false},
        {"RegServer", StartupCommand::kRun, false},
        {"/Embedding", StartupCommand::kRun, true},
        {"-embedding", StartupCommand::kRun, true},
        {"/Automation", StartupCommand::kRun, true},
        {"Sample.qvp /Automation", StartupCommand::kRun, true},
        {"/Embeddingx", StartupCommand::kRun, false},
        {"/home/user/Project/Sample.qvp", StartupCommand::kRun, false},
    };
    for (const Case& c : cases) {
        StartupCommand got = AnalyseCommandLine(c.line);
        EXPECT_EQ(got.action, c.action) << '"' << c.line << '"';
        EXPECT_EQ(got.embedded, c.embedded) << '"' << c.line << '"';
    }
}

// Binary, so that line ends are compared as written. A missing file reads as an empty text.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommandLineTest, RegistrationWritesAndRemovesTheTwoSections) {
    test::TempFolder folder("plc-wb-reg");
    // The test does not make the inner folder; writing the first setting has to.
    const auto file = folder.Path() / "Pelago" / "Pelago.ini";
    CStudioSettings settings(file);
    // A section that registration does not own, to show that registering and unregistering leave
    // it alone.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "TargetNodeName", "localhost"));
    ASSERT_TRUE(RegisterServer(settings));
    const std::string registered = Read(file);
    EXPECT_EQ(registered,
              "[Software\\VornaGroup\\PELAGO\\SysConfig]\n"
              "TargetNodeName=localhost\n"
              "\n"
              "[AppID\\{5B7A4C2E-3D91-4F6A-9C1B-7E2D8A4F0B63}]\n"
              "@=Pelago\n"
              "\n"
              "[AppID\\Pelago.EXE]\n"
              "AppID={5B7A4C2E-3D91-4F6A-9C1B-7E2D8A4F0B63}\n");
    ASSERT_TRUE(RegisterServer(settings));  // again: the same text
    EXPECT_EQ(Read(file), registered);
    ASSERT_TRUE(UnregisterServer(settings));
    // The blank line that followed the first section stays behind after the removal.
    EXPECT_EQ(Read(file), "[Software\\VornaGroup\\PELAGO\\SysConfig]\nTargetNodeName=localhost\n\n");
    EXPECT_TRUE(UnregisterServer(settings));  // nothing left to remove
}

}  // namespace
}  // namespace plc
