/*
 * Builds the symbol and type tables of a small project by hand, lets CObjectFileWriter turn them
 * into a folder of .o files, and reads the folder back to compare it with the tables. The fixture
 * fills the scope stack before each test; a test that needs a different project changes
 * withStructure or programName and calls BuildTables again. Writing takes three calls in order,
 * SetOutputDir, WriteTables and WriteConfig, which WriteAll bundles. Tests on order and on
 * failures put RecordingOutput between writer and disk, where it logs the steps and can fail a
 * chosen one. The folder tests work on real directories below a temporary folder.
 */
#include "compiler/ObjectFileWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CompilerFixture.h"
#include "ObjectFileSetReader.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "compiler/CompilerState.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before the function returns and
// code that runs next sees the whole text. A failure to open or write stays silent.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives an empty string for a file that cannot be opened, so comparing the result with a non-empty
// text also catches a file that has vanished.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tables of a small compiled project, built by hand in the scope stack
// as the compiler leaves them:
//   TYPE point : STRUCT x : INT; y : REAL; END_STRUCT; END_TYPE
//   TYPE grid : ARRAY[1..2, 0..3] OF INT END_TYPE
//   VAR_GLOBAL g : INT := 5; END_VAR
//   FUNCTION Twice : INT  VAR_INPUT a : INT; END_VAR  VAR t : INT; END_VAR ...
//   FUNCTION_BLOCK Counter  VAR_INPUT up : BOOL; END_VAR  VAR_OUTPUT n : INT; END_VAR ...
//   PROGRAM Main  VAR c : Counter; level : 0..9; p : point; END_VAR  VAR_TEMP tmp : INT; END_VAR ...
class ObjectFileWriterTest : public test::CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        BuildTables();
    }

    // Can run more than once in a test: it clears the scope stack and fetches each table and
    // standard type again, since the earlier pointers belonged to the previous tables. The Add
    // calls follow their dependencies: AddProgram uses the types that AddStructure and
    // AddFunctionBlock leave in the members. The return type has to stay void for the ASSERT
    // macros.
    void BuildTables() {
        CScopeStack& scopes = CompilerState::Instance().m_scopes;
        scopes.Clear();
        std::vector<std::unique_ptr<CSymbolTable>> tables;
        // Levels run from 0 to 6 while GetScopeTable counts from 1: the table made with level 3
        // comes back below as number 4, the one made with level 2 as number 3.
        for (int32_t level = 0; level < 7; ++level) tables.push_back(std::make_unique<CSymbolTable>(level));
        // Has to happen before the loop below moves the tables out of the vector, and before
        // StandardTypeRecord is asked for INT, REAL and BOOL. The constants table is passed along;
        // constVarNode.o is later expected to list TRUE and FALSE ahead of the literal 5.
        ASSERT_TRUE(tables[3]->InitStandardTypes(*tables[2]));
        for (auto& t : tables) ASSERT_TRUE(scopes.PushOwned(std::move(t)));
        types = GetScopeTable(4);
        globals = GetScopeTable(2);
        constants = GetScopeTable(3);
        programs = GetScopeTable(7);
        intType = types->StandardTypeRecord(stINT);
        realType = types->StandardTypeRecord(stREAL);
        boolType = types->StandardTypeRecord(stBOOL);
        // Without the structure pointType is left as it was, so AddProgram checks the same flag
        // before it uses the pointer.
        if (withStructure) AddStructure();
        AddArray();
        AddGlobal();
        AddFunction();
        AddFunctionBlock();
        AddProgram(programName);
    }

    // A null type means that the caller sets m_pType afterwards. Pou, AddStructure and AddArray
    // need this because their type record is created through the node, which must exist first.
    CSymbolNode* Named(CSymbolTable* table, const char* name, int32_t kind, CTypeRecord* type) {
        CSymbolNode* node = table->Insert(name);
        node->m_nKind = kind;
        node->m_pType = type;
        return node;
    }

    // A node appended to a chain, with its cell offset.
    CSymbolNode* Chained(CSymbolTable* table, CSymbolNode*& head, const char* name, int32_t kind, CTypeRecord* type,
                         int32_t cell) {
        CSymbolNode* node = Named(table, name, kind, type);
        node->m_nValue = cell;
        // The same node is now in the table's tree and in a chain. The chain keeps the order of
        // the calls, and that is the order in which the .param.o, .local.o and .struct.o files are
        // expected to list the nodes.
        CSymbolNode::AppendToChain(head, node);
        return node;
    }

    // A POU node with its own record, table and code.
    CSymbolNode* Pou(CSymbolTable* table, const char* name, int32_t kind, int32_t form, std::vector<uint8_t> code) {
        CSymbolNode* pou = Named(table, name, kind, nullptr);
        pou->m_pType = pou->NewOwnedType(form);
        pou->m_nLevel = 7;
        pou->m_pPouTable = std::make_unique<CSymbolTable>(7);
        pou->m_code = std::move(code);
        return pou;
    }

    // Both bounds are inclusive. The record is handed to the adopter but is not the type of any
    // type name, so the type file has to list it among the anonymous records, after the named
    // ones.
    CTypeRecord* Subrange(CSymbolNode* adopter, int32_t low, int32_t high) {
        CTypeRecord* range = adopter->AdoptType(NewTypeRecord(tfSubrange));
        range->m_pBaseType = intType;
        range->m_nLow = low;
        range->m_nHigh = high;
        range->m_nSize = 4;
        range->m_nCells = 1;
        return range;
    }

    // The members live in a table of the type's own node and are chained from m_pFirstMember,
    // whose id the written node record carries. With x at cell 0 and y at cell 1 the structure
    // takes 2 cells, which AddProgram counts on when it places p and tmp.
    void AddStructure() {
        CSymbolNode* point = Named(types, "point", nkTypeName, nullptr);
        pointType = point->NewOwnedType(tfStructure);
        point->m_pType = pointType;
        point->m_pMemberTable = std::make_unique<CSymbolTable>(4);
        Chained(point->m_pMemberTable.get(), point->m_pFirstMember, "x", nkMember, intType, 0);
        Chained(point->m_pMemberTable.get(), point->m_pFirstMember, "y", nkMember, realType, 1);
        pointType->m_nSize = 8;
        pointType->m_nCells = 2;
    }

    // Takes the element's size as it stands, so the element's record must be complete before the
    // call. Both bounds count: the range 0..3 gives 3 - 0 + 1 = 4 elements, the range 1..2 gives
    // 2.
    static void SetArray(CTypeRecord* array, CTypeRecord* element, CTypeRecord* index) {
        array->m_pElementType = element;
        array->m_pIndexType = index;
        array->m_nLow = index->m_nLow;
        array->m_nHigh = index->m_nHigh;
        array->m_nCount = index->m_nHigh - index->m_nLow + 1;
        array->m_nSize = array->m_nCount * element->m_nSize;
        array->m_nCells = array->m_nCount;
    }

    // Two dimensions are stored as an array of arrays: the record held by the name grid has the
    // range 1..2, and its element is an unnamed array with the range 0..3.
    void AddArray() {
        CSymbolNode* grid = Named(types, "grid", nkTypeName, nullptr);
        CTypeRecord* outer = grid->NewOwnedType(tfArray);
        CTypeRecord* outerIndex = Subrange(grid, 1, 2);
        CTypeRecord* inner = grid->AdoptType(NewTypeRecord(tfArray));
        CTypeRecord* innerIndex = Subrange(grid, 0, 3);
        // The inner array comes first because the outer size is 2 times the inner m_nSize, which
        // this call fills in.
        SetArray(inner, intType, innerIndex);
        SetArray(outer, inner, outerIndex);
        grid->m_pType = outer;
        // The order matters: the type file test takes the inner array from position 1 and its
        // index range from position 2.
        anonymousIds = {outerIndex->m_nId, inner->m_nId, innerIndex->m_nId};
    }

    // The number 5 goes into the node's value, into its initial value and, as a literal node of
    // its own, into the constants table, where constVarNode.o must show it.
    void AddGlobal() {
        CSymbolNode* g = Named(globals, "g", nkGlobal, intType);
        g->m_bGlobal = true;
        g->m_nValue = 5;
        g->m_initialValue.SetInt(5);
        Named(constants, "5", nkLiteral, intType)->m_nValue = 5;
    }

    // The result variable is inserted in the function's table under the function's name but joins
    // neither chain, so the table file is where it must turn up. Input a stands at cell 5, which
    // makes m_nParamCells 6 and puts the first local, t, on cell 6.
    void AddFunction() {
        CSymbolNode* f = Pou(types, "Twice", nkFunction, tfFunction, {1, 0, 0, 0, 2, 0, 0, 0});
        f->m_pResultType = intType;
        CSymbolTable* table = f->m_pPouTable.get();
        Named(table, "Twice", nkFunctionResult, intType);
        Chained(table, f->m_pFirstParam, "a", nkFunctionInput, intType, 5);
        Chained(table, f->m_pFirstLocal, "t", nkFunctionLocal, intType, 6);
        f->m_nParamCount = 1;
        f->m_nParamCells = 6;
    }

    // Inputs and outputs share one chain, up at cell 0 and n at cell 1. The local chain stays
    // empty on purpose: that is the case in which no .local.o file may appear and firstLocalId
    // must be 0. The type is kept in counterType for the variable c in AddProgram.
    void AddFunctionBlock() {
        CSymbolNode* fb = Pou(types, "Counter", nkFunctionBlock, tfPou, {3, 0, 0, 0});
        counterType = fb->m_pType;
        Chained(fb->m_pPouTable.get(), fb->m_pFirstParam, "up", nkInput, boolType, 0);
        Chained(fb->m_pPouTable.get(), fb->m_pFirstParam, "n", nkOutput, intType, 1);
        fb->m_nParamCount = 2;
        fb->m_nParamCells = counterType->m_nCells = 2;
    }

    // Cells follow one another: c takes Counter's 2 cells from 0, level one cell at 2, p two cells
    // from 3, so tmp lands on 5. The VAR variables hang in the parameter chain and VAR_TEMP in the
    // local chain, which decides whether they end up in the .param.o or the .local.o file.
    void AddProgram(const char* name) {
        CSymbolNode* main = Pou(programs, name, nkProgram, tfPou, {4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0});
        CSymbolTable* table = main->m_pPouTable.get();
        Chained(table, main->m_pFirstParam, "c", nkLocal, counterType, 0);
        // Created without a type, because Subrange needs this node as the adopter of the range.
        CSymbolNode* level = Chained(table, main->m_pFirstParam, "level", nkLocal, nullptr, 2);
        level->m_pType = levelType = Subrange(level, 0, 9);
        if (withStructure) Chained(table, main->m_pFirstParam, "p", nkLocal, pointType, 3);
        Chained(table, main->m_pFirstLocal, "tmp", nkTemp, intType, 5);
        main->m_nParamCount = withStructure ? 3 : 2;
    }

    // Runs all three steps even if an earlier one failed, so that the failure tests also show that
    // the later steps add no file. Joining the calls directly with && would stop at the first
    // failure.
    bool WriteAll(CObjectFileWriter& writer, const fs::path& folder) {
        bool prepared = writer.SetOutputDir(folder.string());
        bool tables = writer.WriteTables();
        bool config = writer.WriteConfig();
        return prepared && tables && config;
    }

    test::TempFolder temp{"plc-objfile"};
    bool withStructure = true;
    // Borrowed text: a test that sets this from a std::string must keep the string alive until
    // BuildTables has run.
    const char* programName = "Main";
    // These pointers lead into the tables on the scope stack and hold until the next BuildTables.
    CSymbolTable* types = nullptr;
    CSymbolTable* globals = nullptr;
    CSymbolTable* constants = nullptr;
    CSymbolTable* programs = nullptr;
    CTypeRecord* intType = nullptr;
    CTypeRecord* realType = nullptr;
    CTypeRecord* boolType = nullptr;
    CTypeRecord* pointType = nullptr;
    CTypeRecord* counterType = nullptr;
    CTypeRecord* levelType = nullptr;
    std::vector<int32_t> anonymousIds;
};

// Comparing whole maps makes an extra file fail as well as a missing one. The set has 18 files: 6
// for the whole project, 1 for the structure, 4 each for Twice and Main, and 3 for Counter.
TEST_F(ObjectFileWriterTest, WritesTheFileSetWithTheirHeaders) {
    CObjectFileWriter writer;
    fs::path bin = temp.Path() / "Bin";
    ASSERT_TRUE(WriteAll(writer, bin));
    EXPECT_EQ(ErrorWord(), 0);

    test::ObjectFileSet set = test::ObjectFileSet::Read(bin);
    const std::map<std::string, int32_t> expected = {
        {"type.o", ofkType},           {"typeNode.o", ofkNode},      {"globalVarNode.o", ofkNode},
        {"constVarNode.o", ofkNode},   {"progNode.o", ofkNode},      {"config.o", ofkConfig},
        {"point.struct.o", ofkNode},   {"Twice.local.o", ofkNode},   {"Twice.param.o", ofkNode},
        {"Twice.table.o", ofkTable},   {"Twice.code.o", ofkCode},    {"Counter.param.o", ofkNode},
        {"Counter.table.o", ofkTable}, {"Counter.code.o", ofkCode},  {"Main.local.o", ofkNode},
        {"Main.param.o", ofkNode},     {"Main.table.o", ofkTable},   {"Main.code.o", ofkCode},
    };
    std::map<std::string, int32_t> actual;
    for (const std::string& name : set.Names()) actual[name] = set.Kind(name);
    EXPECT_EQ(actual, expected);  // Counter has no VAR_TEMP: no Counter.local.o

    std::span<const uint8_t> config = set.Body("config.o");
    EXPECT_EQ(DecodeConfigRecords(config),
              (std::vector<ConfigRecord>{{ctSymbolCount, counters.m_nNextSymbolId},
                                         {ctTypeCount, counters.m_nTypeCount}}));
    // A floor under the count; without it the comparison above would also pass if the counter had
    // stayed at zero.
    EXPECT_GT(counters.m_nNextSymbolId, 15);

    // The body must equal the bytes AddProgram handed over, so code passes through the writer
    // unchanged.
    std::span<const uint8_t> code = set.Body("Main.code.o");
    EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.end()),
              (std::vector<uint8_t>{4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}));
}

// Two orders are at stake: a file made from a table follows the tree in pre-order, a file made
// from a chain follows the order in which the nodes were appended.
TEST_F(ObjectFileWriterTest, NodeFilesListTablesInPreOrderAndChainsInOrder) {
    CObjectFileWriter writer;
    fs::path bin = temp.Path() / "Bin";
    ASSERT_TRUE(WriteAll(writer, bin));
    test::ObjectFileSet set = test::ObjectFileSet::Read(bin);

    std::vector<std::string> typeNames;
    // The expected names come from the live table, so the test does not depend on which standard
    // types exist or how the tree is shaped.
    types->ForEachPreOrder([&](CSymbolNode& n) { typeNames.push_back(n.m_strName); });
    EXPECT_EQ(test::NamesOf(set.Nodes("typeNode.o")), typeNames);
    EXPECT_EQ(test::NamesOf(set.Nodes("point.struct.o")), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(test::NamesOf(set.Nodes("Main.param.o")), (std::vector<std::string>{"c", "level", "p"}));
    EXPECT_EQ(test::NamesOf(set.Nodes("Main.local.o")), (std::vector<std::string>{"tmp"}));
    EXPECT_EQ(test::NamesOf(set.Nodes("globalVarNode.o")), (std::vector<std::string>{"g"}));
    EXPECT_EQ(test::NamesOf(set.Nodes("constVarNode.o")), (std::vector<std::string>{"TRUE", "FALSE", "5"}));
    EXPECT_EQ(test::NamesOf(set.Nodes("progNode.o")), (std::vector<std::string>{"Main"}));

    // The function's table holds its result variable under its own name.
    std::vector<SymbolNodeImage> table = set.Nodes("Twice.table.o");
    ASSERT_EQ(test::NamesOf(table), (std::vector<std::string>{"Twice", "a", "t"}));
    EXPECT_EQ(table[0].kind, nkFunctionResult);

    // References became ids: chain heads, first member, result type, table level.
    std::map<std::string, SymbolNodeImage> byName;
    // Nodes are looked up by name because their position in typeNode.o depends on the shape of the
    // tree.
    for (const SymbolNodeImage& n : set.Nodes("typeNode.o")) byName[n.name] = n;
    // The first record of a chain's file is the head of the chain, so its id is the one the owning
    // node's record has to carry.
    EXPECT_EQ(byName["point"].FirstMemberId(), set.Nodes("point.struct.o")[0].id);
    EXPECT_EQ(byName["Twice"].firstParamId, set.Nodes("Twice.param.o")[0].id);
    EXPECT_EQ(byName["Twice"].firstLocalId, set.Nodes("Twice.local.o")[0].id);
    EXPECT_EQ(byName["Twice"].ResultTypeId(), intType->m_nId);
    EXPECT_EQ(byName["Twice"].pouTableLevel, 7);
    // Counted in bytes: AddFunction passes 8 of them.
    EXPECT_EQ(byName["Twice"].codeLength, 8);
    EXPECT_EQ(byName["Counter"].firstLocalId, 0);
}

TEST_F(ObjectFileWriterTest, TypeFileHoldsEveryNameOnceThenEveryAnonymousRecordOnce) {
    CObjectFileWriter writer;
    fs::path bin = temp.Path() / "Bin";
    ASSERT_TRUE(WriteAll(writer, bin));
    test::ObjectFileSet set = test::ObjectFileSet::Read(bin);
    std::vector<TypeRecordImage> records = set.Types();

    std::vector<int32_t> expected;
    // One id is collected per name, not per record, so a record that two names share is expected
    // twice, as the count for REAL confirms further down.
    types->ForEachPreOrder([&](CSymbolNode& n) { expected.push_back(n.m_pType->m_nId); });
    // Then the records no name holds, by id: the grid's index ranges and
    // inner dimension, the subrange of Main's "level", Main's own record.
    std::vector<int32_t> anonymous = anonymousIds;
    // The records of Twice and Counter need no entry here, since names in the types table hold
    // them. Main stands in the programs table, so its record counts as unnamed.
    anonymous.push_back(levelType->m_nId);
    anonymous.push_back(programs->Lookup("Main")->m_pType->m_nId);
    // Sorting frees the expectation from the order in which BuildTables happened to create the
    // records.
    std::sort(anonymous.begin(), anonymous.end());
    expected.insert(expected.end(), anonymous.begin(), anonymous.end());

    std::vector<int32_t> actual;
    for (const TypeRecordImage& r : records) actual.push_back(r.id);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::count(actual.begin(), actual.end(), realType->m_nId), 2);  // REAL and ANY_NUM

    auto inner = std::find_if(records.begin(), records.end(), [&](auto& r) { return r.id == anonymousIds[1]; });
    ASSERT_NE(inner, records.end());
    EXPECT_EQ(inner->form, tfArray);
    EXPECT_EQ(inner->ElementTypeId(), intType->m_nId);
    EXPECT_EQ(inner->IndexTypeId(), anonymousIds[2]);
    EXPECT_EQ(inner->ElementCount(), 4);
    // An adopted record has no owning name, which the file shows as id 0.
    EXPECT_EQ(inner->ownerId, 0);

    set.ExpectEveryTypeIdResolves();
}

// SetUp has already built the project with point, so the tables are built a second time without
// it; Main then has no variable p either.
TEST_F(ObjectFileWriterTest, ProjectWithoutStructuresWritesNoStructFile) {
    withStructure = false;
    BuildTables();
    CObjectFileWriter writer;
    fs::path bin = temp.Path() / "Bin";
    ASSERT_TRUE(WriteAll(writer, bin));
    for (const std::string& name : test::ObjectFileSet::Read(bin).Names())
        EXPECT_EQ(name.find(".struct.o"), std::string::npos) << name;
}

// Records every step of the files it passes to disk, and fails the step a
// test names.
class RecordingOutput : public IObjectFileOutput {
public:
    enum Step { kCreate, kWrite, kClose };
    struct Event {
        Step step;
        std::string file;
        std::vector<uint8_t> bytes;
    };
    // The default matches no file: a created file has a non-empty name, so failures stay off even
    // though step already says kCreate.
    struct Failure {
        Step step = kCreate;
        std::string file;  // empty: no failure
        int nth = 0;       // for kWrite: the n-th write into that file (0 the header)
    };

    // Events and failures go by the bare file name, so a test need not know the folder. The event
    // is logged before the failure is decided, which puts a refused create in the log too. Null is
    // how the caller learns that the file could not be created.
    std::unique_ptr<IObjectFileStream> Create(const std::string& path) override {
        std::string file = fs::path(path).filename().string();
        events.push_back({kCreate, file, {}});
        if (failure.step == kCreate && failure.file == file) return nullptr;
        std::unique_ptr<IObjectFileStream> disk = DiskObjectFileOutput().Create(path);
        if (!disk) return nullptr;
        // The stream keeps a reference to this object, so the output has to outlive its streams.
        // The tests declare it before the writer, which is therefore destroyed first.
        return std::make_unique<Stream>(*this, file, std::move(disk));
    }
    // The file is really deleted on disk, which is what lets the failure tests look for an empty
    // folder.
    void Remove(const std::string& path) override {
        removed.push_back(fs::path(path).filename().string());
        DiskObjectFileOutput().Remove(path);
    }

    // The index of the first event of that step and file; -1 for none.
    int IndexOf(Step step, const std::string& file) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].step == step && events[i].file == file) return static_cast<int>(i);
        // As -1 is below any real index, a file that was not created fails an EXPECT_LT that has
        // its kCreate on the right.
        return -1;
    }

    std::vector<Event> events;
    std::vector<std::string> removed;
    Failure failure;

private:
    class Stream : public IObjectFileStream {
    public:
        Stream(RecordingOutput& owner, std::string file, std::unique_ptr<IObjectFileStream> disk)
            : m_owner(owner), m_file(std::move(file)), m_disk(std::move(disk)) {}
        bool Write(std::span<const uint8_t> bytes) override {
            // The bytes are copied because the span merely borrows the caller's buffer, while the
            // events are read after the writer has finished.
            m_owner.events.push_back({kWrite, m_file, {bytes.begin(), bytes.end()}});
            const Failure& f = m_owner.failure;
            // The && chain stops before m_writes++ unless step and file match, so only writes into
            // the named file are counted. With nth 3 the writes 0, 1 and 2 pass, and the fourth,
            // the third record after the header, is refused without reaching the disk.
            if (f.step == kWrite && f.file == m_file && f.nth == m_writes++) return false;
            return m_disk->Write(bytes);
        }
        bool Close() override {
            m_owner.events.push_back({kClose, m_file, {}});
            // The real file is closed first, so it is released even when the test wants the close
            // to be reported as failed.
            bool ok = m_disk->Close();
            return !(m_owner.failure.step == kClose && m_owner.failure.file == m_file) && ok;
        }

    private:
        RecordingOutput& m_owner;
        std::string m_file;
        std::unique_ptr<IObjectFileStream> m_disk;
        int m_writes = 0;
    };
};

// Pins how the files nest: while type.o or a node file is open, the files that a record depends on
// are created, filled and closed, and the record itself is written after them.
TEST_F(ObjectFileWriterTest, OwnFilesAreCompleteBeforeTheRecordThatNeedsThem) {
    RecordingOutput output;
    CObjectFileWriter writer(&output);
    ASSERT_TRUE(WriteAll(writer, temp.Path() / "Bin"));

    // The top-level files one after the other.
    const char* order[] = {"type.o", "typeNode.o", "globalVarNode.o", "constVarNode.o", "progNode.o", "config.o"};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_LT(output.IndexOf(RecordingOutput::kClose, order[i]), output.IndexOf(RecordingOutput::kCreate, order[i + 1]))
            << order[i];

    // The write of a record into its file, found by the record's name or id.
    auto recordWrite = [&](const std::string& file, auto matches) {
        for (size_t i = 0; i < output.events.size(); ++i) {
            const auto& e = output.events[i];
            // Decoding refuses bytes of another size, so a write that is no record is passed over.
            if (e.step == RecordingOutput::kWrite && e.file == file && matches(e.bytes)) return static_cast<int>(i);
        }
        return -1;
    };
    auto nodeNamed = [](const std::string& name) {
        // The name is captured by value because the returned lambda outlives the parameter.
        return [name](const std::vector<uint8_t>& bytes) {
            SymbolNodeImage image;
            return DecodeNodeRecord(bytes, image) && image.name == name;
        };
    };
    // A type record carries no name, so it is found by its id.
    int pointRecord = recordWrite("type.o", [&](const std::vector<uint8_t>& bytes) {
        TypeRecordImage image;
        return DecodeTypeRecord(bytes, image) && image.id == pointType->m_nId;
    });
    ASSERT_GE(pointRecord, 0);
    EXPECT_LT(output.IndexOf(RecordingOutput::kClose, "point.struct.o"), pointRecord);

    struct PouFiles {
        const char* pou;
        const char* nodeFile;
        std::vector<std::string> files;  // in the order they are written
    } pous[] = {
        {"Twice", "typeNode.o", {"Twice.local.o", "Twice.param.o", "Twice.table.o", "Twice.code.o"}},
        {"Counter", "typeNode.o", {"Counter.param.o", "Counter.table.o", "Counter.code.o"}},
        {"Main", "progNode.o", {"Main.local.o", "Main.param.o", "Main.table.o", "Main.code.o"}},
    };
    for (const PouFiles& p : pous) {
        int record = recordWrite(p.nodeFile, nodeNamed(p.pou));
        ASSERT_GE(record, 0) << p.pou;
        // Starts at the creation of the node file and then moves to the close of each file in
        // turn. For Twice this proves one line of steps: typeNode.o is created, Twice.local.o is
        // created and closed, then Twice.param.o, and so on until the record is written.
        int previous = output.IndexOf(RecordingOutput::kCreate, p.nodeFile);
        for (const std::string& file : p.files) {
            EXPECT_LT(previous, output.IndexOf(RecordingOutput::kCreate, file)) << file;
            previous = output.IndexOf(RecordingOutput::kClose, file);
            EXPECT_LT(previous, record) << file;
        }
    }
}

TEST_F(ObjectFileWriterTest, AFailedWriteIsError5AndLeavesNoObjectFiles) {
    using F = RecordingOutput::Failure;
    // The cases spread over creating, writing a header, writing a record and closing, and over
    // type, node, code and configuration files. Wherever the failure hits, the outcome must be the
    // same: error word 5, a message with the file's name, and an empty folder.
    const struct {
        const char* what;
        F failure;
    } cases[] = {
        {"type.o cannot be created", {RecordingOutput::kCreate, "type.o"}},
        {"a structure's member file cannot be created", {RecordingOutput::kCreate, "point.struct.o"}},
        {"a function's code file cannot be created", {RecordingOutput::kCreate, "Twice.code.o"}},
        {"the header of a parameter file is not written", {RecordingOutput::kWrite, "Main.param.o", 0}},
        {"a record of the type file is not written", {RecordingOutput::kWrite, "type.o", 3}},
        {"a program record is not written", {RecordingOutput::kWrite, "progNode.o", 1}},
        {"the node file of the types does not close", {RecordingOutput::kClose, "typeNode.o"}},
        {"config.o does not close", {RecordingOutput::kClose, "config.o"}},
    };
    for (const auto& c : cases) {
        // The error word and the sink outlive a pass of the loop, so each case first clears what
        // the one before it left.
        CompilerState::Instance().m_nErrorWord = 0;
        sink.lines.clear();
        RecordingOutput output;
        output.failure = c.failure;
        CObjectFileWriter writer(&output);
        fs::path bin = temp.Path() / "Bin";
        ASSERT_TRUE(writer.SetOutputDir(bin.string()));
        bool tables = writer.WriteTables();
        bool config = writer.WriteConfig();
        // The results are joined because the config.o case fails in WriteConfig and the others in
        // WriteTables.
        EXPECT_FALSE(tables && config) << c.what;
        EXPECT_EQ(ErrorWord(), 5) << c.what;
        EXPECT_NE(sink.Tab(kTabError).find("创建输出文件失败。 " + c.failure.file), std::string::npos)
            << c.what << ": " << sink.Tab(kTabError);
        // Files that were already complete must go too: when progNode.o fails, type.o, typeNode.o,
        // globalVarNode.o and constVarNode.o have been closed before it.
        EXPECT_TRUE(fs::is_empty(bin)) << c.what;
        // Nothing is written after the failure, not even config.o.
        EXPECT_FALSE(writer.WriteConfig()) << c.what;
        EXPECT_TRUE(fs::is_empty(bin)) << c.what;
    }
}

TEST_F(ObjectFileWriterTest, TwoPousOfOneNameAreAWriteFailureNotAnOverwrite) {
    CSymbolNode* clash = types->Insert("Main");  // a FUNCTION_BLOCK named like the program
    // The block is given code but no chains and no table, which puts the collision on Main.code.o.
    // Since typeNode.o is written before progNode.o, the block's code file already exists when the
    // program asks for the same name.
    clash->m_nKind = nkFunctionBlock;
    clash->m_pType = clash->NewOwnedType(tfPou);
    clash->m_code = {9, 0, 0, 0};
    CObjectFileWriter writer;
    fs::path bin = temp.Path() / "Bin";
    EXPECT_FALSE(WriteAll(writer, bin));
    EXPECT_EQ(ErrorWord(), 5);
    EXPECT_NE(sink.Tab(kTabError).find("Main.code.o"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(bin));
}

TEST_F(ObjectFileWriterTest, APouNameTooLongForAFileNameIsError5) {
    // 250 characters and the 8 of ".local.o" make 258, above the 255 bytes that common file
    // systems allow for a name, while a node record can hold 255. programName borrows from this
    // string, which lives until the end of the test.
    std::string longName(250, 'p');  // a valid name, but with ".local.o" longer than a file name may be
    programName = longName.c_str();
    BuildTables();
    CObjectFileWriter writer;
    fs::path bin = temp.Path() / "Bin";
    EXPECT_FALSE(WriteAll(writer, bin));
    EXPECT_EQ(ErrorWord(), 5);
    // Comparing the first 200 characters keeps the check independent of how the message treats the
    // end of such a long name.
    EXPECT_NE(sink.Tab(kTabError).find("创建输出文件失败。 " + longName.substr(0, 200)), std::string::npos);
    EXPECT_TRUE(fs::is_empty(bin));
}

TEST_F(ObjectFileWriterTest, WithoutAPreparedFolderNothingIsWritten) {
    CObjectFileWriter writer;
    // A refused folder leaves the writer without a target. The next two calls must then fail on
    // their own and not fall back to the current directory, where the relative names below look
    // for files.
    EXPECT_FALSE(writer.SetOutputDir(""));
    EXPECT_FALSE(writer.WriteTables());
    EXPECT_FALSE(writer.WriteConfig());
    EXPECT_EQ(ErrorWord(), 5);
    EXPECT_FALSE(fs::exists("type.o"));
    EXPECT_FALSE(fs::exists("config.o"));
}

TEST_F(ObjectFileWriterTest, ASecondCompileLeavesOnlyTheNewSet) {
    fs::path bin = temp.Path() / "Bin";
    {
        // The first project has a program of another name, so its files would not simply be
        // overwritten by the second set.
        programName = "Old";
        BuildTables();
        CObjectFileWriter writer;
        ASSERT_TRUE(WriteAll(writer, bin));
        ASSERT_TRUE(fs::exists(bin / "Old.code.o"));
    }
    fs::create_directories(bin / "stale" / "deeper");
    WriteText(bin / "stale" / "deeper" / "x.o", "x");
    // Removing an entry from a directory needs write permission on that directory, so x.o cannot
    // be deleted by an ordinary user until the permissions are changed. The folder must still be
    // gone afterwards.
    fs::permissions(bin / "stale" / "deeper", fs::perms::owner_read | fs::perms::owner_exec);
    WriteText(bin / "notes.txt", "left from before");

    CompilerState::Instance().UseIdCounters(&counters);
    programName = "Main";
    BuildTables();
    CObjectFileWriter writer;
    ASSERT_TRUE(WriteAll(writer, bin));
    std::set<std::string> names = test::ObjectFileSet::Read(bin).Names();
    // The same 18 files that the first test lists; anything left from before would raise the
    // number.
    EXPECT_EQ(names.size(), 18u);
    EXPECT_TRUE(names.count("Main.code.o"));
    EXPECT_FALSE(names.count("Old.code.o"));
    EXPECT_FALSE(names.count("stale"));
    EXPECT_FALSE(names.count("notes.txt"));
}

// Both links lead out of the folder: clearing through linkToFolder would delete keep.st, and
// writing through type.o would overwrite it. The links themselves have to go and their targets
// have to stay.
TEST_F(ObjectFileWriterTest, PreparingTheFolderNeverFollowsALink) {
    fs::path outside = temp.Path() / "outside";
    fs::create_directories(outside);
    WriteText(outside / "keep.st", "PROGRAM keep");
    fs::path bin = temp.Path() / "Bin";
    fs::create_directories(bin);
    fs::create_directory_symlink(outside, bin / "linkToFolder");
    fs::create_symlink(outside / "keep.st", bin / "type.o");  // a link where a file goes

    CObjectFileWriter writer;
    ASSERT_TRUE(WriteAll(writer, bin));
    EXPECT_EQ(ReadText(outside / "keep.st"), "PROGRAM keep");
    // symlink_status looks at the link itself; a plain exists would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(bin / "linkToFolder")));
    EXPECT_FALSE(fs::is_symlink(bin / "type.o"));
    EXPECT_TRUE(fs::is_regular_file(bin / "type.o"));
}

// SetOutputDir empties a folder it accepts, so a refusal is what keeps the content in place. It
// must also leave OutputDir empty, so that the writer has no target.
TEST_F(ObjectFileWriterTest, RefusesFoldersItMustNotEmpty) {
    fs::path target = temp.Path() / "sources";
    fs::create_directories(target);
    WriteText(target / "main.st", "PROGRAM main");
    fs::create_directory_symlink(target, temp.Path() / "LinkedBin");
    WriteText(temp.Path() / "file", "a file");

    // A path that ends in a slash or in "/." resolves through the link to its target and then
    // looks like an ordinary folder, which is why the linked folder is tried in three spellings.
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a folder that is a link", (temp.Path() / "LinkedBin").string()},
        {"... also written with a trailing slash", (temp.Path() / "LinkedBin").string() + "/"},
        {"... or ending in a dot", (temp.Path() / "LinkedBin").string() + "/."},
        {"a file", (temp.Path() / "file").string()},
        {"the root", "/"},
        {"a missing parent", (temp.Path() / "missing" / "Bin").string()},
        {"an empty path", ""},
    };
    for (const auto& c : cases) {
        CObjectFileWriter writer;
        EXPECT_FALSE(writer.SetOutputDir(c.path)) << c.what;
        EXPECT_TRUE(writer.OutputDir().empty()) << c.what;
    }
    EXPECT_EQ(ReadText(target / "main.st"), "PROGRAM main");
    EXPECT_EQ(ReadText(temp.Path() / "file"), "a file");
    // Missing parents are not created. A missing last folder is a different case: other tests rely
    // on Bin being created below an existing parent.
    EXPECT_FALSE(fs::exists(temp.Path() / "missing"));
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST_F(ObjectFileWriterTest, BinIsFoundWithoutRegardToCase) {
    fs::path lower = temp.Path() / "bin";
    fs::create_directories(lower);
    WriteText(lower / "old.o", "old");
    CObjectFileWriter writer;
    ASSERT_TRUE(WriteAll(writer, temp.Path() / "Bin"));
    // The folder found on disk wins over the spelling asked for: it is emptied and used, and
    // reported under its own name. The check on "Bin" below needs a file system that tells upper
    // and lower case apart.
    EXPECT_EQ(writer.OutputDir(), lower.string());
    EXPECT_FALSE(fs::exists(lower / "old.o"));
    EXPECT_TRUE(fs::exists(lower / "type.o"));
    EXPECT_FALSE(fs::exists(temp.Path() / "Bin"));

    // Other names keep their case: "Out" is not "out".
    fs::create_directories(temp.Path() / "out");
    // The same writer is used again; a second SetOutputDir replaces the folder chosen before.
    ASSERT_TRUE(writer.SetOutputDir((temp.Path() / "Out").string()));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "Out"));
}

// A file on disk whose bytes do not all arrive (a full disk) is never
// reported as written, also when the lost bytes were flushed before Close.
TEST(DiskObjectFileOutputTest, ABufferThatFailedToReachTheDiskFailsTheClose) {
    test::TempFolder temp;
    const std::vector<uint8_t> chunk(70 * 1024, 0x5A);  // more than one buffer: written before Close
    {
        std::unique_ptr<IObjectFileStream> file = DiskObjectFileOutput().Create((temp.Path() / "big.o").string());
        ASSERT_TRUE(file);
        // Declared after the file was created, so creation is not the step that fails.
        test::FailingWrites full(16);
        EXPECT_FALSE(file->Write(chunk));
        // The failed write has to be remembered, so that Close reports the loss even if nothing is
        // left to flush.
        EXPECT_FALSE(file->Close());
    }
    // The block above has ended the life of full, so this file is written normally and shows the
    // successful path.
    std::unique_ptr<IObjectFileStream> small = DiskObjectFileOutput().Create((temp.Path() / "small.o").string());
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->Write(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(small->Close());
    // Three bytes may stay in a buffer after Write, so the size is checked after Close.
    EXPECT_EQ(fs::file_size(temp.Path() / "small.o"), 3u);
    EXPECT_FALSE(small->Close()) << "closed once only";
}

}  // namespace
}  // namespace plc
