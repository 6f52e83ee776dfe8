// The system library: every built-in function is declared as the runtime
// expects it, compiles, can be called, and its result assigned.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PlccTestSupport.h"
#include "compiler/CompilerState.h"
#include "compiler/StCompiler.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"
#include "support/RecordingSink.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

// Types are kept as spelled names, so that one table serves both uses: the declaration test looks
// the names up as type records, and the call test pastes them into source text.
struct BuiltIn {
    std::string name;
    std::string result;               // the declared result: the target type of a conversion
    std::vector<std::string> params;  // the declared parameter types
};

// The 78 functions the runtime binds by name, with the declarations the
// argument rules need.
std::vector<BuiltIn> BuiltIns() {
    // The list adds up to 78: 2 here, 4 shifts, 8 sources with 7 targets each (56), 11
    // one-argument REAL functions, POW_FUN, MOD_FUN and 3 bit functions.
    std::vector<BuiltIn> all = {
        {"GET_TICK_COUNT_FUN", "TIME", {}},
        {"TIME_TO_REAL_FUN", "REAL", {"TIME"}},
    };
    for (const char* shift : {"SHR_FUN", "SHL_FUN", "ROR_FUN", "ROL_FUN"}) all.push_back({shift, "DWORD", {"DWORD", "INT"}});
    // Each source type with the seven others as targets, none with itself. TIME is no source here,
    // as its one conversion stands above.
    const std::pair<const char*, std::vector<const char*>> conversions[] = {
        {"BOOL", {"INT", "SINT", "DINT", "REAL", "BYTE", "WORD", "DWORD"}},
        {"INT", {"SINT", "DINT", "REAL", "BOOL", "BYTE", "WORD", "DWORD"}},
        {"SINT", {"INT", "DINT", "REAL", "BOOL", "BYTE", "WORD", "DWORD"}},
        {"DINT", {"INT", "SINT", "REAL", "BOOL", "BYTE", "WORD", "DWORD"}},
        {"BYTE", {"INT", "SINT", "DINT", "REAL", "BOOL", "WORD", "DWORD"}},
        {"WORD", {"INT", "DINT", "SINT", "REAL", "BOOL", "BYTE", "DWORD"}},
        {"DWORD", {"INT", "DINT", "SINT", "REAL", "BOOL", "BYTE", "WORD"}},
        {"REAL", {"INT", "DINT", "SINT", "BOOL", "BYTE", "WORD", "DWORD"}},
    };
    // BOOL with target INT becomes BOOL_TO_INT_FUN, result INT, one BOOL parameter.
    for (const auto& [source, targets] : conversions)
        for (const char* target : targets)
            all.push_back({std::string(source) + "_TO_" + target + "_FUN", target, {source}});
    for (const char* math : {"SQRT_FUN", "ABS_FUN", "ACOS_FUN", "ASIN_FUN", "ATAN_FUN", "COS_FUN", "EXP_FUN",
                             "LN_FUN", "LOG_FUN", "SIN_FUN", "TAN_FUN"})
        all.push_back({math, "REAL", {"REAL"}});
    all.push_back({"POW_FUN", "REAL", {"REAL", "REAL"}});
    // Takes DINTs but returns INT, so a remainder can go straight into an INT variable, as the
    // rules test below does.
    all.push_back({"MOD_FUN", "INT", {"DINT", "DINT"}});
    for (const char* bits : {"AND_BIT_FUN", "OR_BIT_FUN", "XOR_BIT_FUN"}) all.push_back({bits, "DWORD", {"DWORD", "DWORD"}});
    return all;
}

class SystemLibraryTest : public ::testing::Test {
protected:
    // The compiler state is one shared instance, so it is reset before a compiler is made. The
    // sink is set before Init and the library's compilation, whose error text the assertion
    // prints.
    void SetUp() override {
        CompilerState::Instance().Reset();
        SetOutputSink(&sink);
        compiler = std::make_unique<CStCompiler>();
        ASSERT_TRUE(compiler->Init());
        ASSERT_TRUE(compiler->CompileLibrary(Library().string(), true)) << sink.Tab(kTabError);
    }
    // Reverse order of SetUp: the compiler goes before the state it worked on is reset.
    void TearDown() override {
        compiler.reset();
        CompilerState::Instance().Reset();
    }

    static fs::path Library() { return fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib"; }

    // Null when the name is not in the table. Type records are compared by address, so expected
    // and declared types must come from the same table.
    CTypeRecord* Standard(const std::string& name) const {
        CSymbolNode* node = GetScopeTable(4)->Lookup(name);
        return node ? node->m_pType : nullptr;
    }

    // Compiles a program of the given declarations and body.
    bool CompileProgram(const std::string& vars, const std::string& body) {
        // END_VAR and END_PROGRAM are appended directly, so vars and body must each end with a
        // line break.
        std::string text = "PROGRAM Calls\nVAR\n" + vars + "END_VAR\n" + body + "END_PROGRAM\n" + char(127);
        return compiler->CompileProgram(text, false) != nullptr;
    }

    test::RecordingSink sink;
    std::unique_ptr<CStCompiler> compiler;
};

TEST_F(SystemLibraryTest, DeclaresEveryBuiltInWithItsResultAndParameterTypes) {
    std::vector<BuiltIn> all = BuiltIns();
    ASSERT_EQ(all.size(), 78u);
    size_t functions = 0;
    // The count and the lookups below work together: 78 functions in the table and 78 listed names
    // found mean that no unlisted function is declared.
    GetScopeTable(4)->ForEachPreOrder([&](CSymbolNode& n) { functions += n.m_nKind == nkFunction; });
    EXPECT_EQ(functions, 78u);  // nothing else

    for (const BuiltIn& b : all) {
        CSymbolNode* node = GetScopeTable(4)->Lookup(b.name);
        ASSERT_NE(node, nullptr) << b.name;
        EXPECT_EQ(node->m_nKind, nkFunction) << b.name;
        EXPECT_EQ(node->m_pResultType, Standard(b.result)) << b.name;
        std::vector<CTypeRecord*> params;
        for (CSymbolNode* p : NodeChain(node->m_pFirstParam)) {
            EXPECT_EQ(p->m_nKind, nkFunctionInput) << b.name;
            params.push_back(p->m_pType);
        }
        // Comparing whole vectors checks number and order too: SHR_FUN must give DWORD, then INT,
        // and GET_TICK_COUNT_FUN an empty list.
        std::vector<CTypeRecord*> expected;
        for (const std::string& t : b.params) expected.push_back(Standard(t));
        EXPECT_EQ(params, expected) << b.name;
        // A function that is declared but has no generated code fails here.
        EXPECT_GT(node->CodeLength(), 0) << b.name;
    }
}

// Builds one program that calls all 78 functions. Entry 2, for example, gives the declaration "r2
// : DWORD;" and the statement "r2 := SHR_FUN(aDWORD, aINT);".
TEST_F(SystemLibraryTest, EveryBuiltInCanBeCalledAndItsResultAssignedToItsTargetType) {
    std::string vars, body;
    // Used as a set: a parameter type shared by many functions must have its variable declared
    // once. The bool carries nothing.
    std::map<std::string, bool> argumentTypes;
    std::vector<BuiltIn> all = BuiltIns();
    for (size_t i = 0; i < all.size(); ++i) {
        vars += "    r" + std::to_string(i) + " : " + all[i].result + ";\n";
        std::string args;
        for (const std::string& t : all[i].params) {
            args += (args.empty() ? "" : ", ") + std::string("a") + t;
            argumentTypes[t] = true;
        }
        body += "r" + std::to_string(i) + " := " + all[i].name + "(" + args + ");\n";
    }
    // Runs after the loop, when the types in use are known. The late position does no harm, as
    // vars is placed ahead of body in the program.
    for (const auto& [type, used] : argumentTypes) vars += "    a" + type + " : " + type + ";\n";
    EXPECT_TRUE(CompileProgram(vars, body)) << sink.Tab(kTabError);
}

TEST_F(SystemLibraryTest, ArgumentAndResultRulesAsUsersWriteThem) {
    const struct {
        const char* what;
        const char* body;
        int32_t error;  // 0: compiles
    } cases[] = {
        {"a REAL converted for an INT", "i := REAL_TO_INT_FUN(r);\n", 0},
        {"an INT where a REAL is computed on", "r := SQRT_FUN(i) + POW_FUN(i, 2);\n", 0},
        {"a shifted WORD stored back", "w := SHL_FUN(w, 1);\n", 0},
        {"a remainder of INTs", "i := MOD_FUN(i + 1, 10);\n", 0},
        {"a tick count in a TIME", "t := GET_TICK_COUNT_FUN();\n", 0},
        {"a test as a BOOL", "b := INT_TO_BOOL_FUN(i);\n", 0},
        {"a conversion's result is its target type", "b := REAL_TO_INT_FUN(r);\n", 66},
        {"a BOOL parameter takes BOOL only", "i := BOOL_TO_INT_FUN(i);\n", 46},
        {"a TIME parameter takes TIME only", "r := TIME_TO_REAL_FUN(r);\n", 46},
        {"one argument too many", "r := SQRT_FUN(r, r);\n", 48},
    };
    for (const auto& c : cases) {
        // The framework has already run SetUp once for this test; repeating it gives each case a
        // fresh compiler and library, so that one case's program and error number do not reach the
        // next.
        SetUp();
        bool compiled = CompileProgram("    i : INT;\n    r : REAL;\n    w : WORD;\n    b : BOOL;\n    t : TIME;\n", c.body);
        EXPECT_EQ(compiled, c.error == 0) << c.what << ": " << sink.Tab(kTabError);
        // Read before TearDown, which resets the compiler state.
        EXPECT_EQ(ErrorWord(), c.error) << c.what;
        TearDown();
    }
}

// Ties the tests above to the library beside the built programs: they compile the copy in the
// source tree, and this one demands the same bytes in both.
TEST(SystemLibraryFileTest, TheProgramFolderHoldsTheLibrary) {
    EXPECT_EQ(test::ReadFile(test::SystemLibrary()),
              test::ReadFile(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib"));
}

}  // namespace
}  // namespace plc
