// Declarations: global variables, access paths, data types, the variable
// sections and cells of PROGRAM, FUNCTION_BLOCK and FUNCTION, initial values
// and the names of POUs.

#include <cmath>

#include "StCompilerFixture.h"

namespace plc::test {
namespace {

using DeclarationTest = StCompilerFixture;

// Collects the nodes in chain order so that tests can index them. The vector holds plain pointers
// and owns none of the nodes.
std::vector<CSymbolNode*> Chain(CSymbolNode* first) {
    std::vector<CSymbolNode*> nodes;
    for (CSymbolNode* n : NodeChain(first)) nodes.push_back(n);
    return nodes;
}

// Keeps the order of the nodes, so comparing the result checks the declaration order as well as
// the names.
std::vector<std::string> Names(const std::vector<CSymbolNode*>& nodes) {
    std::vector<std::string> names;
    for (CSymbolNode* n : nodes) names.push_back(n->m_strName);
    return names;
}

// ---------------------------------------------------------------------------
// Global variables

TEST_F(DeclarationTest, GlobalsTakeCellsFromFiveWithTheirValues) {
    ASSERT_TRUE(CompileLibraryText(
        "TYPE a3 : ARRAY[0..2] OF INT; END_TYPE\n"
        "VAR_GLOBAL a : INT := 5; b : BOOL := TRUE; g : a3; END_VAR\n"
        "VAR_EXTERNAL e : REAL := 2; t : TIME := T#1s; END_VAR\n"))
        << Errors();
    // Cells are handed out in declaration order across both sections: a takes 5, b takes 6, the
    // three elements of g take 7 to 9, so e gets 10 and t gets 11.
    struct Expect {
        const char* name;
        int32_t kind;
        int32_t cell;
    } expected[] = {{"a", nkGlobal, 5}, {"b", nkGlobal, 6}, {"g", nkGlobal, 7}, {"e", nkExternal, 10}, {"t", nkExternal, 11}};
    for (const Expect& e : expected) {
        CSymbolNode* node = Global(e.name);
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->m_nKind, e.kind) << e.name;
        EXPECT_EQ(node->m_nValue, e.cell) << e.name;
        EXPECT_TRUE(node->m_bGlobal) << e.name;
    }
    EXPECT_EQ(Global("a")->m_initialValue.Low(), 5);
    // A BOOL is read through its first byte, an INT through the low word.
    EXPECT_EQ(Global("b")->m_initialValue.FirstByte(), 1);
    // The variable points to the very record of the named type, not to an equal copy.
    EXPECT_EQ(Global("g")->m_pType, TypeNode("a3")->m_pType);
    // Values in the declared type's storage form: doubles for REAL and TIME.
    EXPECT_DOUBLE_EQ(Global("e")->m_initialValue.AsDouble(), 2.0);
    EXPECT_DOUBLE_EQ(Global("t")->m_initialValue.AsDouble(), 1000.0);
}

TEST_F(DeclarationTest, GlobalValueConvertsToTheDeclaredType) {
    // The literal's own type does not matter, only the declared one: 2.7 is cut to 2 for an INT,
    // T#1s becomes 1000 milliseconds, and 16#10 becomes 16.0 for a REAL.
    struct Case {
        const char* declaration;
        bool isDouble;
        double value;
    } cases[] = {
        {"x : INT := 2.7;", false, 2},         {"x : INT := T#1s;", false, 1000}, {"x : DINT := 16#FFFF;", false, 65535},
        {"x : REAL := 16#10;", true, 16.0},    {"x : TIME := 250;", true, 250.0}, {"x : BOOL := FALSE;", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        // Every case declares x again; without the restart the second case would already fail as a
        // duplicate name.
        Restart();
        ASSERT_TRUE(CompileLibraryText(std::string("VAR_GLOBAL ") + c.declaration + " END_VAR")) << Errors();
        const RecordValue& v = Global("x")->m_initialValue;
        // The declared type decides the storage form, so REAL and TIME are read as doubles and the
        // others from the low word.
        if (c.isDouble) EXPECT_DOUBLE_EQ(v.AsDouble(), c.value);
        else EXPECT_EQ(v.Low(), static_cast<int32_t>(c.value));
    }
}

TEST_F(DeclarationTest, GlobalErrors) {
    struct Case {
        const char* text;
        int32_t code;  // the first error
    } cases[] = {
        {"VAR_GLOBAL a : INT := -5; END_VAR", 21},       // no sign: the ";" then stands where END_VAR belongs
        {"VAR_GLOBAL a INT; END_VAR", 45},                // ":" missing
        {"VAR_GLOBAL a : INT; b : BOOL := c; END_VAR", 42},  // a name no scope knows
        {"VAR_GLOBAL a : INT := TRUE; END_VAR", 60},      // a name for a type other than BOOL
        {"VAR_GLOBAL a : INT; b : BOOL := a; END_VAR", 74},  // a variable is no constant
        {"VAR_GLOBAL a : nosuch; END_VAR", 3},            // the section ends; the loop meets the rest
        {"VAR_GLOBAL a : INT; b : INT;", 21},             // END_VAR missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        EXPECT_FALSE(CompileLibraryText(c.text));
        // front() needs at least one code. Just the first is compared, because what follows
        // depends on where the parser picks up again.
        ASSERT_FALSE(ErrorCodes().empty());
        EXPECT_EQ(ErrorCodes().front(), c.code) << Errors();
    }
}

TEST_F(DeclarationTest, GlobalNamesAreCutTo127Characters) {
    std::string name(200, 'g');
    ASSERT_TRUE(CompileLibraryText("VAR_GLOBAL " + name + " : INT; END_VAR")) << Errors();
    // The lookup uses the first 127 of the 200 characters, the length under which the name was
    // entered.
    EXPECT_NE(Global(name.substr(0, 127)), nullptr);
}

TEST_F(DeclarationTest, DuplicateGlobalWritesItsNameAndError59) {
    EXPECT_FALSE(CompileLibraryText("VAR_GLOBAL x : INT; x : INT; END_VAR"));
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{59});
    // The error tab carries a line naming the variable besides the message, so the user learns
    // which name was declared twice.
    EXPECT_NE(sink.Tab(kTabError).find("\n x 名称"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Access paths

TEST_F(DeclarationTest, AccessPathEntersTheProgramsTable) {
    ASSERT_TRUE(CompileLibraryText("VAR_ACCESS v AT ZELVANE2K.tag1 : INT READ_ONLY; w AT ZELVANE2K.tag2 : BOOL; END_VAR"))
        << Errors();
    // Access paths are found among the programs' names, not among the globals. The direction after
    // the type may be left out, as w shows.
    ASSERT_NE(ProgramNode("v"), nullptr);
    EXPECT_EQ(ProgramNode("v")->m_nKind, nkAccessPath);
    EXPECT_EQ(ProgramNode("v")->m_pType, Std(stINT));
    EXPECT_EQ(ProgramNode("w")->m_pType, Std(stBOOL));
    EXPECT_EQ(ProgramNode("tag1"), nullptr);  // the path name is not kept
}

TEST_F(DeclarationTest, AccessPathMissingParts) {
    // Each entry lacks one part, in this order: AT, the name before the dot, the dot, the name
    // after it, and the colon.
    struct Case {
        const char* entry;
        int32_t code;
    } cases[] = {
        {"v ZELVANE2K.t : INT;", 55}, {"v AT .t : INT;", 65},  {"v AT ZELVANE2K t : INT;", 56},
        {"v AT ZELVANE2K. : INT;", 40}, {"v AT ZELVANE2K.t INT;", 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Restart();
        EXPECT_FALSE(CompileLibraryText(std::string("VAR_ACCESS ") + c.entry + " END_VAR"));
        // The whole list is compared: one missing part gives one error, with no follow-up from the
        // rest of the section.
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{c.code});
        // Access paths have no context line: the message stands alone.
        EXPECT_EQ(sink.lines.front().text, ErrorMessage(c.code));
    }
}

// ---------------------------------------------------------------------------
// Data types

TEST_F(DeclarationTest, ArrayType) {
    // The declaration has no semicolon before END_TYPE, which is accepted for the last type.
    ASSERT_TRUE(CompileLibraryText("TYPE arr : ARRAY[1..10] OF INT END_TYPE")) << Errors();
    CSymbolNode* node = TypeNode("arr");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_nKind, nkTypeName);
    CTypeRecord* t = node->m_pType;
    EXPECT_EQ(t->m_nForm, tfArray);
    EXPECT_EQ(t->m_pOwner, node);
    EXPECT_EQ(t->m_nLow, 1);
    EXPECT_EQ(t->m_nHigh, 10);
    // Both bounds count: 10 - 1 + 1 = 10 elements. At 4 bytes for each INT the size is 40, and
    // each INT takes one cell.
    EXPECT_EQ(t->m_nCount, 10);
    EXPECT_EQ(t->m_nSize, 40);
    EXPECT_EQ(t->m_nCells, 10);
    EXPECT_EQ(t->m_pElementType, Std(stINT));
    // The index has a type record of its own, a subrange based on INT, apart from the element
    // type.
    ASSERT_NE(t->m_pIndexType, nullptr);
    EXPECT_EQ(t->m_pIndexType->m_nForm, tfSubrange);
    EXPECT_EQ(t->m_pIndexType->m_pBaseType, Std(stINT));
}

TEST_F(DeclarationTest, StructureType) {
    ASSERT_TRUE(CompileLibraryText(
        "TYPE s : STRUCT a, b : INT; c : SINT; r : REAL := 1; d : TIME := T#2s; f : BOOL := TRUE; END_STRUCT; END_TYPE"))
        << Errors();
    CSymbolNode* node = TypeNode("s");
    CTypeRecord* t = node->m_pType;
    EXPECT_EQ(t->m_nForm, tfStructure);
    EXPECT_EQ(t->m_pOwner, node);
    // Sizes are added without padding: 4 bytes each for INT, REAL and TIME, 1 each for SINT and
    // BOOL, 18 in all. Cells are counted separately, one for each of these members.
    EXPECT_EQ(t->m_nSize, 4 + 4 + 1 + 4 + 4 + 1);
    EXPECT_EQ(t->m_nCells, 6);
    std::vector<CSymbolNode*> members = Chain(node->m_pFirstMember);
    EXPECT_EQ(Names(members), (std::vector<std::string>{"a", "b", "c", "r", "d", "f"}));
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i]->m_nKind, nkMember);
        // A member's value is its cell offset within the structure. It equals the index here
        // because every member before it takes one cell.
        EXPECT_EQ(members[i]->m_nValue, static_cast<int32_t>(i));
        // The chain gives the order and the table gives access by name; both must lead to the same
        // node.
        EXPECT_EQ(node->m_pMemberTable->Lookup(members[i]->m_strName), members[i]);
    }
    EXPECT_EQ(node->m_pMemberTable->m_nLevel, 4);
    // A REAL member given "1" reads back as 1.0, a TIME member as its milliseconds.
    EXPECT_DOUBLE_EQ(members[3]->m_initialValue.AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(members[4]->m_initialValue.AsDouble(), 2000.0);
    EXPECT_EQ(members[5]->m_initialValue.FirstByte(), 1);
    // A member without an initial value reads as 0.
    EXPECT_EQ(members[0]->m_initialValue.Low(), 0);
}

// Each dimension is a record of its own; cells count every element with all
// of its cells, so no variable overlaps the next.
TEST_F(DeclarationTest, ArraysOfElementsWithSeveralCells) {
    ASSERT_TRUE(CompileLibraryText(
        "TYPE m : ARRAY[1..2, 1..3] OF INT; pt : STRUCT x, y : INT; END_STRUCT; pts : ARRAY[0..4] OF pt;\n"
        "rows : ARRAY[1..2] OF m; END_TYPE\n"
        "VAR_GLOBAL a : m; b : pts; c : rows; d : INT; END_VAR"))
        << Errors();
    CTypeRecord* outer = TypeNode("m")->m_pType;
    CTypeRecord* inner = outer->m_pElementType;
    ASSERT_NE(inner, nullptr);
    // ARRAY[1..2, 1..3] becomes an outer record of 2 elements whose element type is an inner array
    // of 3. The inner one has 3 cells and 12 bytes, the outer 2 * 3 = 6 cells and 24 bytes.
    EXPECT_EQ(outer->m_nCount, 2);
    EXPECT_EQ(inner->m_nForm, tfArray);
    EXPECT_EQ(inner->m_nLow, 1);
    EXPECT_EQ(inner->m_nHigh, 3);
    EXPECT_EQ(inner->m_pElementType, Std(stINT));
    // The inner dimension has no name of its own, so its record has no owner node.
    EXPECT_EQ(inner->m_pOwner, nullptr);
    EXPECT_EQ(inner->m_nSize, 12);
    EXPECT_EQ(outer->m_nSize, 24);
    EXPECT_EQ(inner->m_nCells, 3);
    EXPECT_EQ(outer->m_nCells, 6);
    // Five structures of two cells each make 10, and two arrays of six cells each make 12.
    EXPECT_EQ(TypeNode("pts")->m_pType->m_nCells, 10);
    EXPECT_EQ(TypeNode("rows")->m_pType->m_nCells, 12);
    // Each start is the previous start plus the cells of the previous variable: 5 + 6 = 11, 11 +
    // 10 = 21, 21 + 12 = 33.
    EXPECT_EQ(Global("a")->m_nValue, 5);
    EXPECT_EQ(Global("b")->m_nValue, 11);
    EXPECT_EQ(Global("c")->m_nValue, 21);
    EXPECT_EQ(Global("d")->m_nValue, 33);
}

TEST_F(DeclarationTest, TypeDeclarationErrors) {
    // The lists are complete and in order, so an additional follow-up error fails the case. An
    // unknown name as the first bound gives two codes, as the second bound just one.
    struct Case {
        const char* text;
        std::vector<int32_t> codes;
    } cases[] = {
        {"TYPE a : ARRAY 1..2] OF INT; END_TYPE", {49}},
        {"TYPE a : ARRAY[1..2 OF INT; END_TYPE", {50}},
        {"TYPE a : ARRAY[1..2] INT; END_TYPE", {54}},
        {"TYPE a : ARRAY[x] OF INT; END_TYPE", {11, 63}},
        {"TYPE a : ARRAY[5..1] OF INT; END_TYPE", {10}},
        {"TYPE a : ARRAY[1..x] OF INT; END_TYPE", {42}},
        {"TYPE a : ARRAY[1..2.5] OF INT; END_TYPE", {72}},
        {"TYPE a : ARRAY[1 2] OF INT; END_TYPE", {57}},
        {"TYPE a : ARRAY[1..2] OF nosuch; END_TYPE", {60}},
        {"TYPE a ARRAY[1..2] OF INT; END_TYPE", {43}},
        {"TYPE s : STRUCT x : INT; END_TYPE", {20}},
        {"TYPE a : ARRAY[1..2] OF INT;", {23}},
        {"TYPE a : ARRAY[1..2] OF INT b : ARRAY[1..2] OF INT; END_TYPE", {44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        EXPECT_FALSE(CompileLibraryText(c.text));
        EXPECT_EQ(ErrorCodes(), c.codes) << Errors();
    }
}

// An alias or a subrange on the right side is not declared by this compiler:
// it is reported, and the declarations after it are still read.
TEST_F(DeclarationTest, AliasAndSubrangeTypesAreRefused) {
    // A named type, a plain range and a range that begins with a sign take different first tokens,
    // and all must end in the same single error.
    for (const char* right : {"INT", "1..10", "-5..5"}) {
        SCOPED_TRACE(right);
        Restart();
        EXPECT_FALSE(CompileLibraryText(std::string("TYPE a : ") + right + "; b : ARRAY[1..2] OF INT; END_TYPE\n"
                                                                           "VAR_GLOBAL g : b; END_VAR"));
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{71}) << Errors();
        // The array b stands after the refused type. That g finds it shows that reading resumed at
        // the next declaration and not at END_TYPE.
        ASSERT_NE(Global("g"), nullptr);
        EXPECT_EQ(Global("g")->m_pType, TypeNode("b")->m_pType);
    }
}

TEST_F(DeclarationTest, RedefinedTypeNameKeepsItsFirstMeaning) {
    EXPECT_FALSE(CompileLibraryText("TYPE INT : ARRAY[1..2] OF BOOL; END_TYPE VAR_GLOBAL g : INT; END_VAR"));
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{59});
    // The refused array must not replace the standard record, or every later INT would become an
    // array of BOOL. The variable g confirms this for a declaration that follows.
    EXPECT_EQ(TypeNode("INT")->m_pType, Std(stINT));
    EXPECT_EQ(Global("g")->m_pType, Std(stINT));
}

// ---------------------------------------------------------------------------
// Variable sections of POUs

TEST_F(DeclarationTest, ProgramSectionsCellsAndChains) {
    CSymbolNode* p = CompileText(
        "PROGRAM p\n"
        "VAR_INPUT i : INT; END_VAR VAR x, y : REAL := 1; END_VAR VAR_TEMP t : INT; u : BOOL; END_VAR\n"
        "VAR_OUTPUT q : BOOL; END_VAR\n"
        "x := y;\n"
        "END_PROGRAM\n");
    ASSERT_NE(p, nullptr) << Errors();
    EXPECT_EQ(p->m_nKind, nkProgram);
    EXPECT_EQ(p->m_nLevel, 7);
    // The node and the table of its variables carry the same level.
    EXPECT_EQ(p->m_pPouTable->m_nLevel, 7);
    EXPECT_EQ(p->m_pType->m_nForm, tfPou);
    EXPECT_EQ(p->m_pType->m_pOwner, p);
    // Inputs, locals and outputs share one numbering: i is 0, x and y are 1 and 2, and q is 3
    // although it is declared after the temporaries. Those are numbered apart from them, starting
    // at 5.
    struct Expect {
        const char* name;
        int32_t kind;
        int32_t cell;
    } expected[] = {{"i", nkInput, 0}, {"x", nkLocal, 1}, {"y", nkLocal, 2}, {"t", nkTemp, 5}, {"u", nkTemp, 6},
                    {"q", nkOutput, 3}};
    for (const Expect& e : expected) {
        CSymbolNode* v = Var("p", e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->m_nKind, e.kind) << e.name;
        EXPECT_EQ(v->m_nValue, e.cell) << e.name;
    }
    EXPECT_DOUBLE_EQ(Var("p", "x")->m_initialValue.AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(Var("p", "y")->m_initialValue.AsDouble(), 1.0);
    // The parameter chain holds inputs, locals and outputs in declaration order. Temporaries go
    // into the other chain and count neither as parameters nor as parameter cells.
    EXPECT_EQ(Names(Chain(p->m_pFirstParam)), (std::vector<std::string>{"i", "x", "y", "q"}));
    EXPECT_EQ(Names(Chain(p->m_pFirstLocal)), (std::vector<std::string>{"t", "u"}));
    EXPECT_EQ(p->m_nParamCount, 4);
    EXPECT_EQ(p->m_nParamCells, 4);
    EXPECT_EQ(p->m_pType->m_nCells, 4);
    EXPECT_FALSE(p->m_bInstructionList);
    EXPECT_EQ(Table(8), nullptr);  // the POU's table is popped when it ends
}

TEST_F(DeclarationTest, InstancesOccupyTheBlocksCells) {
    CSymbolNode* p = CompileText(
        "TYPE a3 : ARRAY[0..2] OF INT; END_TYPE\n"
        "FUNCTION_BLOCK fb VAR_INPUT a : INT; END_VAR VAR arr : a3; END_VAR VAR_OUTPUT o : BOOL; END_VAR\n"
        "o := a > 1; END_FUNCTION_BLOCK\n"
        "PROGRAM p VAR t : fb; n : INT; END_VAR n := 1; END_PROGRAM\n");
    ASSERT_NE(p, nullptr) << Errors();
    CSymbolNode* fb = TypeNode("fb");
    EXPECT_EQ(fb->m_nKind, nkFunctionBlock);
    EXPECT_EQ(fb->m_pType->m_nForm, tfPou);
    // One cell for a, three for arr and one for o make 5. An instance needs that many cells in the
    // program that declares it.
    EXPECT_EQ(fb->m_nParamCells, 5);
    EXPECT_EQ(fb->m_pType->m_nCells, 5);
    // An instance has no type record of its own but shares the block's.
    EXPECT_EQ(Var("p", "t")->m_pType, fb->m_pType);
    // The instance t covers the cells 0 to 4, so n starts at 5.
    EXPECT_EQ(Var("p", "n")->m_nValue, 5);
}

// The inputs of a function follow its call frame whatever the order of the
// sections; the result variable is named like the function, at cell 0.
TEST_F(DeclarationTest, FunctionInputsTakeTheFirstCells) {
    ASSERT_TRUE(CompileLibraryText(
        "FUNCTION f : REAL\n"
        "VAR l1 : INT; l2 : BOOL; END_VAR\n"
        "VAR_INPUT a : INT; b : REAL := 2.5; END_VAR\n"
        "f := a + b; END_FUNCTION\n"))
        << Errors();
    CSymbolNode* f = TypeNode("f");
    EXPECT_EQ(f->m_nKind, nkFunction);
    EXPECT_EQ(f->m_pType->m_nForm, tfFunction);
    EXPECT_EQ(f->m_pResultType, Std(stREAL));
    // The locals are declared first here, yet the parameter chain holds just the inputs. In a
    // PROGRAM the locals stand in that chain too.
    EXPECT_EQ(Names(Chain(f->m_pFirstParam)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Names(Chain(f->m_pFirstLocal)), (std::vector<std::string>{"l1", "l2"}));
    EXPECT_EQ(f->m_nParamCount, 2);
    // The cells are counted from 0, so the five in front of the inputs are included: 5 + 2 = 7,
    // while the parameter count is 2.
    EXPECT_EQ(f->m_nParamCells, 7);
    EXPECT_EQ(Var("f", "a")->m_nValue, 5);
    EXPECT_EQ(Var("f", "b")->m_nValue, 6);
    // The locals come after the last input, so l1 gets 7 although it was read before a and b.
    EXPECT_EQ(Var("f", "l1")->m_nValue, 7);
    EXPECT_EQ(Var("f", "l2")->m_nValue, 8);
    EXPECT_EQ(Var("f", "a")->m_nKind, nkFunctionInput);
    EXPECT_EQ(Var("f", "l1")->m_nKind, nkFunctionLocal);
    // The result lives in the function's own table, which is how an assignment to f inside the
    // body finds a variable and not the function.
    CSymbolNode* result = Var("f", "f");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nKind, nkFunctionResult);
    EXPECT_EQ(result->m_nValue, 0);
    EXPECT_EQ(result->m_pType, Std(stREAL));
}

TEST_F(DeclarationTest, SectionErrors) {
    // Valid declarations put in front of every case. They supply the block, array and structure
    // names and add no error codes of their own.
    const std::string fb = "FUNCTION_BLOCK fb VAR_INPUT i : INT; END_VAR i := 1; END_FUNCTION_BLOCK\n"
                           "TYPE a3 : ARRAY[0..2] OF INT; s : STRUCT x : INT; END_STRUCT; END_TYPE\n";
    // One mistake can lead to several codes. A function without a result type, for example,
    // reports 43, then 27, then 66, and the comparison includes that order.
    struct Case {
        const char* text;
        std::vector<int32_t> codes;
    } cases[] = {
        {"PROGRAM p VAR_INPUT t : fb; END_VAR END_PROGRAM", {73}},
        {"PROGRAM p VAR_OUTPUT t : fb; END_VAR END_PROGRAM", {73}},
        {"FUNCTION f : INT VAR_INPUT a : a3; END_VAR f := 1; END_FUNCTION", {71}},
        {"FUNCTION f : INT VAR_INPUT a : s; END_VAR f := 1; END_FUNCTION", {71}},
        {"FUNCTION f : nosuch VAR_INPUT a : INT; END_VAR END_FUNCTION", {60, 27}},
        {"FUNCTION f VAR_INPUT a : INT; END_VAR f := 1; END_FUNCTION", {43, 27, 66}},
        {"PROGRAM p VAR x : INT; x : BOOL; END_VAR END_PROGRAM", {59}},
        {"PROGRAM p VAR x y : INT; END_VAR END_PROGRAM", {45}},
        {"PROGRAM p VAR x INT; END_VAR END_PROGRAM", {45, 43, 71}},
        {"PROGRAM p VAR x : INT y : INT; END_VAR END_PROGRAM", {64}},
        {"PROGRAM p VAR x : INT := 1 y : INT; END_VAR END_PROGRAM", {44}},
        {"PROGRAM p VAR x : INT; x := 1; END_PROGRAM", {59, 43, 71, 21}},
        {"PROGRAM p VAR x : ARRAY[1..2] OF INT; y : INT; END_VAR y := 1; END_PROGRAM", {71}},
        {"PROGRAM p VAR x : STRUCT a : INT; END_STRUCT; y : INT; END_VAR y := 1; END_PROGRAM", {71}},
        {"PROGRAM p VAR x : nosuch; END_VAR END_PROGRAM", {60}},
        {"PROGRAM VAR x : INT; END_VAR END_PROGRAM", {40, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        // An error in any POU makes the result null, even where the declarations after it could be
        // read.
        EXPECT_EQ(CompileText(fb + c.text), nullptr);
        EXPECT_EQ(ErrorCodes(), c.codes) << Errors();
    }
}

TEST_F(DeclarationTest, AVariableMayShareItsNameWithAType) {
    CSymbolNode* p = CompileText("PROGRAM p VAR INT : BOOL; END_VAR INT := TRUE; END_PROGRAM");
    ASSERT_NE(p, nullptr) << Errors();
    // The first INT is read as the name being declared, and in the body it means the variable.
    // Only the type position after the colon looks among the types.
    EXPECT_EQ(Var("p", "INT")->m_pType, Std(stBOOL));
}

// Sections this compiler does not support end the compile with error 3; it
// never waits for them, and nothing after them is read.
TEST_F(DeclarationTest, UnsupportedSectionsEndTheCompile) {
    for (const char* text : {"PROGRAM p VAR_IN_OUT x : INT; END_VAR x := 1; END_PROGRAM",
                             "PROGRAM p CONSTANT x : INT; END_VAR END_PROGRAM",
                             "FUNCTION_BLOCK b VAR x : INT; END_VAR TYPE t : ARRAY[1..2] OF INT; END_TYPE END_FUNCTION_BLOCK",
                             "FUNCTION f : INT VAR_OUTPUT x : INT; END_VAR f := 1; END_FUNCTION",
                             "FUNCTION f : INT VAR_TEMP x : INT; END_VAR f := 1; END_FUNCTION",
                             "PROGRAM p VAR x : INT; END_VAR FUNCTION g : INT END_FUNCTION END_PROGRAM"}) {
        SCOPED_TRACE(text);
        Restart();
        // The program after the faulty text is valid, so its absence from the table shows that the
        // compile stopped and did not recover.
        EXPECT_EQ(CompileText(std::string(text) + "\nPROGRAM later VAR y : INT; END_VAR y := 1; END_PROGRAM"), nullptr);
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{3}) << Errors();
        EXPECT_EQ(ProgramNode("later"), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Initial values of POU variables

TEST_F(DeclarationTest, InitialValuesAndTheirRanges) {
    // Values are checked against the range of the declared type. T#1m is 60000 milliseconds and
    // exceeds 32767, giving 47, while T#1s fits as 1000. Fractions are cut towards zero, so 2.7
    // gives 2 and -2.7 gives -2. 16#FFFFFFFF fills all 32 bits of a DWORD and therefore reads as
    // -1 when taken as signed.
    struct Case {
        const char* declaration;
        int32_t error;  // 0: none
        bool isDouble;
        double value;
    } cases[] = {
        {"x : INT := 32767;", 0, false, 32767},     {"x : INT := -32768;", 0, false, -32768},
        {"x : INT := 40000;", 47, false, 0},        {"x : INT := -32769;", 47, false, 0},
        {"x : SINT := -128;", 0, false, -128},      {"x : SINT := 128;", 47, false, 0},
        {"x : BYTE := 255;", 0, false, 255},        {"x : BYTE := 256;", 47, false, 0},
        {"x : BYTE := -1;", 0, false, -1},          {"x : WORD := 65535;", 0, false, 65535},
        {"x : WORD := -1;", 47, false, 0},          {"x : DWORD := 16#FFFFFFFF;", 0, false, -1},
        {"x : DINT := -16#FFFF;", 0, false, -65535}, {"x : DINT := 1.0E10;", 47, false, 0},
        {"x : INT := 2.7;", 0, false, 2},           {"x : INT := -2.7;", 0, false, -2},
        {"x : INT := 1.0E30;", 47, false, 0},       {"x : INT := T#1s;", 0, false, 1000},
        {"x : INT := T#1m;", 47, false, 0},         {"x : REAL := 2;", 0, true, 2.0},
        {"x : REAL := -1.5;", 0, true, -1.5},       {"x : REAL := 1.5E37;", 0, true, 1.5e37},
        {"x : TIME := T#1h30m;", 0, true, 5400000}, {"x : TIME := 5;", 0, true, 5.0},
        {"x : TIME := -T#1s;", 0, true, 1000},      {"x : BOOL := TRUE;", 0, false, 1},
        {"x : BOOL := FALSE;", 0, false, 0},        {"x : BOOL := 1;", 0, false, 1},
        {"x : INT := TRUE;", 74, false, 0},         {"x : BOOL := nosuch;", 42, false, 0},
        {"x : BOOL := 'text';", 0, false, 0},       {"x : INT := ;", 42, false, 0},
        {"x : 1..10 := 20;", 0, false, 20},         {"x, y : INT := 7;", 0, false, 7},
        {"x : INT;", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        Restart();
        CSymbolNode* p = CompileText(std::string("PROGRAM p VAR ") + c.declaration + " END_VAR END_PROGRAM");
        // A failed compile returns no node to look at, so such a case ends after its first error
        // code is compared.
        if (c.error) {
            EXPECT_EQ(p, nullptr);
            ASSERT_FALSE(ErrorCodes().empty());
            EXPECT_EQ(ErrorCodes().front(), c.error) << Errors();
            continue;
        }
        ASSERT_NE(p, nullptr) << Errors();
        const RecordValue& v = Var("p", "x")->m_initialValue;
        if (c.isDouble) {
            EXPECT_DOUBLE_EQ(v.AsDouble(), c.value);
        } else {
            EXPECT_EQ(v.Low(), static_cast<int32_t>(c.value));
            // Integers use the low word alone. A negative value is not extended into the high
            // word: -32768 leaves it at 0.
            EXPECT_EQ(v.High(), 0);
        }
        // Var gives null for a name that was not declared, so this runs just for the case that
        // declares x and y together.
        if (CSymbolNode* y = Var("p", "y")) {
            EXPECT_EQ(y->m_initialValue, v);  // every name of the declaration
        }
    }
}

// ---------------------------------------------------------------------------
// POU names

TEST_F(DeclarationTest, SecondProgramOfTheSameNameRecompilesIntoTheFirstNode) {
    // The duplicate name is an error, so the result is null, but the second body is still compiled
    // and what it leaves in the node is checked below.
    EXPECT_EQ(CompileText("PROGRAM p VAR a : INT; END_VAR a := 1; END_PROGRAM\n"
                          "PROGRAM p VAR b, c : INT; END_VAR b := 2; END_PROGRAM\n"),
              nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{59});
    CSymbolNode* p = ProgramNode("p");
    // The variables of the first body are gone from the table; the count of 2 stands for b and c
    // alone.
    EXPECT_EQ(p->m_pPouTable->Lookup("a"), nullptr);
    ASSERT_NE(p->m_pPouTable->Lookup("b"), nullptr);
    EXPECT_EQ(p->m_nParamCount, 2);
    // The word at byte 12 of the stored code is the id of b, so the code too comes from the second
    // body and not from the first.
    EXPECT_EQ(StreamWordAt(p->m_code, 12), p->m_pPouTable->Lookup("b")->m_nId);
}

// A PROGRAM and a FUNCTION or FUNCTION_BLOCK of one name would write the
// same object files.
TEST_F(DeclarationTest, ProgramMayNotShareItsNameWithAFunctionOrBlock) {
    // The clash is refused in either order: with the function or the block first, and with the
    // program first.
    for (const char* text :
         {"FUNCTION x : INT VAR_INPUT a : INT; END_VAR x := a; END_FUNCTION PROGRAM x VAR b : INT; END_VAR END_PROGRAM",
          "FUNCTION_BLOCK x VAR a : INT; END_VAR END_FUNCTION_BLOCK PROGRAM x VAR b : INT; END_VAR END_PROGRAM",
          "PROGRAM x VAR b : INT; END_VAR END_PROGRAM FUNCTION_BLOCK x VAR a : INT; END_VAR END_FUNCTION_BLOCK"}) {
        SCOPED_TRACE(text);
        Restart();
        EXPECT_FALSE(CompileLibraryText(text));
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{59}) << Errors();
        EXPECT_NE(sink.Tab(kTabError).find("\n x 名称"), std::string::npos);
    }
}

// A block compiled a second time keeps the instances declared before it
// usable (their type record stays alive).
TEST_F(DeclarationTest, RedefinedBlockKeepsEarlierInstancesAlive) {
    // The instance t is declared against the first version with input i, and u against the second
    // with input j. Both calls must compile, so the repeated name remains the single error.
    EXPECT_EQ(CompileText("FUNCTION_BLOCK fb VAR_INPUT i : INT; END_VAR END_FUNCTION_BLOCK\n"
                          "PROGRAM p VAR t : fb; END_VAR t(i := 1); END_PROGRAM\n"
                          "FUNCTION_BLOCK fb VAR_INPUT j : INT; END_VAR END_FUNCTION_BLOCK\n"
                          "PROGRAM q VAR u : fb; END_VAR u(j := 1); END_PROGRAM\n"),
              nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{59});
    // The older record still leads to the node now found under the name fb, so code that goes from
    // an instance's type to its block keeps working.
    EXPECT_EQ(Var("p", "t")->m_pType->m_pOwner, TypeNode("fb"));
}

// What follows a configuration is declared at the top level again.
TEST_F(DeclarationTest, ConfigurationDeclaresNothingForLaterSections) {
    CSymbolNode* q = CompileText(
        "CONFIGURATION c RESOURCE r VAR x : INT; END_VAR END_RESOURCE END_CONFIGURATION\n"
        "PROGRAM q VAR y : INT; END_VAR y := 1; END_PROGRAM\n");
    ASSERT_NE(q, nullptr) << Errors();
    // q is found among the programs' names directly, not inside the configuration that stands
    // before it.
    EXPECT_EQ(ProgramNode("q"), q);
    ASSERT_NE(ProgramNode("c"), nullptr);
    EXPECT_EQ(ProgramNode("c")->m_nKind, nkConfiguration);
    // The names are nested: r is looked up in the table of c, and x in the table of r. A resource
    // carries the same node kind as a configuration.
    CSymbolNode* r = ProgramNode("c")->m_pPouTable->Lookup("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_nKind, nkConfiguration);
    EXPECT_NE(r->m_pPouTable->Lookup("x"), nullptr);
}

TEST_F(DeclarationTest, ConfigurationErrors) {
    // In the first case the text ends inside the resource, and just the missing end of the
    // resource is reported, not that of the configuration as well. In the second, r without
    // RESOURCE stands where END_CONFIGURATION belongs. In the third, the missing name leads to two
    // further errors.
    struct Case {
        const char* text;
        std::vector<int32_t> codes;
    } cases[] = {
        {"CONFIGURATION c RESOURCE r VAR x : INT; END_VAR", {30}},
        {"CONFIGURATION c r END_CONFIGURATION", {31}},
        {"CONFIGURATION RESOURCE r END_CONFIGURATION", {40, 30, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        EXPECT_FALSE(CompileLibraryText(c.text));
        EXPECT_EQ(ErrorCodes(), c.codes) << Errors();
    }
}

}  // namespace
}  // namespace plc::test
