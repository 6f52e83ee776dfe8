// The debug text of a diagram behind its declaration part compiles.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerFixture.h"
#include "compiler/StCompiler.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"
#include "editors/fbd/FBDStructuredText.h"
#include "platform/Gbk.h"
#include "support/Disassembler.h"
#include "tools/plcc/PlccDriver.h"
#include "DiagramBuilder.h"

using namespace plc;

namespace {

// Binary mode hands the file's bytes on unchanged. A file that can't be opened yields an empty
// string without an error here.
std::string ReadExample(const char* name) {
    std::ifstream in(std::string(PLC_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FBDCompileTest : public plc::test::CompilerFixture {};

TEST_F(FBDCompileTest, DebugTextOfADiagramCompilesWithAPositionPerMarkedLine) {
    CStCompiler compiler(&counters);
    ASSERT_TRUE(compiler.Init());
    // Both libraries are compiled before the program, which calls Clamp and declares an instance
    // of Debounce.
    ASSERT_TRUE(compiler.CompileLibrary(ReadExample("Clamp.st") + "\x7f", false));
    ASSERT_TRUE(compiler.CompileLibrary(ReadExample("Debounce.st") + "\x7f", false));

    // Creation order fixes the debug ids compared at the end: level gets 14, the inputs of db1 get
    // 16 and 17, its output 18, the block 19 and pressed 20.
    fbdtest::DiagramBuilder d;
    CFBDVar* raw = d.Var("raw", kFBDVarInput, 0, 0, "REAL");
    CFBDVar* lo = d.Var("lo", kFBDVarInput, 0, 30, "REAL");
    CFBDVar* hi = d.Var("hi", kFBDVarInput, 0, 60, "REAL");
    CFBDBlock* inner = d.Function("Clamp", {{"value", "REAL"}, {"low", "REAL"}, {"high", "REAL"}}, "REAL", 100, 0);
    CFBDBlock* outer = d.Function("Clamp", {{"value", "REAL"}, {"low", "REAL"}, {"high", "REAL"}}, "REAL", 250, 0);
    CFBDVar* level = d.Var("level", kFBDVarOutput, 400, 0, "REAL");
    CFBDVar* button = d.Input("button", 0, 200);
    CFBDBlock* db = d.FunctionBlock("Debounce", "db1", {{"input", "BOOL"}, {"limit", "INT"}}, {{"output", "BOOL"}},
                                    100, 200);
    CFBDVar* pressed = d.Output("pressed", 300, 200);
    d.Connect(raw, 1, inner, 1);
    d.Connect(lo, 1, inner, 2);
    d.Connect(hi, 1, inner, 3);
    d.Connect(inner, 1, outer, 1);  // the temporary
    // One source may feed several sinks: Connect keeps the first sink as the far end of lo, but
    // sets lo as the far end of this input too.
    d.Connect(lo, 1, outer, 2);
    // outer.high stays unconnected: an empty argument
    d.Connect(outer, 1, level, 1);
    d.Connect(button, 1, db, 1);    // limit stays unconnected
    d.Connect(db, 1, pressed, 1);

    // These two numbers must come back in every position word of the compiled code, 6 as the node
    // type and 9 as the POU id.
    const FBDMarkerKeys keys{6, 9};
    std::string varText;
    const std::string text = GenerateStructuredText(d.elements, &keys, varText);
    ASSERT_NE(text.find("QV_RESERVE_TEMP_VARIABLE_1 : REAL;"), std::string::npos) << text;
    ASSERT_NE(text.find("level := Clamp(QV_RESERVE_TEMP_VARIABLE_1,lo,);"), std::string::npos) << text;
    // Every variable and instance named in the diagram needs a declaration here; the temporary is
    // declared by the generated text itself.
    const std::string declarations =
        "VAR raw : REAL; lo : REAL; hi : REAL; level : REAL; button : BOOL; pressed : BOOL; db1 : Debounce; "
        "END_VAR\n";
    CSymbolNode* program = compiler.CompileProgram(WrapProgramText("Main", declarations + text), false);
    ASSERT_NE(program, nullptr) << GbkToUtf8Lossy(sink.Tab(kTabError)) << "\n" << text;
    EXPECT_EQ(sink.Tab(kTabError), "");

    // Positions are gathered in code order, so the comparison checks their sequence as well as
    // their values.
    std::vector<int> positions;
    for (const plc::test::StreamItem& item : plc::test::Disassemble(program->m_code))
        if (item.kind == plc::test::WordKind::Position) {
            EXPECT_EQ(item.position.marker, 1);
            EXPECT_EQ(item.position.pouId, 9);
            EXPECT_EQ(item.position.nodeType, 6);
            positions.push_back(item.position.position);
        }
    // The marked lines: db1.input, db1(), level, pressed (by y: level first).
    const std::vector<int> expected{db->GetInputPin(1)->debugId, db->GetDebugId(), level->GetDebugId(),
                                    pressed->GetDebugId()};
    // With the ids above, the expected sequence is 16, 19, 14, 20. The unconnected limit input and
    // the two Clamp calls add no position of their own.
    EXPECT_EQ(positions, expected) << text;
}

}  // namespace
