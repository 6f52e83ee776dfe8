// The compile service over the real compiler: the value store and its
// texts, the variable listing and the error word across a compile.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "compiler/IdCounters.h"
#include "compiler/SourceFile.h"
#include "support/RecordingOutputPane.h"
#include "support/TempFolder.h"
#include "workspace/CompileService.h"

namespace plc::test {
namespace {

// Serves the data type files for kind 2 and the block files for kind 0, with an empty list for
// other kinds. The same declaration is returned whatever ids are asked for.
class FileListHost : public ICompileServiceHost {
public:
    std::vector<std::string> typeFiles, blockFiles;
    std::optional<std::string> declaration;
    std::vector<std::string> GetPouFileList(int kind) override {
        return kind == 2 ? typeFiles : kind == 0 ? blockFiles : std::vector<std::string>{};
    }
    std::optional<std::string> GetDeclarationSource(int, int, int) override { return declaration; }
};

class CompileServiceTest : public ::testing::Test {
protected:
    // The service holds pointers to the counters and the host. Both are declared before it and so
    // outlive it.
    CompileServiceTest() : service(&counters) { service.SetHost(&host); }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir.Path().string() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Format(const std::string& name, bool* found = nullptr) {
        char text[CCompileService::kValueTextSize];
        // Filling the buffer with 'x' exposes a result that was not terminated or not written.
        // FormatValue has to end the text itself, also when it finds nothing.
        std::memset(text, 'x', sizeof text);
        bool ok = service.FormatValue(name, text);
        if (found) *found = ok;
        EXPECT_LT(std::strlen(text), CCompileService::kValueTextSize);
        return text;
    }

    TempFolder dir;
    RecordingOutputPane pane;
    CIdCounters counters;
    FileListHost host;
    CCompileService service;
};

TEST_F(CompileServiceTest, FormatValueByKind) {
    MonitoredValueRecord noNul = MonitoredValueRecord::Text("text", "");
    // Leaves no terminating NUL in the value. FormatValue must bound the copy itself, and 255
    // characters are expected back.
    std::memset(noNul.value, 'A', sizeof noNul.value);
    MonitoredValueRecord kind6 = MonitoredValueRecord::Integer("odd", 5);
    // The record is stored under its name, but its kind has no text form. The lookup must then
    // answer like one for an unknown name: false and an empty text.
    kind6.kind = 6;
    const MonitoredValueRecord records[] = {
        MonitoredValueRecord::Bool("flag", true),
        MonitoredValueRecord::Real("time", 1500.0, kValueTime),
        MonitoredValueRecord::Real("huge", 1e300),
        MonitoredValueRecord::Real("real", 2.5),
        MonitoredValueRecord::Integer("int", -7),
        MonitoredValueRecord::Text("word", "0x1F"),
        noNul,
        kind6,
    };
    service.UpdateValues(records, static_cast<int>(std::size(records)));
    struct Case {
        const char* name;
        std::string text;
        bool found;
    } cases[] = {
        {"flag", "1", true},       {"time", "T#1500ms", true}, {"huge", "1e+300", true},
        {"real", "2.500000", true}, {"int", "-7", true},        {"word", "0x1F", true},
        {"text", std::string(255, 'A'), true}, {"odd", "", false}, {"missing", "", false},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(Format(c.name, &found), c.text) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST_F(CompileServiceTest, VariableListKeepsItsRecordAndValuesReplaceIt) {
    MonitoredValueRecord value = MonitoredValueRecord::Integer("A", 129);
    MonitoredValueRecord listed = MonitoredValueRecord::Integer("A", 130);
    service.UpdateValues(&value, 1);
    // AddValues leaves a name that is already stored alone, so the 129 from UpdateValues survives
    // the listing's 130.
    service.AddValues(&listed, 1);
    EXPECT_EQ(Format("A"), "129");

    MonitoredValueRecord other = MonitoredValueRecord::Integer("B", 130);
    MonitoredValueRecord update = MonitoredValueRecord::Integer("B", 129);
    service.AddValues(&other, 1);
    // UpdateValues replaces a record with the same name, whoever put it there. Together the two
    // rules let a monitored value win in either order of calls.
    service.UpdateValues(&update, 1);
    EXPECT_EQ(Format("B"), "129");
    // Four calls but two names: a name is held once.
    EXPECT_EQ(service.ValueCount(), 2u);
    service.ClearValues();
    EXPECT_EQ(service.ValueCount(), 0u);
}

TEST_F(CompileServiceTest, ArrayVariableListsOneRowPerIndex) {
    // The array type is known only from this file. The service must fetch and compile the type
    // files from the host before the program text that uses arr3.
    host.typeFiles = {Write("arr_D.st", "TYPE arr3 : ARRAY[0..2] OF INT; END_TYPE\n")};
    const auto& rows =
        service.ListVariables(WrapProgramText("P", "VAR a : arr3; b : BOOL := TRUE; t : TIME := T#2s; END_VAR"), false);
    // Three rows for the indices 0 to 2, plus b and t.
    ASSERT_EQ(rows.size(), 5u) << pane.Tab(3);
    std::vector<std::string> names;
    for (const VarRecord& row : rows) names.push_back(row.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "a[0]"), names.end());
    for (const VarRecord& row : rows) {
        if (row.name.starts_with("a[")) {
            EXPECT_EQ(row.type, "arr3");
        } else if (row.name == "b") {
            // Initial values come back in the form FormatValue uses, not as typed: TRUE becomes 1,
            // and T#2s becomes T#2000ms.
            EXPECT_EQ(row.initialValue, "1");
        } else if (row.name == "t") {
            EXPECT_EQ(row.initialValue, "T#2000ms");
        }
    }
    int arrays = 0;
    for (const char* n : {"a[0]", "a[1]", "a[2]"}) arrays += std::count(names.begin(), names.end(), n);
    EXPECT_EQ(arrays, 3);
    // The listing runs a compile of its own and must close it, or the next BeginCompile would
    // fail.
    EXPECT_FALSE(service.IsCompileOpen());
}

TEST_F(CompileServiceTest, EmptyGlobalsTextListsNothingWithoutCompiling) {
    // This type file does not parse, so a compile would leave an error behind. The text to list is
    // only a line break and the end mark, and the service must return before it touches the type
    // files.
    host.typeFiles = {Write("bad_D.st", "TYPE broken : ARRAY[ OF; END_TYPE\n")};
    EXPECT_TRUE(service.ListVariables(std::string("\n") + kEndOfText, true).empty());
    EXPECT_EQ(pane.Tab(3), "");
}

TEST_F(CompileServiceTest, DataTypeErrorFailsEveryLaterText) {
    ASSERT_TRUE(service.BeginCompile(""));
    // CompileFile reports success although the type is broken. The error shows only in the texts
    // that follow: P1 and P2 fail, although nothing is wrong with either of them.
    EXPECT_TRUE(service.CompileFile(Write("bad_D.st", "TYPE broken : ARRAY[ OF; END_TYPE\n")));
    EXPECT_FALSE(service.CompileText(WrapProgramText("P1", "VAR x : INT; END_VAR x := 1;")));
    EXPECT_FALSE(service.CompileText(WrapProgramText("P2", "VAR y : INT; END_VAR y := 2;")));
    EXPECT_NE(pane.Tab(3), "");
    service.EndCompile();
    // A new compile starts without the error of the last one, so P3 passes.
    ASSERT_TRUE(service.BeginCompile(""));
    EXPECT_TRUE(service.CompileText(WrapProgramText("P3", "VAR z : INT; END_VAR z := 3;")));
    service.EndCompile();
}

TEST_F(CompileServiceTest, OneCompileAtATimeAndMissingFilesFail) {
    ASSERT_TRUE(service.BeginCompile(""));
    EXPECT_FALSE(service.BeginCompile(""));
    // The refused second call must leave the first compile open and usable.
    EXPECT_TRUE(service.IsCompileOpen());
    EXPECT_FALSE(service.CompileFile(dir.Path().string() + "/none_D.st"));
    EXPECT_FALSE(service.CompileLibrary(dir.Path().string() + "/none_B.st"));
    EXPECT_NE(pane.Tab(0).find("没有找到"), std::string::npos);
    service.EndCompile();
    // The same kind of text would be compiled between BeginCompile and EndCompile. Outside of them
    // the call fails and does not open a compile by itself.
    EXPECT_FALSE(service.CompileText(WrapProgramText("P", "")));  // no compile open
}

TEST_F(CompileServiceTest, DeclarationTextCompilesAsItsOwnProgram) {
    // The host has no declaration yet, and the result is empty, without even the end mark.
    EXPECT_EQ(service.GetDeclarationText(6, 1, 0), "");
    host.declaration = "VAR x : INT; END_VAR\n";
    // This declaration is wrapped as a program of its own under a fixed name, so that it can be
    // compiled alone. The call with 18 gets the bare text. Both end in the end mark.
    EXPECT_EQ(service.GetDeclarationText(6, 1, 0),
              std::string("PROGRAM VAR_PROC_FILE_NAME\nVAR x : INT; END_VAR\nEND_PROGRAM\n") + kEndOfText);
    EXPECT_EQ(service.GetDeclarationText(18, 0, 3), std::string("VAR x : INT; END_VAR\n") + kEndOfText);
}

}  // namespace
}  // namespace plc::test
