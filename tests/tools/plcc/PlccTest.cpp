// plcc as a process: the examples, broken sources, refused folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlccTestSupport.h"
#include "compiler/ObjectFileSetReader.h"

namespace plc {
namespace {

using test::FolderNames;
using test::RunPlcc;
using test::WriteFile;
namespace fs = std::filesystem;

// Runs plcc as a separate process in a project folder of its own and judges it by exit status, by
// the text on its two output streams and by the files it leaves. Status 0 is a finished compile, 1
// a compile that failed, and 2 a command line or output folder refused before compiling. The
// fixture makes the empty project folder, each test writes its sources there, and relative paths
// such as "Bin" are looked up below it. The object files of good compiles are read back to check
// their contents.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class PlccTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project lies one level below the temporary folder, so a test can also place things
        // outside it.
        project = temp.Path() / "project";
        fs::create_directories(project);
    }

    // The examples, in the order of a whole compile.
    std::vector<std::string> ExampleArgs(const std::string& bin) const {
        fs::path e = test::ExamplesDir();
        return {"-o", bin,
                "--types", (e / "DataTypes.st").string(),
                "--globals", (e / "Globals.st").string(),
                "--library", (e / "Clamp.st").string(),
                "--library", (e / "Debounce.st").string(),
                "--program", "Heater=" + (e / "Heater.st").string(),
                "--program", "Blink=" + (e / "Blink.il").string()};
    }

    test::TempFolder temp;
    fs::path project;
};

TEST_F(PlccTest, CompilesTheExamplesWithTheSystemLibrary) {
    test::RunResult r = RunPlcc(ExampleArgs("Bin"), project);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A successful compile writes nothing to the error stream; its progress lines go to standard
    // output.
    EXPECT_EQ(r.err, "");
    for (const char8_t* line : {u8"正在编译数据类型...", u8"正在编译系统库...", u8"正在编译全局变量...",
                                u8"正在编译程序...\nHeater\nBlink\n", u8"正在连接...", u8"\n编译成功！\n"})
        EXPECT_NE(r.out.find(U8(line)), std::string::npos) << U8(line) << " in " << r.out;

    test::ObjectFileSet set = test::ObjectFileSet::Read(project / "Bin");
    // Samples of each kind: the tables of the whole set, a structure type, a library function and
    // block, both programs, and functions that come from the system library.
    for (const char* name : {"type.o", "typeNode.o", "globalVarNode.o", "constVarNode.o", "progNode.o", "config.o",
                             "TankState.struct.o", "Clamp.param.o", "Clamp.code.o", "Debounce.param.o",
                             "Heater.code.o", "Heater.local.o", "Blink.code.o", "Blink.table.o", "SQRT_FUN.param.o",
                             "GET_TICK_COUNT_FUN.code.o"})
        EXPECT_TRUE(set.Has(name)) << name;
    set.ExpectEveryTypeIdResolves();

    std::vector<SymbolNodeImage> programs = set.Nodes("progNode.o");
    // The program nodes keep the order of the command line. The assertion also guards the two
    // indexed reads below.
    ASSERT_EQ(test::NamesOf(programs), (std::vector<std::string>{"Heater", "Blink"}));
    // Heater is structured text and Blink an instruction list, and the node's flag tells them
    // apart.
    EXPECT_EQ(programs[0].instructionList, 0);
    EXPECT_EQ(programs[1].instructionList, 1);
    size_t functions = 0;
    for (const SymbolNodeImage& n : set.Nodes("typeNode.o")) functions += n.kind == nkFunction;
    // Debounce is passed as a library as well but is not counted, since its node is not of the
    // function kind.
    EXPECT_EQ(functions, 78u + 1u);  // the built-ins and Clamp
}

TEST_F(PlccTest, TypesThatNoNameHoldsAreWrittenToo) {
    // Grid is stored as an array over 1..2 whose elements are arrays over 0..3. That inner array
    // has no name of its own, and neither has the subrange 0..9 of the variable level.
    WriteFile(project / "Types.st", "TYPE\n    Grid : ARRAY[1..2, 0..3] OF INT;\nEND_TYPE\n");
    WriteFile(project / "Main.st", "VAR\n    g : Grid;\n    level : 0..9;\n    i : INT;\nEND_VAR\ni := g[1, 2];\n");
    test::RunResult r = RunPlcc({"-o", "Bin", "--types", "Types.st", "--program", "Main=Main.st"}, project);
    ASSERT_EQ(r.status, 0) << r.err;
    test::ObjectFileSet set = test::ObjectFileSet::Read(project / "Bin");
    set.ExpectEveryTypeIdResolves();
    size_t subranges = 0, arrays = 0;
    // The counts are exact, so a record written twice fails the test just as a lost one does.
    for (const TypeRecordImage& t : set.Types()) {
        subranges += t.form == tfSubrange;
        arrays += t.form == tfArray;
    }
    EXPECT_EQ(subranges, 3u);  // the two index ranges and the variable's
    EXPECT_EQ(arrays, 2u);     // Grid and its inner dimension
}

TEST_F(PlccTest, ReportsErrorsWithTheirNumbersAndLinesAndKeepsThePreviousSet) {
    // A good compile first, so that there is a previous set to keep.
    ASSERT_EQ(RunPlcc(ExampleArgs("Bin"), project).status, 0);
    std::vector<std::string> before = FolderNames(project / "Bin");

    WriteFile(project / "Broken.st",
              "VAR\n    x : INT;\nEND_VAR\nx := 1;\nx := missing;\nx := 2.5;\n");
    test::RunResult r = RunPlcc({"-o", "Bin", "--program", "Broken=Broken.st"}, project);
    EXPECT_EQ(r.status, 1);
    // The line is the source file's own: its fifth.
    EXPECT_NE(r.err.find(U8(u8"error 58: 错误：程序 Broken ，变量表(第 5 行)，标示符 missing，标识符未定义。")),
              std::string::npos)
        << r.err;
    // The second error is expected as well, so the compile has to go on after the first one.
    EXPECT_NE(r.err.find("error 66: "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(U8(u8"编译失败！")), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(U8(u8"编译成功！")), std::string::npos) << r.out;
    // The list of names is the same as before, so no object file of Broken was added and none of
    // the examples' files was lost.
    EXPECT_EQ(FolderNames(project / "Bin"), before);  // nothing half-replaced
    for (const std::string& name : FolderNames(project)) EXPECT_EQ(name.find(".plcc-"), std::string::npos) << name;
}

TEST_F(PlccTest, AnErrorInADataTypeFailsTheCompile) {
    WriteFile(project / "Types.st", "TYPE\n    t : STRUCT\n        a : NOSUCHTYPE;\n    END_STRUCT;\nEND_TYPE\n");
    test::RunResult r = RunPlcc({"-o", "Bin", "--types", "Types.st"}, project);
    EXPECT_EQ(r.status, 1);
    // The unknown type is used only inside a structure and by no variable, yet it has to be
    // reported.
    EXPECT_NE(r.err.find("error 60: "), std::string::npos) << r.err;
    // There was no earlier set, so a failed compile must not leave even an empty output folder.
    EXPECT_FALSE(fs::exists(project / "Bin"));
}

TEST_F(PlccTest, ASecondCompileLeavesOnlyTheNewSet) {
    WriteFile(project / "A.st", "VAR\n    a : INT;\nEND_VAR\na := a + 1;\n");
    WriteFile(project / "B.st", "VAR\n    b : INT;\nEND_VAR\nb := b + 2;\n");
    ASSERT_EQ(RunPlcc({"-o", "Bin", "--program", "First=A.st"}, project).status, 0);
    ASSERT_TRUE(fs::exists(project / "Bin" / "First.code.o"));
    test::RunResult r = RunPlcc({"-o", "Bin", "--program", "Second=B.st"}, project);
    ASSERT_EQ(r.status, 0) << r.err;
    // The new set takes the place of the old one rather than being merged into it, so the first
    // program's files have to be gone.
    EXPECT_FALSE(fs::exists(project / "Bin" / "First.code.o"));
    EXPECT_TRUE(fs::exists(project / "Bin" / "Second.code.o"));
    for (const std::string& name : FolderNames(project)) EXPECT_EQ(name.find(".plcc-"), std::string::npos) << name;

    // "Bin" in another case is the same folder.
    r = RunPlcc({"-o", "BIN", "--program", "First=A.st"}, project);
    ASSERT_EQ(r.status, 0) << r.err;
    // The existing folder keeps its spelling and no "BIN" appears beside it, even on a file system
    // that tells the two apart.
    EXPECT_EQ(FolderNames(project), (std::vector<std::string>{"A.st", "B.st", "Bin"}));
    EXPECT_TRUE(fs::exists(project / "Bin" / "First.code.o"));
}

TEST_F(PlccTest, RefusesAnOutputFolderThatHoldsMoreThanObjectFiles) {
    // The source is valid, so only the output folder can be the reason for a refusal.
    WriteFile(project / "Main.st", "VAR\n    a : INT;\nEND_VAR\na := 1;\n");
    fs::create_directories(project / "Bin" / "sub");
    fs::create_directories(temp.Path() / "elsewhere");
    fs::create_directory_symlink(temp.Path() / "elsewhere", project / "Linked");
    const struct {
        const char* what;
        std::string output;
    } cases[] = {
        {"the source folder itself", "."},
        {"the source folder by its path", project.string()},
        {"a folder with a subfolder", "Bin"},
        {"a folder that is a link", "Linked"},
        {"a source file", "Main.st"},
        {"a folder whose parent is missing", "missing/Bin"},
        {"the root", "/"},
    };
    for (const auto& c : cases) {
        test::RunResult r = RunPlcc({"-o", c.output, "--program", "Main=Main.st"}, project);
        // Status 2 keeps a refusal apart from a failed compile, which ends with 1.
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("nothing compiled"), std::string::npos) << c.what;
    }
    // A refusal changes nothing: the source, the subfolder and the link are still there, and
    // nothing was written through the link into "elsewhere".
    EXPECT_EQ(FolderNames(project), (std::vector<std::string>{"Bin", "Linked", "Main.st"}));
    EXPECT_TRUE(fs::is_directory(project / "Bin" / "sub"));
    EXPECT_TRUE(fs::is_empty(temp.Path() / "elsewhere"));
}

TEST_F(PlccTest, RefusesABadCommandLine) {
    // No source file exists in this test. Status 2 together with the usage text therefore shows
    // that the command line is judged before any file is looked for.
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"no output folder", {"--program", "Main=Main.st"}},
        {"an option without its value", {"-o", "Bin", "--types"}},
        {"an unknown option", {"-o", "Bin", "--fast", "yes"}},
        {"a program without a name", {"-o", "Bin", "--program", "=Main.st"}},
        {"a program without a file", {"-o", "Bin", "--program", "Main="}},
        {"two output folders", {"-o", "Bin", "-o", "Out"}},
        {"a lone argument", {"Main.st"}},
    };
    for (const auto& c : cases) {
        test::RunResult r = RunPlcc(c.args, project);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find("usage: plcc"), std::string::npos) << c.what;
    }
    // Not even the output folder may be created for a refused command line, although several cases
    // name a valid one.
    EXPECT_TRUE(fs::is_empty(project));
}

TEST_F(PlccTest, MissingSourcesFailTheCompile) {
    // A folder with a source file's name: it exists, but it has to be reported like a missing
    // file.
    fs::create_directories(project / "folder.st");
    // Reading /dev/zero never reaches an end, so the driver has to turn a device away instead of
    // loading it.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char8_t* message;
    } cases[] = {
        {"a missing system library", {"--system-library", "none.lib"}, u8"库文件 none.lib 没有找到！"},
        {"a missing library", {"--library", "none.st"}, u8"库文件 none.st 没有找到！"},
        {"a folder as a library", {"--library", "folder.st"}, u8"库文件 folder.st 没有找到！"},
        {"a missing program", {"--program", "P=none.st"}, u8"程序文件 none.st 没有找到！"},
        {"a device as a program", {"--program", "P=/dev/zero"}, u8"程序文件 /dev/zero 没有找到！"},
        {"a missing globals file", {"--globals", "none.st"}, u8"程序文件 none.st 没有找到！"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-o", "Bin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The time limit makes a case that keeps reading fail instead of blocking the test.
        test::RunResult r = RunPlcc(args, project, 20000);
        EXPECT_EQ(r.status, 1) << c.what;
        // These messages are expected on standard output, not among the numbered errors on the
        // error stream.
        EXPECT_NE(r.out.find(U8(c.message)), std::string::npos) << c.what << ": " << r.out;
        EXPECT_FALSE(fs::exists(project / "Bin")) << c.what;
    }
}

}  // namespace
}  // namespace plc
