#pragma once
// Loaded projects for the executor's tests: a structured-text text is
// compiled, written as an object-file set into a temporary Bin folder and
// loaded back; its globals are created and its programs become instances
// that run cycles, and values are read back by name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "RecordingBoxSink.h"
#include "compiler/CompilerState.h"
#include "compiler/IdCounters.h"
#include "compiler/ObjectFileWriter.h"
#include "compiler/StCompiler.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/exec/Translation.h"
#include "runtime/tasks/Resource.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeTable.h"
#include "support/Disassembler.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

namespace plc::test::executor {

// Records the codes the executor reports.
class RecordingErrors : public IRuntimeErrorSink {
public:
    void ReportError(int32_t code) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
    }
    std::vector<int32_t> Codes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<int32_t> m_codes;
};

// One compiled and loaded project.
class LoadedProject {
public:
    // Compiles text (types, globals, functions, blocks and programs in one
    // text), writes and loads it. Ok() tells whether all of it worked;
    // Failure() says what did not.
    explicit LoadedProject(const std::string& text) {
        if (!Compile(text)) return;
        m_pLoader = std::make_unique<CObjectFileLoader>((m_folder.Path() / "Bin"), m_boxes);
        if (!m_pLoader->CreateTables() || !m_pLoader->LoadAll()) {
            m_strFailure = "load: " + m_pLoader->LastError();
            return;
        }
        m_pResource = std::make_unique<CResource>(m_pLoader.get());
        m_pResource->SetErrorSink(&errors);
        if (!m_pResource->CreateGlobals(*m_pLoader->GetSymbolTable(CObjectFileLoader::slotGlobals))) {
            m_strFailure = "globals";
            return;
        }
        m_bOk = true;
    }

    bool Ok() const { return m_bOk; }
    const std::string& Failure() const { return m_strFailure; }
    CObjectFileLoader& Loader() const { return *m_pLoader; }
    CResource& Resource() { return *m_pResource; }
    std::filesystem::path BinFolder() const { return (m_folder.Path() / "Bin"); }

    // A new instance of a program, with the project's globals; none when it
    // cannot be made.
    std::unique_ptr<CProgramInstance> Instance(const std::string& program, IClock* clock = nullptr) {
        CRuntimeNode* node = m_pLoader ? m_pLoader->FindProgramNode(program) : nullptr;
        if (!node) return nullptr;
        auto instance = std::make_unique<CProgramInstance>(program, node, m_pLoader.get(), clock);
        instance->SetErrorObserver(&errors);
        if (!instance->Init()) return nullptr;
        instance->SetGlobals(m_pResource->GetGlobalStack());
        return instance;
    }

    // A node of a POU's own table (or a global, a POU, a constant by its
    // text); none.
    CRuntimeNode* Node(const std::string& pou, const std::string& name) const {
        if (CRuntimeNode* owner = Pou(pou); owner && owner->m_pPouTable)
            if (CRuntimeNode* node = owner->m_pPouTable->Lookup(name)) return node;
        for (int slot : {CObjectFileLoader::slotGlobals, CObjectFileLoader::slotConstants,
                         CObjectFileLoader::slotTypes, CObjectFileLoader::slotPrograms})
            if (CRuntimeNode* node = m_pLoader->GetSymbolTable(slot)->Lookup(name)) return node;
        return nullptr;
    }
    CRuntimeNode* Pou(const std::string& name) const {
        if (!m_pLoader) return nullptr;
        if (CRuntimeNode* node = m_pLoader->FindProgramNode(name)) return node;
        return m_pLoader->GetSymbolTable(CObjectFileLoader::slotTypes)->Lookup(name);
    }
    int32_t Id(const std::string& pou, const std::string& name) const {
        CRuntimeNode* node = Node(pou, name);
        return node ? node->m_nId : -1;
    }

    RecordingErrors errors;

private:
    bool Compile(const std::string& text) {
        CompilerState::Instance().Reset();
        SetOutputSink(&m_compilerLines);
        CompilerState::Instance().UseIdCounters(&m_counters);
        bool ok = false;
        {
            CStCompiler compiler(&m_counters);
            ok = compiler.Init() && compiler.CompileProgram(text + "\x7f", false) != nullptr;
            if (ok) {
                CObjectFileWriter writer;
                ok = writer.SetOutputDir((m_folder.Path() / "Bin").native()) && writer.WriteTables() && writer.WriteConfig();
                if (!ok) m_strFailure = "write";
            } else {
                m_strFailure = "compile: " + GbkToUtf8Lossy(m_compilerLines.Tab(kTabError));
            }
        }
        CompilerState::Instance().Reset();
        return ok;
    }

    TempFolder m_folder{"plc-exec"};
    RecordingSink m_compilerLines;
    CIdCounters m_counters;
    std::shared_ptr<RecordingBoxSink> m_boxes = std::make_shared<RecordingBoxSink>();
    std::unique_ptr<CObjectFileLoader> m_pLoader;
    std::unique_ptr<CResource> m_pResource;
    std::string m_strFailure;
    bool m_bOk = false;
};

// Reads a registered variable of an instance ("p.x", "p.a[3]", "p.t.Q").
inline MonitoredValueRecord ValueOf(const CProgramInstance& instance, const std::string& fullName) {
    MonitoredValueRecord record{};
    record.kind = 0xFFFFFFFFu;  // stays so for a name that is not registered
    instance.GetValue(fullName, record);
    return record;
}

// The raw cell of a variable of the instance's program, by its node.
inline const ValueCell* CellOf(const CProgramInstance& instance, const CRuntimeNode* node) {
    if (!node || node->CellOffset() < 0) return nullptr;
    return instance.GetStack()->Cell(instance.FirstVariable() + static_cast<uint32_t>(node->CellOffset()));
}

// A variable's value read back through the name map, as a number (a bit
// string from its "0x%X" text).
inline double Number(const CProgramInstance& instance, const std::string& fullName) {
    MonitoredValueRecord r = ValueOf(instance, fullName);
    switch (r.kind) {
    case kValueInteger:
        return r.IntegerValue();
    case kValueReal:
    case kValueTime:
        return r.RealValue();
    case kValueBool:
        return r.ByteValue();
    case kValueHexText:
        return static_cast<double>(static_cast<int32_t>(std::strtoul(r.TextValue().c_str(), nullptr, 16)));
    default:
        ADD_FAILURE() << fullName << " is not a readable variable";
        return -1e300;
    }
}

// "PROGRAM p" with its declarations and body, after the text before it
// (types, functions, blocks).
inline std::string Program(const std::string& vars, const std::string& body, const std::string& before = "") {
    return before + "PROGRAM p\nVAR " + vars + " END_VAR\n" + body + "\nEND_PROGRAM\n";
}

// A program "p", the values its variables hold after some cycles (read by
// their names below "p.") and the codes reported on the way.
struct ProgramCase {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, double>> values;
    std::vector<int32_t> errors = {};
    int cycles = 1;
};
inline std::ostream& operator<<(std::ostream& os, const ProgramCase& c) { return os << c.name; }
inline std::string CaseName(const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; }

// The same program of two loads of one project, run side by side: one
// instance on the code stream's interpreter, the other in the translated
// form. After every cycle the cells of both value stacks (the instance's
// variables, frames and everything above) and of both global stacks, the
// codes reported so far, the top, the state and the number of statements
// and instructions run so far must be the same. Gives how
// many bodies the translated instance had translated.
struct SideBySideRun {
    size_t translated = 0;
    size_t refused = 0;  // bodies the translator refused (they do not run)
};
inline void ExpectSameCycle(CProgramInstance& interpreted, CProgramInstance& translated, CValueStack* interpretedGlobals,
                            CValueStack* translatedGlobals, RecordingErrors& interpretedErrors,
                            RecordingErrors& translatedErrors, const std::string& what) {
    EXPECT_EQ(CValueStack::FirstDifference(*interpreted.GetStack(), *translated.GetStack()), 0u)
        << what << ": the first cell that differs";
    if (interpretedGlobals && translatedGlobals) {
        EXPECT_EQ(CValueStack::FirstDifference(*interpretedGlobals, *translatedGlobals), 0u)
            << what << ": the first global cell that differs";
    }
    EXPECT_EQ(interpretedErrors.Codes(), translatedErrors.Codes()) << what;
    EXPECT_EQ(interpreted.GetStack()->Top(), translated.GetStack()->Top()) << what;
    EXPECT_EQ(interpreted.GetState(), translated.GetState()) << what;
    EXPECT_EQ(interpreted.GetExecutor()->StatementCount(), translated.GetExecutor()->StatementCount())
        << what << ": statements run";
}
// The cells from the first up to end (not included).
inline std::vector<ValueCell> CellsBelow(const CValueStack& stack, uint32_t end) {
    std::vector<ValueCell> cells;
    for (uint32_t i = 0; i < end; ++i)
        if (const ValueCell* cell = stack.Cell(i)) cells.push_back(*cell);
    return cells;
}
inline bool SameCells(const std::vector<ValueCell>& a, const std::vector<ValueCell>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ValueCell)) == 0);
}
// A program whose body the translator refused runs cycles that do nothing
// but report: after each the codes reported are the body's code once per
// cycle, and the instance's cells below its frame, the globals, the top
// and the statements run are what they were before the first.
inline void ExpectRefusedCycles(CProgramInstance& instance, CValueStack* globals, RecordingErrors& errors,
                                const exec::CTranslatedBody& body, int cycles, const std::string& what) {
    instance.GetExecutor()->SetStatementCounting(true);
    const uint32_t top = instance.GetStack()->Top();
    const std::vector<ValueCell> cells = CellsBelow(*instance.GetStack(), instance.FrameBase());
    const std::vector<ValueCell> globalCells =
        globals ? CellsBelow(*globals, globals->Top() + 1) : std::vector<ValueCell>{};
    const uint64_t statements = instance.GetExecutor()->StatementCount();
    const std::vector<int32_t> before = errors.Codes();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        instance.RunCycle();
        std::vector<int32_t> expected = before;
        expected.insert(expected.end(), static_cast<size_t>(cycle), body.code);
        EXPECT_EQ(errors.Codes(), expected) << what << " (" << body.why << ") after cycle " << cycle;
        EXPECT_TRUE(SameCells(CellsBelow(*instance.GetStack(), instance.FrameBase()), cells))
            << what << " after cycle " << cycle;
        if (globals) {
            EXPECT_TRUE(SameCells(CellsBelow(*globals, globals->Top() + 1), globalCells))
                << what << " after cycle " << cycle;
        }
        EXPECT_EQ(instance.GetStack()->Top(), top) << what;
        EXPECT_EQ(instance.GetExecutor()->StatementCount(), statements) << what;
    }
}

inline SideBySideRun RunSideBySide(LoadedProject& interpretedProject, LoadedProject& translatedProject,
                                   const std::string& program, int cycles) {
    SideBySideRun run;
    auto interpreted = interpretedProject.Instance(program);
    auto translated = translatedProject.Instance(program);
    if (!interpreted || !translated) {
        EXPECT_EQ(interpreted == nullptr, translated == nullptr) << program;
        return run;
    }
    interpreted->GetExecutor()->SetTranslation(false);
    translated->GetExecutor()->SetTranslation(true);
    // A program body the translator refused does not run at all; there is
    // nothing of the interpreter's to compare with.
    if (const exec::CTranslatedBody* body = translated->GetExecutor()->TranslatedBodyOf(translatedProject.Pou(program));
        body && !body->ok) {
        ExpectRefusedCycles(*translated, translatedProject.Resource().GetGlobalStack(), translatedProject.errors, *body,
                            cycles, program);
        const CExecutor::TranslationFigures figures = translated->GetExecutor()->GetTranslationFigures();
        run.translated = figures.translated;
        run.refused = figures.refused;
        return run;
    }
    interpreted->GetExecutor()->SetStatementCounting(true);
    translated->GetExecutor()->SetStatementCounting(true);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        interpreted->RunCycle();
        translated->RunCycle();
        ExpectSameCycle(*interpreted, *translated, interpretedProject.Resource().GetGlobalStack(),
                        translatedProject.Resource().GetGlobalStack(), interpretedProject.errors,
                        translatedProject.errors, program + " after cycle " + std::to_string(cycle));
    }
    const CExecutor::TranslationFigures figures = translated->GetExecutor()->GetTranslationFigures();
    run.translated = figures.translated;
    run.refused = figures.refused;
    return run;
}
// Two loads of text, each with its own globals.
inline SideBySideRun RunSideBySide(const std::string& text, const std::string& program, int cycles) {
    LoadedProject interpreted(text);
    LoadedProject translated(text);
    if (!interpreted.Ok() || !translated.Ok()) {
        ADD_FAILURE() << interpreted.Failure();
        return {};
    }
    return RunSideBySide(interpreted, translated, program, cycles);
}

// Runs a case; every cycle must leave the value stack as Init left it. The
// case also runs side by side on the interpreter and in the translated form.
inline void ExpectProgramCase(const ProgramCase& c) {
    // What the compiler writes, the translator takes.
    EXPECT_EQ(RunSideBySide(c.text, "p", c.cycles).refused, 0u);
    LoadedProject project(c.text);
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    const uint32_t top = instance->GetStack()->Top();
    for (int i = 0; i < c.cycles; ++i) instance->RunCycle();
    for (const auto& [name, value] : c.values) EXPECT_DOUBLE_EQ(Number(*instance, "p." + name), value) << name;
    EXPECT_EQ(project.errors.Codes(), c.errors);
    EXPECT_EQ(instance->GetStack()->Top(), top);
    EXPECT_EQ(instance->GetState(), CExecutor::rsStop);
}

// Writes hand-made bodies for a program of a compiled project, for code the
// compiler does not produce. Each statement is a line marker and its words,
// given as a text of tokens separated by spaces: a name of the program, a
// global, a function or a constant ("x", "TRUE") stands for 1 and its id, a
// literal's text after a quote ("'5") for 2 and its id, "#n" for the word n,
// and the operators and words of the language for their codes ("DIV" and
// "MOD" for 85 and 86). The body ends with END_PROGRAM and 107.
class HandBody {
public:
    HandBody(const LoadedProject& project, std::string program = "p")
        : m_project(project), m_program(std::move(program)) {}

    StreamBuilder& Statement(const std::string& tokens) {
        m_stream.Words({tcLINE, ++m_line});
        return Tokens(tokens);
    }
    StreamBuilder& Tokens(const std::string& tokens) {
        std::istringstream in(tokens);
        for (std::string t; in >> t;) Token(t);
        return m_stream;
    }
    StreamBuilder& Stream() { return m_stream; }

    // Ends the body and makes it the program's code.
    void Install() {
        m_stream.Words({tcEND_PROGRAM, END_OF_FILE});
        InstallRaw(m_stream.Data());
    }
    void InstallRaw(const std::vector<uint8_t>& code) {
        CRuntimeNode* pou = m_project.Pou(m_program);
        ASSERT_NE(pou, nullptr);
        pou->m_code = code;
        pou->m_bHasCode = true;
    }

private:
    void Token(const std::string& t) {
        static const std::map<std::string, int32_t> kCodes = {
            {":=", COLONEQUAL}, {";", SEMICOLON}, {"(", LPAREN},      {")", RPAREN},     {"[", LBRACKET},
            {"]", RBRACKET},    {",", COMMA},     {".", PERIOD},       {"+", PLUS},       {"-", MINUS},
            {"*", STAR},        {"/", SLASH},     {"DIV", tcMUL_INT1}, {"MOD", tcMUL_INT2}, {"AND", tcAND},
            {"OR", tcOR},       {"XOR", tcXOR},   {"NOT", tcNOT},      {"<", tcLT},       {">", tcGT},
            {"<=", tcLE},       {">=", tcGE},     {"<>", tcNE},        {"=", tcEQ},       {"REPEAT", tcREPEAT},
            {"UNTIL", tcUNTIL}, {"END_REPEAT", tcEND_REPEAT}};
        if (auto it = kCodes.find(t); it != kCodes.end()) {
            m_stream.Word(it->second);
        } else if (t[0] == '#') {
            m_stream.Word(static_cast<int32_t>(std::strtol(t.c_str() + 1, nullptr, 10)));
        } else if (t[0] == '\'') {
            CRuntimeNode* literal = m_project.Loader().GetSymbolTable(CObjectFileLoader::slotConstants)->Lookup(t.substr(1));
            EXPECT_NE(literal, nullptr) << "no literal " << t;
            m_stream.Words({NUMBER, literal ? literal->m_nId : -1});
        } else {
            const int32_t id = m_project.Id(m_program, t);
            EXPECT_GE(id, 0) << "no name " << t;
            m_stream.Words({IDENTIFIER, id});
        }
    }

    const LoadedProject& m_project;
    std::string m_program;
    StreamBuilder m_stream;
    int32_t m_line = 0;
};

}  // namespace plc::test::executor
