#pragma once
// The structured-text compiler: one single-pass recursive-descent parser that
// declares every name of its sources into the tables of the scope stack and,
// while it parses the body of a PROGRAM, FUNCTION or FUNCTION_BLOCK, writes
// the body's code stream into the code buffer: every token it takes in, the
// ids of the names and literals it resolves, line and location markers, CASE
// tables and position blocks. The stream is the POU's object code; the
// runtime parses it again the same way.
//
// One compiler lives for one compile and compiles several sources in turn
// (data types, libraries, globals, POU files, program texts in memory ending
// in character 127), all into the same tables. Errors are reported and
// parsing goes on; a step succeeds while the global error word is 0, and only
// the compiler's constructor and destructor clear it, so one error anywhere
// makes every later step of the compile fail. One compile is open at a time:
// the scope stack and the error word are process-wide (CompilerState).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/CodeBuffer.h"
#include "compiler/IdCounters.h"
#include "compiler/Scanner.h"
#include "objfile/SourcePosition.h"
#include "compiler/SymbolTable.h"
#include "objfile/TokenCode.h"

namespace plc {

class CSymbolNode;
class CTypeRecord;

class CStCompiler {
public:
    // The error context of the section being compiled (it selects the
    // context line of an error).
    enum Context : int32_t {
        ctxGlobals = 0,
        ctxAccess = 1,
        ctxConfiguration = 2,
        ctxType = 3,
        ctxFunction = 4,
        ctxFunctionBlock = 5,
        ctxProgram = 6,
    };

    // Slots of the scope stack that the compiler fills.
    enum ScopeSlot : int32_t {
        slotGlobals = 2,
        slotConstants = 3,
        slotTypes = 4,
        slotPrograms = 7,
    };

    static constexpr size_t kMaxMessageName = 127;  // POU names in messages, global names
    static constexpr int kMaxNesting = 128;         // statements and expressions inside each other

    // Binds the counters the compile takes its ids from and resets them;
    // nullptr uses the compiler state's own. Clears the error word and
    // empties the scope stack.
    explicit CStCompiler(CIdCounters* counters = nullptr);
    virtual ~CStCompiler();
    CStCompiler(const CStCompiler&) = delete;
    CStCompiler& operator=(const CStCompiler&) = delete;

    // The code buffer and the seven tables of the compile. False after
    // error 1; then every compile step fails.
    bool Init();

    // Compiles a library: a file (isFile) or a text. False when the source
    // cannot be opened or when the error word is not 0 afterwards.
    bool CompileLibrary(const std::string& source, bool isFile);

    // Compiles a source that may hold a PROGRAM; gives the last PROGRAM it
    // compiled while the error word is 0, else none.
    CSymbolNode* CompileProgram(const std::string& source, bool isFile);

    // The tables of the compile, by scope slot (for the object-file writer
    // and the variable and interface listings); none for an empty slot.
    static CSymbolTable* GetScopeTable(int32_t slot);

    // Writes the context line of the current section, the message of code
    // and a line break to the error tab, and sets the error word.
    void ReportError(int32_t code);

    // Error recovery: unless the current token is in one of the lists (each
    // ending with 0; none counts as empty), reports error 63 (64 at the end
    // of the text) and takes in tokens until one is in a list or the text
    // ends.
    void Synchronize(const int32_t* list1, const int32_t* list2 = nullptr, const int32_t* list3 = nullptr);

private:
    struct PendingMarker {
        int32_t line;
        SourcePosition position;
    };
    struct CaseLabel {
        int32_t low;
        int32_t high;
        uint32_t target;  // the end of the stream right after the arm's first token
    };
    // The chains and cell counters of one POU's variable sections.
    struct SectionState;
    class NestingGuard;

    // Driver (StCompiler.cpp).
    bool Compile(const std::string& source, bool isFile);
    void Parse();
    void ParseSections();
    void NextToken(bool emit = true, bool keepMarker = false);
    TokenCode Token() const { return m_token.code; }
    bool Is(TokenCode code) const { return m_token.code == code; }
    void Abort();
    static CSymbolNode* LookupName(std::string_view name);  // through all scopes

    // Code emission; nothing is stored while the emit flag is off.
    void Emit(int32_t word);
    void EmitId(const CSymbolNode* node);
    void EmitLineMarker();
    void EmitPosition();
    void EmitMarkers(const std::vector<PendingMarker>& markers);
    CCodeBuffer::Location OpenLocation();
    void FixLocation(CCodeBuffer::Location location);

    // Declarations (StCompilerDecl.cpp).
    void ParseGlobals(int32_t kind);
    void ParseAccessPaths();
    void ParseTypeDeclarations();
    void ParseConfiguration();
    void ParsePou(TokenCode opener);
    CSymbolNode* EnterPou(TokenCode opener, const std::string& name);
    bool ParsePouSections(CSymbolNode* pou, bool isFunction);
    void ParseVarDeclarations(SectionState& state, int32_t kind);
    void ResetPou(CSymbolNode* pou);
    std::vector<CSymbolNode*> ParseNameList(CSymbolTable* table);
    void ParsePouBody(CSymbolNode* pou, TokenCode opener);
    void EndPou(CSymbolNode* pou, bool pushed);
    bool PushPouTable(CSymbolNode* pou);

    CTypeRecord* ParseTypeSpec(CSymbolNode* adopter, bool inTypeDeclaration);
    CTypeRecord* LookupTypeName(const std::string& name);
    CTypeRecord* ParseNamedType();
    CTypeRecord* ParseSubrange(CSymbolNode* adopter);
    bool ParseBound(int32_t& value);
    CTypeRecord* ParseArray(CSymbolNode* adopter);
    CTypeRecord* ParseStructure(CSymbolNode* typeName);
    void SkipUnsupportedType(bool structure);

    CTypeRecord* ParseVarType(CSymbolNode* adopter);
    RecordValue ParseInitialValue(CTypeRecord* type);
    RecordValue ParseGlobalValue(CTypeRecord* type);
    RecordValue ParseMemberValue(CTypeRecord* type);
    RecordValue StoreNumber(CTypeRecord* type, bool isReal, double real, int64_t integer, bool checkRange);
    bool BoolConstantValue(const CSymbolNode* name, int32_t& value) const;
    CSymbolNode* EnterOrDetach(CSymbolTable* table, const std::string& name, int32_t kind, bool reuse);
    void Declare(SectionState& state, CSymbolNode* node, int32_t kind, CTypeRecord* type, const RecordValue& init);

    // Statements (StCompilerStmt.cpp).
    bool ParseStatementList(int32_t opener, bool headDone = false);
    void ReportMissingCloser(int32_t opener);
    bool ParseStatement(bool headDone = false);
    void ParseAssignment(CSymbolNode* target);
    void ParseInstanceStatement(CSymbolNode* instance);
    void ParseFbCall(CSymbolNode* instance);
    void ParseFbInputAssignment(CSymbolNode* instance);
    void ParseIf();
    void ParseWhile();
    void ParseRepeat();
    void ParseFor();
    void ParseCase();
    void ParseCaseLabel(std::vector<CaseLabel>& labels, CTypeRecord* selector);
    void ParsePositions();

    // Instruction lists (StCompilerIl.cpp).
    enum IlStep { ilNext, ilReturn, ilEnd };  // after an instruction: next line, body returned, body cut off
    void ParseInstructionList(CSymbolNode* pou, bool headDone);
    IlStep ParseIlLine(CSymbolNode* pou, int32_t& labels);
    bool ParseIlLabel(CSymbolTable* table, int32_t& labels);
    void TakeIlMarkers(std::vector<PendingMarker>& markers);
    void EmitIlLineMarker();
    IlStep ParseIlInstruction(CSymbolTable* table);
    bool ParseIlTarget(CSymbolTable* table, bool jump);
    void EndInstructionList(CSymbolNode* pou, IlStep last);

    // Expressions and variable access (StCompilerExpr.cpp).
    CTypeRecord* ParseExpression();
    CTypeRecord* ParseXor();
    CTypeRecord* ParseAnd();
    CTypeRecord* ParseComparison();
    CTypeRecord* ParseAdditive();
    CTypeRecord* ParseTerm();
    CTypeRecord* ParseFactor();
    CTypeRecord* ParseVariableAccess(CSymbolNode* node);
    CTypeRecord* ParseIndices(CTypeRecord* type);
    CTypeRecord* ParseMember(CTypeRecord* type);
    CTypeRecord* ParseFunctionCall(CSymbolNode* function);
    void EmitDefaultArgument(CSymbolNode* parameter);
    void SkipToCallEnd();
    CSymbolNode* LiteralNode();

    // Type rules (StCompilerExpr.cpp).
    CTypeRecord* Std(StandardType slot) const;
    bool IsStd(CTypeRecord* type, StandardType slot) const;
    bool AssignmentAccepts(CTypeRecord* target, CTypeRecord* value) const;
    CTypeRecord* AdditiveResult(CTypeRecord* left, CTypeRecord* right);
    CTypeRecord* MultiplicativeResult(int32_t op, CTypeRecord* left, CTypeRecord* right);
    CTypeRecord* LogicalResult(CTypeRecord* left, CTypeRecord* right);
    void CheckBool(CTypeRecord* type);
    bool ArgumentAccepts(CTypeRecord* parameter, CTypeRecord* argument) const;
    bool ForBoundAccepts(CTypeRecord* variable, CTypeRecord* bound) const;
    static CTypeRecord* Resolve(CTypeRecord* type);
    static CTypeRecord* TypeOf(const CSymbolNode* node);
    static bool IsErrorType(CTypeRecord* type);
    static bool IsVariable(const CSymbolNode* node);
    static bool IsFbInstance(const CSymbolNode* node);
    static CSymbolNode* FindMember(CTypeRecord* type, std::string_view name);

    CIdCounters* m_pCounters;
    bool m_bReady = false;
    bool m_bEmit = false;
    bool m_bAbort = false;  // nesting too deep: the rest of the source is not read
    bool m_bStop = false;   // an unsupported section: the section loop ends
    bool m_bIlBody = false;  // in an instruction list a marker ends the line and is stored by the line's parser
    TokenRecord m_token;
    int32_t m_nPrevCode = NO_TOKEN;  // the token before the current one, markers passed over
    int32_t m_nLastCloser = NO_TOKEN;  // the word that closed the last statement list
    std::unique_ptr<CCodeBuffer> m_pCode;
    CScanner* m_pScanner = nullptr;  // the scanner of the running compile call
    CSymbolTable* m_pGlobals = nullptr;
    CSymbolTable* m_pConstants = nullptr;
    CSymbolTable* m_pTypes = nullptr;
    CSymbolTable* m_pPrograms = nullptr;
    CSymbolNode* m_pFbCall = nullptr;
    CSymbolNode* m_pLastProgram = nullptr;
    std::string m_strPouName;
    int32_t m_nContext = ctxGlobals;
    int32_t m_nNextGlobalCell = 5;
    int m_nNesting = 0;
    uint64_t m_nTokens = 0;  // tokens taken in, to see progress
    std::vector<PendingMarker> m_pendingMarkers;  // markers in front of the current token, outside bodies
    // Kept alive until the compile ends: the tables and code of POUs that a
    // second POU of the same name replaced, and POUs that could not be
    // entered under their name.
    std::vector<std::unique_ptr<CSymbolTable>> m_retiredTables;
    std::vector<std::unique_ptr<CSymbolNode>> m_detachedNodes;
};

}  // namespace plc
