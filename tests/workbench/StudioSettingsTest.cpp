/*
 * Tests the settings kept in an INI file and the two users built on them, the remembered project
 * folder and the recent file list. Values go through Write and Read under a key and a name, and a
 * missing or overlong value reads as absent. The folder resolver falls back to a default when the
 * stored value is of no use, and the recent list writes its order back as numbered entries. Each
 * test works on a file of its own in a temporary folder.
 */
#include "workbench/StudioSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/TempFolder.h"
#include "platform/NativePath.h"
#include "workbench/ProjectPaths.h"
#include "workbench/RecentFileList.h"

namespace plc {
namespace {

class StudioSettingsTest : public ::testing::Test {
protected:
    // Reads the bytes straight from disk, so a check does not depend on the settings class it is
    // testing.
    std::string Content() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    test::TempFolder folder{"plc-wb-settings"};
    // Neither parent folder exists at the start, so the first Write of a test also has to create
    // them.
    const std::filesystem::path file = folder.Path() / "config" / "Pelago" / "Pelago.ini";
    CStudioSettings settings{file};
};

TEST_F(StudioSettingsTest, TheFileLivesBelowXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg-test", 1);
    EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path("/tmp/cfg-test/Pelago/Pelago.ini"));
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(StudioSettingsTest, AReadTakesTheCallersByteLimitWithItsNul) {
    // The limit of 255 includes the closing NUL. A value of 254 bytes therefore just fits, while
    // 255 bytes read as absent instead of being cut.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "TargetNodeName", std::string(254, 'a')));
    EXPECT_EQ(settings.Read(kSysConfigKey, "TargetNodeName", 255).value_or("missing"), std::string(254, 'a'));
    ASSERT_TRUE(settings.Write(kSysConfigKey, "TargetNodeName", std::string(255, 'a')));
    EXPECT_FALSE(settings.Read(kSysConfigKey, "TargetNodeName", 255));
    EXPECT_FALSE(settings.Read(kSysConfigKey, "Missing", 255));
    ASSERT_TRUE(settings.Write(kSysConfigKey, "Empty", ""));
    // An empty value counts as present, which value_or shows by not giving "missing".
    EXPECT_EQ(settings.Read(kSysConfigKey, "Empty", 255).value_or("missing"), "");
    // Key names match the registry's way, without regard to case.
    EXPECT_TRUE(settings.Read("software\\vornagroup\\pelago\\sysconfig", "emPTY", 255));
}

TEST_F(StudioSettingsTest, AnUnreadableFileReadsAsEmptyAndAFailedWriteKeepsItsLines) {
    // The padding alone has the full permitted size, so the two lines before it push the file over
    // the limit. The owner in it is then ignored, and Write fails rather than replacing contents
    // it could not read.
    std::string big = "[CurrentVersion]\nRegisteredOwner=Ada\n" + std::string(CIniFile::kMaxFileBytes, ';');
    Put(big);
    EXPECT_EQ(settings.RegisteredOrganization(), "");
    EXPECT_EQ(settings.RegisteredOwner(), LoginName());
    EXPECT_FALSE(settings.Write(kSysConfigKey, "TargetNodeName", "x"));
    EXPECT_EQ(Content(), big);
}

TEST_F(StudioSettingsTest, OwnerFallsBackToTheLoginName) {
    EXPECT_EQ(settings.RegisteredOwner(), LoginName());
    ASSERT_TRUE(settings.Write(kCurrentVersionKey, "RegisteredOwner", "张三"));
    ASSERT_TRUE(settings.Write(kCurrentVersionKey, "RegisteredOrganization", "Vorna"));
    EXPECT_EQ(settings.RegisteredOwner(), "张三");
    EXPECT_EQ(settings.RegisteredOrganization(), "Vorna");
}

class OpenProjectFolderTest : public StudioSettingsTest {
protected:
    // A fallback folder still counts as an opened key, so keyOpened is checked on each resolve. It
    // turns false only in the tests where the settings cannot be reached.
    std::string Resolve() {
        OpenProjectFolder r = ResolveOpenProjectFolder(settings, programDir);
        EXPECT_TRUE(r.keyOpened);
        return r.folder;
    }
    const std::filesystem::path programDir = folder.Path() / "bin";
    const std::string defaultFolder = programDir.string() + "/Project/";
};

TEST_F(OpenProjectFolderTest, MissingTooLongOrAbsentFoldersFallBackToTheProgramsProjectFolder) {
    EXPECT_EQ(Resolve(), defaultFolder);
    EXPECT_TRUE(std::filesystem::is_directory(programDir / "Project"));  // created for a missing value

    const auto projects = folder.Path() / "projects";
    std::filesystem::create_directories(projects);
    // Takes the path of the project file and stores its folder with the closing slash.
    ASSERT_TRUE(StoreProjectFolder(settings, projects.string() + "/Sample.qvp"));
    EXPECT_EQ(settings.Read(kSysConfigKey, "PrevProjectPath", 260).value_or(""), projects.string() + "/");
    EXPECT_EQ(Resolve(), projects.string() + "/");

    // This value is well formed but names a folder that does not exist.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevProjectPath", (folder.Path() / "gone").string()));
    EXPECT_EQ(Resolve(), defaultFolder);
    // The slash and 259 letters make 260 bytes, one more than a 260-byte buffer can hold together
    // with its NUL.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevProjectPath", "/" + std::string(259, 'p')));
    EXPECT_EQ(Resolve(), defaultFolder);
    ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevProjectPath", ""));
    EXPECT_EQ(Resolve(), defaultFolder);
}

TEST_F(OpenProjectFolderTest, AGbkFolderIsFoundThroughItsUtf8Name) {
    const auto projects = folder.Path() / u8"工程";
    std::filesystem::create_directories(projects);
    // The folder is created under its UTF-8 name, while the settings hold the GBK bytes. Resolve
    // must convert to find it on disk, yet return the GBK form that was stored.
    std::string gbk = FromNativePath(projects.string()).value() + "/";
    ASSERT_TRUE(StoreProjectFolder(settings, gbk + "Sample.qvp"));
    EXPECT_EQ(Resolve(), gbk);
}

TEST_F(OpenProjectFolderTest, SettingsThatCannotBeOpenedOpenNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    std::filesystem::create_directories(folder.Path() / "config");
    ::chmod((folder.Path() / "config").c_str(), 0500);
    // Mode 0500 lacks the write bit, so the settings folder below cannot be created. The rights
    // are given back afterwards so that the temporary folder can be emptied.
    EXPECT_FALSE(ResolveOpenProjectFolder(settings, programDir).keyOpened);
    ::chmod((folder.Path() / "config").c_str(), 0700);
}

TEST_F(OpenProjectFolderTest, AFileInPlaceOfTheSettingsFolderOpensNothing) {
    std::filesystem::create_directories(folder.Path() / "config");
    // A plain file takes the name that the settings folder needs, which blocks its creation
    // whatever the user's rights are.
    std::ofstream(folder.Path() / "config" / "Pelago") << "not a folder";
    EXPECT_FALSE(ResolveOpenProjectFolder(settings, programDir).keyOpened);
    EXPECT_FALSE(StoreProjectFolder(settings, "/p/Sample.qvp"));
}

TEST_F(StudioSettingsTest, TheRecentListHoldsFourProjectFilesMostRecentFirst) {
    CRecentFileList list(settings);
    EXPECT_TRUE(list.Add("/p/A.qvp"));
    // Only the project extension is accepted, in upper, lower or mixed case, so this file is
    // refused and takes no place in the list.
    EXPECT_FALSE(list.Add("/p/Heater.st"));
    EXPECT_TRUE(list.Add("/p/B.QVP"));
    EXPECT_TRUE(list.Add("/p/C.Qvp"));
    EXPECT_TRUE(list.Add("/p/D.qvp"));
    EXPECT_TRUE(list.Add("/p/E.qvp"));
    // Five files were accepted for four places, so the oldest, A, has dropped out.
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/p/E.qvp", "/p/D.qvp", "/p/C.Qvp", "/p/B.QVP"}));
    EXPECT_TRUE(list.Add("/p/C.Qvp"));  // moves up, no duplicate
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/p/C.Qvp", "/p/E.qvp", "/p/D.qvp", "/p/B.QVP"}));
    EXPECT_EQ(settings.Read(kRecentFileKey, "File1", 260).value_or(""), "/p/C.Qvp");
    EXPECT_EQ(settings.Read(kRecentFileKey, "File4", 260).value_or(""), "/p/B.QVP");

    // The index counts from zero in the current order C, E, D, B, so this removes E.
    list.Remove(1);
    CRecentFileList again(settings);
    again.Load();
    EXPECT_EQ(again.Entries(), (std::vector<std::string>{"/p/C.Qvp", "/p/D.qvp", "/p/B.QVP"}));
    // The list is one shorter now, and a File4 left behind would bring B back twice on the next
    // load.
    EXPECT_FALSE(settings.Read(kRecentFileKey, "File4", 260));
}

}  // namespace
}  // namespace plc
