/*
 * Checks an INI reader and writer by putting exact bytes in a file, calling it, and comparing both
 * the values it returns and the bytes it leaves. Lookups ignore the case of ASCII letters and fall
 * back to a default, while a write or removal must touch no line but its own and keep the file's
 * line endings. When a change is refused or cannot be completed, the old contents have to stay as
 * they were and an error text is given to callers that ask for one.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TempFolder.h"

namespace plc {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body. Without it an empty dir would turn path into a
    // bare VMcfg.ini in the current folder.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    void Put(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    std::string Content() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The entries are not sorted, which is enough while a test expects a single name.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
        return names;
    }

    // The order of these three members matters: dir is taken from folder, and path is built from
    // dir.
    test::TempFolder folder{"plc-ini"};
    const std::filesystem::path dir = folder.Path();
    const std::filesystem::path path = dir / "VMcfg.ini";
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    CIniFile f(path);
    EXPECT_EQ(f.GetString("VM_PRO_CFG", "PROGRAM", "none"), "none");
    EXPECT_EQ(f.GetInt("VM_PRO_CFG", "AutoRun", 7), 7);
    EXPECT_FALSE(std::filesystem::exists(path));  // reading creates nothing
    // Written after f was constructed and first read, so f must look at the file again instead of
    // keeping its earlier answer. PROGRAM stands in another section here and must not be found
    // from there.
    Put("[Other]\nPROGRAM=x\n[VM_PRO_CFG]\nFrameHide=1\n");
    EXPECT_EQ(f.GetString("VM_PRO_CFG", "PROGRAM"), "");
    EXPECT_EQ(f.GetString("Missing", "FrameHide", "d"), "d");
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndBlanksAreIgnored) {
    Put("; settings\r\n[ vm_pro_cfg ]\r\n  autorun =  1  \r\nProgram=\"My Demo\"\r\nFrameHide='0'\r\nPlain=\"open\r\n");
    CIniFile f(path);
    // Blanks are dropped inside the header's brackets, around the key and around the value, so "
    // autorun =  1  " reads as 1.
    EXPECT_EQ(f.GetInt("VM_PRO_CFG", "AutoRun", 0), 1);
    EXPECT_EQ(f.GetString("VM_PRO_CFG", "PROGRAM"), "My Demo");
    EXPECT_EQ(f.GetString("Vm_Pro_Cfg", "framehide"), "0");
    EXPECT_EQ(f.GetString("VM_PRO_CFG", "plain"), "\"open");  // quotes only in pairs
}

TEST_F(IniFileTest, TrailBytesOfDoubleByteCharactersNeverFold) {
    // 0x81 0x41 and 0x81 0x61 are two different characters whose trail bytes
    // look like 'A' and 'a'.
    Put("[S]\n\x81\x41=first\n");
    CIniFile f(path);
    EXPECT_EQ(f.GetString("S", "\x81\x41"), "first");
    EXPECT_EQ(f.GetString("s", "\x81\x61", "missing"), "missing");
    // The section matches in either case but this key does not match the first one, so a second
    // line is added instead of the first being overwritten.
    ASSERT_TRUE(f.WriteString("S", "\x81\x61", "second"));
    EXPECT_EQ(f.GetString("S", "\x81\x41"), "first");
    EXPECT_EQ(f.GetString("S", "\x81\x61"), "second");
}

TEST_F(IniFileTest, IntegersAreReadAsTheProfileFunctionsReadThem) {
    struct Row {
        const char* text;
        int expected;
    };
    // Reading stops at the first character that is not a digit: 12abc gives 12, and abc gives 0
    // rather than the default. The default 42 is used for the empty value. Numbers out of range
    // are clamped, so 99999999999 gives INT_MAX, and 0x1F is read as hexadecimal, 16 + 15 = 31.
    const Row rows[] = {
        {"12", 12},        {"-7", -7},           {"+5", 5},         {"0x1F", 31},
        {"0XfF", 255},     {"12abc", 12},        {"abc", 0},        {"-", 0},
        {"", 42},          {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    CIniFile f(path);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_TRUE(f.WriteString("S", "K", r.text));
        EXPECT_EQ(f.GetInt("S", "K", 42), r.expected);
    }
}

TEST_F(IniFileTest, WriteCreatesTheFileAndTheSection) {
    CIniFile f(path);
    ASSERT_TRUE(f.WriteString("VM_PRO_CFG", "PROGRAM", "Demo"));
    EXPECT_EQ(Content(), "[VM_PRO_CFG]\nPROGRAM=Demo\n");
    ASSERT_TRUE(f.WriteInt("VM_PRO_CFG", "AutoRun", 1));
    EXPECT_EQ(Content(), "[VM_PRO_CFG]\nPROGRAM=Demo\nAutoRun=1\n");
    EXPECT_EQ(f.GetInt("VM_PRO_CFG", "AUTORUN", 0), 1);
}

TEST_F(IniFileTest, EveryValueReadsBackAsWritten) {
    CIniFile f(path);
    // A value is wrapped in double quotes when reading would otherwise strip something: blanks at
    // either end, or a matching pair of quotes around it. Reading takes off one pair, so ""q""
    // gives "q" again. The value a "b" starts with a letter, so it is stored as it is.
    const struct {
        const char* value;
        const char* line;
    } rows[] = {
        {"plain", "K=plain"},          {"   ", "K=\"   \""},       {" a b ", "K=\" a b \""},
        {"\tx", "K=\"\tx\""},          {"\"q\"", "K=\"\"q\"\""}, {"'q'", "K=\"'q'\""},
        {"a \"b\"", "K=a \"b\""},      {"", "K="},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(f.WriteString("S", "K", r.value)) << r.value;
        // The default "?" tells an empty value from a missing key: K= must read as an empty
        // string.
        EXPECT_EQ(f.GetString("S", "K", "?"), r.value);
        EXPECT_EQ(Content(), std::string("[S]\n") + r.line + "\n") << r.value;
    }
}

TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine) {
    const std::string before =
        "; kept as it is\r\n"
        "[First]\r\n"
        "Name = x ; not a comment\r\n"
        "\r\n"
        "[vm_pro_cfg]\r\n"
        "  autorun=1\r\n"
        "PROGRAM=Old\r\n"
        "\r\n"
        "[Last]\r\n"
        "Z=9";
    Put(before);
    CIniFile f(path);
    ASSERT_TRUE(f.WriteInt("VM_PRO_CFG", "AutoRun", 0));   // keeps the key's spelling and indentation
    // The new line goes before the blank line that separates the sections, not after it.
    ASSERT_TRUE(f.WriteString("VM_PRO_CFG", "AllowedHosts", "192.168.1.20"));  // after the section's last line
    ASSERT_TRUE(f.WriteString("New", "K", "v"));  // a new section at the end
    // Added lines take the file's own \r\n. Z=9 had no line end, so it gets one before the blank
    // line and the new header; otherwise the header would run on from the 9.
    EXPECT_EQ(Content(),
              "; kept as it is\r\n"
              "[First]\r\n"
              "Name = x ; not a comment\r\n"
              "\r\n"
              "[vm_pro_cfg]\r\n"
              "  autorun=0\r\n"
              "PROGRAM=Old\r\n"
              "AllowedHosts=192.168.1.20\r\n"
              "\r\n"
              "[Last]\r\n"
              "Z=9\r\n"
              "\r\n"
              "[New]\r\n"
              "K=v\r\n");
    // A semicolon inside a value belongs to the value.
    EXPECT_EQ(f.GetString("First", "Name"), "x ; not a comment");
}

TEST_F(IniFileTest, FirstOfTwoSameSectionsIsTheOneReadAndWritten) {
    Put("[S]\nA=1\n[s]\nA=2\nB=3\n");
    CIniFile f(path);
    EXPECT_EQ(f.GetString("S", "A"), "1");
    // B stands in the second section alone, and lookups do not go on to it when the first lacks
    // the key.
    EXPECT_EQ(f.GetString("S", "B", "none"), "none");
    // Adds B to the first section and leaves the second one's B=3 alone, so the value written is
    // the one read back.
    ASSERT_TRUE(f.WriteString("S", "B", "4"));
    EXPECT_EQ(Content(), "[S]\nA=1\nB=4\n[s]\nA=2\nB=3\n");
}

TEST_F(IniFileTest, RefusesTextsThatWouldChangeTheStructure) {
    Put("[VM_PRO_CFG]\nPROGRAM=Demo\n");
    const std::string before = Content();
    struct Row {
        // These are std::string because a plain C string would end x\0y at the NUL and the row
        // would test a harmless value.
        std::string section, key, value;
    };
    // Each row would read back as something else: a line break in a value starts a new line, so
    // x\nAutoRun=1 would set a second key; an equals sign in a key moves the split; a leading
    // semicolon makes a comment and a leading bracket a header; a closing bracket ends the section
    // name early. Empty and blank names leave nothing to look up.
    const Row rows[] = {
        {"VM_PRO_CFG", "PROGRAM", "x\nAutoRun=1"},
        {"VM_PRO_CFG", "PROGRAM", "x\rAutoRun=1"},
        {"VM_PRO_CFG", "PROGRAM", std::string("x\0y", 3)},
        {"VM_PRO_CFG", "A=B", "1"},
        {"VM_PRO_CFG", "", "1"},
        {"VM_PRO_CFG", "  ", "1"},
        {"VM_PRO_CFG", ";K", "1"},
        {"VM_PRO_CFG", "[K]", "1"},
        {"VM_PRO_CFG", "K\n[X]", "1"},
        {"A]B", "K", "1"},
        {"", "K", "1"},
        {"S\nK=1", "K", "1"},
    };
    CIniFile f(path);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.section + "|" + r.key + "|" + r.value);
        std::string error;
        EXPECT_FALSE(f.WriteString(r.section, r.key, r.value, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Content(), before);
    }
}

TEST_F(IniFileTest, WriteLosesNothingWhenItCannotComplete) {
    CIniFile inMissingFolder(dir / "no-such-folder" / "VMcfg.ini");
    std::string error;
    EXPECT_FALSE(inMissingFolder.WriteString("S", "K", "v", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));

    // A file too large to read is not replaced by one holding only the new key.
    std::string big = "[S]\nK=1\n" + std::string(CIniFile::kMaxFileBytes, ';');
    // Eight bytes over kMaxFileBytes: the section and key lines come on top of that many
    // semicolons.
    Put(big);
    CIniFile f(path);
    EXPECT_FALSE(f.WriteString("S", "K", "2", &error));
    EXPECT_EQ(Content(), big);
    // The file does hold K=1, but a file over the limit is not read in part, so the default comes
    // back.
    EXPECT_EQ(f.GetString("S", "K", "unread"), "unread");
}

TEST_F(IniFileTest, ReplacesTheFileWholeAndKeepsItsMode) {
    Put("[S]\nK=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    CIniFile f(path);
    // Several rounds, so that a temporary file left by any one of them would show in the listing.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(f.WriteInt("S", "K", i));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"VMcfg.ini"});  // no temporary file is left
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Each replacement puts a new file in the old one's place, so the mode survives only if it is
    // carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Content(), "[S]\nK=4\n");
}

TEST_F(IniFileTest, RemoveKeyTakesOnlyItsLine) {
    Put("; top\r\n[A]\r\nK=1\r\n  k2 = 2\r\n[B]\r\nK=3\r\n");
    CIniFile f(path);
    // Both the section and the key are given in the other case, and the line's indentation goes
    // with it.
    EXPECT_TRUE(f.RemoveKey("a", "K2"));
    EXPECT_EQ(Content(), "; top\r\n[A]\r\nK=1\r\n[B]\r\nK=3\r\n");
    EXPECT_TRUE(f.RemoveKey("B", "K"));
    // The header stays although its last key is gone.
    EXPECT_EQ(Content(), "; top\r\n[A]\r\nK=1\r\n[B]\r\n");
    // What is not there is already removed; nothing is written then.
    EXPECT_TRUE(f.RemoveKey("B", "K"));
    EXPECT_TRUE(f.RemoveKey("Missing", "K"));
    CIniFile none(dir / "none.ini");
    EXPECT_TRUE(none.RemoveKey("A", "K"));
    // Removing from a file that does not exist succeeds without creating it.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST_F(IniFileTest, RemoveSectionTakesItsHeaderAndLinesAndKeepsTheRest) {
    Put("[AppID\\Pelago.EXE]\nAppID=x\n\n[Keep]\nK=1\n\n[appid\\pelago.exe]\nMore=2\n[Last]\nL=3");
    CIniFile f(path);
    // Takes both sections whose names differ only in case, unlike a read, which stops at the
    // first. The blank lines that follow their keys go too.
    EXPECT_TRUE(f.RemoveSection("AppID\\Pelago.EXE"));
    EXPECT_EQ(Content(), "[Keep]\nK=1\n\n[Last]\nL=3");
    EXPECT_TRUE(f.RemoveSection("Last"));
    // The blank line before the removed section belongs to Keep and stays.
    EXPECT_EQ(Content(), "[Keep]\nK=1\n\n");
    EXPECT_TRUE(f.RemoveSection("Missing"));
    EXPECT_EQ(f.GetString("Keep", "K"), "1");
}

TEST_F(IniFileTest, RemoveLosesNothingWhenTheFileCannotBeRead) {
    std::string big = "[S]\nK=1\n" + std::string(CIniFile::kMaxFileBytes, ';');
    Put(big);
    CIniFile f(path);
    std::string error;
    EXPECT_FALSE(f.RemoveKey("S", "K", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(f.RemoveSection("S"));
    EXPECT_EQ(Content(), big);
}

// A write replaces the whole file, so two that overlapped could each save a copy without the
// other's key. The 4 threads share one object and write 10 keys each, and all 40 must be there at
// the end.
TEST_F(IniFileTest, WritesFromSeveralThreadsAllArrive) {
    CIniFile f(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&f, t] {
            for (int k = 0; k < 10; ++k) f.WriteInt("S", "T" + std::to_string(t) + "K" + std::to_string(k), k);
        });
    for (auto& th : threads) th.join();
    // The threads do not check their results, so a failed write shows up here. The default -1 is
    // never written, as k runs from 0 to 9, so it stands for a lost key.
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 10; ++k) EXPECT_EQ(f.GetInt("S", "T" + std::to_string(t) + "K" + std::to_string(k), -1), k);
}

}  // namespace
}  // namespace plc
