// The driver in process: its command line, its output folder rules, the
// error numbers on the terminal, and a failed write.
#include "tools/plcc/PlccDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PlccTestSupport.h"
#include "compiler/CompilerState.h"
#include "compiler/ObjectFileWriter.h"
#include "support/RecordingSink.h"
#include "tools/plcc/TerminalSink.h"

namespace plc {
namespace {

namespace fs = std::filesystem;
// Tests the plcc driver inside the test process: its functions for the command line, the program
// text and the output folder, its terminal sink, and whole compiles through CPlccDriver::Run. The
// compiling tests and the sink tests share the process-wide CompilerState and output sink, so they
// reset the state, install a sink of their own, do their work and reset again. Results are read
// from return values, from the text a sink collected and from what is left on disk.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(PlccDriverTest, ReadsTheCommandLine) {
    PlccOptions o;
    std::string error;
    ASSERT_TRUE(ParsePlccArguments({"--types", "t1.st", "-o", "Bin", "--library", "f.st", "--types", "t2.st",
                                    "--globals", "g.st", "--program", "Main=main.st", "--library", "fb.st",
                                    "--system-library", "my.lib", "--program", "Two=a=b.st"},
                                   o, error))
        << error;
    EXPECT_EQ(o.outputDir, "Bin");
    EXPECT_EQ(o.systemLibrary, "my.lib");
    EXPECT_EQ(o.typeFiles, (std::vector<std::string>{"t1.st", "t2.st"}));
    EXPECT_EQ(o.globalsFile, "g.st");
    // Repeatable options collect in command-line order, even with other options between them.
    EXPECT_EQ(o.libraryFiles, (std::vector<std::string>{"f.st", "fb.st"}));
    // Only the first equals sign parts name from file: "Two=a=b.st" gives the name Two and the
    // file a=b.st.
    EXPECT_EQ(o.programs, (std::vector<std::pair<std::string, std::string>>{{"Main", "main.st"}, {"Two", "a=b.st"}}));

    // In turn: no arguments, -o without a value, -o with an empty value, --globals twice,
    // --system-library twice, and a program without an equals sign.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{}, {"-o"}, {"-o", ""}, {"-o", "a", "--globals", "g", "--globals", "h"},
          {"-o", "a", "--system-library", "x", "--system-library", "y"}, {"-o", "a", "--program", "Main"}}) {
        EXPECT_FALSE(ParsePlccArguments(bad, o, error)) << bad.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(PlccDriverTest, WrapsAProgramAsTheWholeCompileDoes) {
    EXPECT_EQ(WrapProgramText("Main", "VAR x : INT; END_VAR\nx := 1;"),
              std::string("PROGRAM Main\nVAR x : INT; END_VAR\nx := 1;\nEND_PROGRAM\n\x7f"));
}

TEST(PlccDriverTest, AcceptsOnlyFoldersOfObjectFiles) {
    test::TempFolder temp;
    fs::path p = temp.Path();
    fs::create_directories(p / "empty");
    fs::create_directories(p / "objects");
    test::WriteFile(p / "objects" / "type.o", "x");
    test::WriteFile(p / "objects" / "Main.code.o", "x");
    fs::create_directories(p / "dotO");
    // The whole name is ".o", with nothing before the extension; one such file is enough to refuse
    // the folder.
    test::WriteFile(p / "dotO" / ".o", "x");
    fs::create_directories(p / "linkInside");
    // The link leads to a proper object file, so only its being a link can cause the refusal.
    fs::create_symlink(p / "objects" / "type.o", p / "linkInside" / "type.o");
    fs::create_directories(p / "folderInside" / "x.o");
    // A folder that does not exist yet is accepted when its parent exists ("new") and refused when
    // it does not ("missing/Bin"). A trailing slash is accepted, a trailing "/." is not.
    const struct {
        std::string folder;
        bool accepted;
    } cases[] = {
        {(p / "empty").string(), true},           {(p / "objects").string(), true},
        {(p / "objects/").string(), true},        {(p / "new").string(), true},
        {(p / "dotO").string(), false},           {(p / "linkInside").string(), false},
        {(p / "folderInside").string(), false},   {(p / "objects" / "type.o").string(), false},
        {(p / "missing" / "Bin").string(), false}, {(p / "objects" / ".").string(), false},
        {"", false},
    };
    // CheckOutputFolder answers with an empty text for an accepted folder and with a reason
    // otherwise.
    for (const auto& c : cases) EXPECT_EQ(CheckOutputFolder(c.folder).empty(), c.accepted) << c.folder;
}

// The terminal's error lines, read back from a temporary file.
class TerminalSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        CompilerState::Instance().Reset();
        out = std::tmpfile();
        err = std::tmpfile();
        sink = std::make_unique<CTerminalSink>(out, err);
        SetOutputSink(sink.get());
    }
    // The sink was built on the two files, so it goes before they are closed.
    void TearDown() override {
        CompilerState::Instance().Reset();
        sink.reset();
        std::fclose(out);
        std::fclose(err);
    }
    // The flush and the rewind are needed to switch the stream from writing to reading. The int
    // keeps EOF apart from a byte 0xFF.
    static std::string Read(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
        return text;
    }
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    std::unique_ptr<CTerminalSink> sink;
};

// The number is reported after the context text but printed before it, so the sink has to hold a
// line back until it is complete. Line breaks in a row, as after error 15, give no empty line in
// the output.
TEST_F(TerminalSinkTest, NumbersEachErrorLineAndPrintsUtf8) {
    OutputText("正在编译系统库...\n");
    OutputError("错误：程序 Main ，代码表(第 %d 行)，标示符 %s，", 4, "y");  // a context line, then its message
    ReportErrorCode(58);
    OutputError("\n");
    ReportErrorCode(15);  // a scanner error: the message, then a line break
    OutputError("\n");
    OutputError("\n %s 名称", "x");  // a duplicate: the name first
    ReportErrorCode(59);
    OutputError("\n分析库文件 %s 时,发现语法上的错误。", "a.lib");  // no message of the table
    sink->Flush();

    EXPECT_EQ(Read(out), U8(u8"正在编译系统库...\n"));
    EXPECT_EQ(Read(err), U8(u8"error 58: 错误：程序 Main ，代码表(第 4 行)，标示符 y，标识符未定义。\n"
                            u8"error 15: 整形数超出范围。\n"
                            u8"error 59:  x 名称标识符重复定义。\n"
                            u8"分析库文件 a.lib 时,发现语法上的错误。\n"));
}

// Fails to create config.o; everything else goes to disk.
class FailingConfigOutput : public IObjectFileOutput {
public:
    // A null stream is how a failed creation reaches the driver. The file name alone is compared,
    // because the path may carry any folder in front.
    std::unique_ptr<IObjectFileStream> Create(const std::string& path) override {
        if (fs::path(path).filename() == "config.o") return nullptr;
        return DiskObjectFileOutput().Create(path);
    }
    void Remove(const std::string& path) override { DiskObjectFileOutput().Remove(path); }
};

// An error on line 5 of a program file is reported as line 5 of that file.
TEST(PlccDriverTest, AProgramFilesErrorIsReportedAtTheFilesOwnLine) {
    test::TempFolder temp;
    test::WriteFile(temp.Path() / "Main.st", "VAR\n    x : INT;\nEND_VAR\nx := 1;\nx := y;\nx := 2;\n");
    CompilerState::Instance().Reset();
    test::RecordingSink sink;
    SetOutputSink(&sink);
    PlccOptions options;
    options.outputDir = (temp.Path() / "Bin").string();
    options.systemLibrary = test::SystemLibrary().string();
    options.programs = {{"Main", (temp.Path() / "Main.st").string()}};
    int status;
    {
        // The block ends the driver's life before the checks and before the state is reset.
        CPlccDriver driver(options);
        status = driver.Run();
    }
    EXPECT_EQ(status, 1);
    const std::string errors = sink.Tab(kTabError);
    EXPECT_NE(errors.find("(第 5 行)，标示符 y，标识符未定义"), std::string::npos) << errors;
    CompilerState::Instance().Reset();
}

TEST(PlccDriverWriteTest, AFailedWriteKeepsThePreviousSetAndFails) {
    test::TempFolder temp;
    fs::path bin = temp.Path() / "Bin";
    fs::create_directories(bin);
    // A successful compile writes a type.o too, so this content shows whether the old file was
    // replaced.
    test::WriteFile(bin / "type.o", "previous");
    // The source has no error, which leaves the refused config.o as the reason for the failure.
    test::WriteFile(temp.Path() / "Main.st", "VAR\n    x : INT;\nEND_VAR\nx := 1;\n");

    CompilerState::Instance().Reset();
    test::RecordingSink sink;
    SetOutputSink(&sink);
    PlccOptions options;
    options.outputDir = bin.string();
    options.systemLibrary = test::SystemLibrary().string();
    options.programs = {{"Main", (temp.Path() / "Main.st").string()}};
    FailingConfigOutput output;
    int status;
    {
        CPlccDriver driver(options, &output);
        status = driver.Run();
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(sink.Tab(kTabError).find("创建输出文件失败。 config.o"), std::string::npos) << sink.Tab(kTabError);
    EXPECT_NE(sink.Tab(kTabCompile).find("编译失败！"), std::string::npos);
    // Nothing but the output folder and the source may remain, so a working folder left behind
    // would fail here.
    EXPECT_EQ(test::FolderNames(temp.Path()), (std::vector<std::string>{"Bin", "Main.st"}));
    EXPECT_EQ(test::FolderNames(bin), std::vector<std::string>{"type.o"});
    EXPECT_EQ(test::ReadFile(bin / "type.o"), "previous");
    CompilerState::Instance().Reset();
}

}  // namespace
}  // namespace plc
