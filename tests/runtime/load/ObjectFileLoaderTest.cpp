/*
 * Checks what a successful load builds from a compiled project: the symbol tables in their slots,
 * the linked chains, the resolved types, the code of each POU and the starting values of instances
 * and globals. Most tests put the sample project's files into a memory source, change or remove
 * some, run LoadAll and then inspect the loader and the shared box sink. The failure tests tell
 * apart files whose loss stops the whole load and POU files whose loss just leaves a part empty.
 * The last tests read real folders, both through the loader and through the disk source by itself.
 */
#include "runtime/load/ObjectFileLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/CompiledProject.h"
#include "runtime/RecordingBoxSink.h"
#include "platform/Bytes.h"
#include "objfile/ObjectFile.h"
#include "objfile/TokenCode.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "support/TempFolder.h"
#include "tools/plcc/PlccTestSupport.h"

namespace plc {
namespace {

using test::CompiledProject;
using test::ObjectFiles;

const char* const kVersionText = "文件版本不正确，请确认文件的正确性";
// 0.1 stored as a 32-bit float and widened again is about 0.1000000015, not the double 0.1. The
// exact comparisons below need this rounded value.
const double kTenthAsFloat = static_cast<double>(0.1f);

class ObjectFileLoaderTest : public ::testing::Test {
protected:
    // Builds the loader without loading. It gets the sink that boxes holds at this moment, so a
    // test that replaces the sink must do so first.
    std::unique_ptr<CObjectFileLoader> Loader(ObjectFiles files) {
        return std::make_unique<CObjectFileLoader>(std::make_shared<CMemoryObjectFileSource>(std::move(files)), boxes);
    }
    // Follows m_pNext to null, so the names come in the order of the links; a chain that closed on
    // itself would not end here.
    static std::vector<std::string> Chain(const CRuntimeNode* first) {
        std::vector<std::string> names;
        for (const CRuntimeNode* n = first; n; n = n->m_pNext) names.push_back(n->m_strName);
        return names;
    }
    static std::vector<std::string> PreOrder(const CRuntimeTable& table) {
        std::vector<std::string> names;
        table.ForEachPreOrder([&](CRuntimeNode& n) { names.push_back(n.m_strName); });
        return names;
    }
    // The file with its header's version bytes replaced.
    static ObjectFiles WithVersion(ObjectFiles files, const std::string& name, uint8_t major) {
        // Byte 256 is the first of the version bytes; the tests put 2 there to get a file the
        // loader turns away.
        files.at(name)[256] = major;
        return files;
    }

    std::shared_ptr<test::RecordingBoxSink> boxes = std::make_shared<test::RecordingBoxSink>();
};

// The pre-order of the globals shows the shape of the search tree, which depends on the order of
// insertion. Names compare by byte, capitals before small letters: after b, c and a, Temps goes
// left of a, Pos left of Temps, Start right of Pos and Mask left of Pos.
TEST_F(ObjectFileLoaderTest, LoadsTheTablesOfACompiledProject) {
    auto loader = Loader(test::SampleProjectFiles());
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    EXPECT_EQ(boxes->Count(), 0u);
    EXPECT_EQ(loader->GetSymbolTable(0), nullptr);
    for (int slot = 1; slot <= 5; ++slot) {
        ASSERT_NE(loader->GetSymbolTable(slot), nullptr) << slot;
        // Slots count from 1 and table kinds from 0, so slot 4 holds kind 3. Slots 0 and 6 lie
        // outside and give null.
        EXPECT_EQ(loader->GetSymbolTable(slot)->m_nKind, slot - 1);
    }
    EXPECT_EQ(loader->GetSymbolTable(6), nullptr);

    // Globals inserted b, c, a, Temps, Pos, Start, Mask.
    EXPECT_EQ(PreOrder(*loader->GetSymbolTable(2)),
              (std::vector<std::string>{"b", "a", "Temps", "Pos", "Mask", "Start", "c"}));
    CRuntimeTable& types = *loader->GetSymbolTable(4);
    ASSERT_NE(types.Lookup("Counter"), nullptr);
    EXPECT_EQ(types.Lookup("Counter")->m_nKind, nkFunctionBlock);
    EXPECT_EQ(types.Lookup("int"), nullptr);
    EXPECT_EQ(loader->GetSymbolTable(3)->Lookup("TRUE")->m_nKind, nkConstant);
    EXPECT_EQ(loader->GetSymbolTable(5)->Lookup("Second")->m_nKind, nkProgram);
}

TEST_F(ObjectFileLoaderTest, NodesAreFoundByTheirIdsAndOnlyThere) {
    auto loader = Loader(test::SampleProjectFiles());
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    CRuntimeNode* main = loader->FindProgramNode("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(loader->GetNodeById(main->m_nId), main);
    // Ids run from 0 to NodeCount() minus 1, and the neighbours on both sides of that range give
    // null.
    EXPECT_EQ(loader->GetNodeById(-1), nullptr);
    EXPECT_EQ(loader->GetNodeById(loader->NodeCount()), nullptr);
    // The program lookup tells case apart and does not find other POUs: Counter is a function
    // block and is entered in the types table.
    EXPECT_EQ(loader->FindProgramNode("main"), nullptr);
    EXPECT_EQ(loader->FindProgramNode("Counter"), nullptr);
}

TEST_F(ObjectFileLoaderTest, BasicTypeSlotsHoldTheStandardRecords) {
    auto loader = Loader(test::SampleProjectFiles());
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    CRuntimeTable& types = *loader->GetSymbolTable(4);
    // The last two rows expect shared records: the ANY_NUM slot holds the record of REAL and the
    // ANY_BIT slot that of DWORD.
    const struct {
        BasicType slot;
        const char* name;
    } slots[] = {{btBOOL, "BOOL"}, {btINT, "INT"},     {btDINT, "DINT"},   {btSINT, "SINT"},
                 {btREAL, "REAL"}, {btTIME, "TIME"},   {btBYTE, "BYTE"},   {btWORD, "WORD"},
                 {btDWORD, "DWORD"}, {btFBCALL, "FBCALL"}, {btANY_NUM, "REAL"}, {btANY_BIT, "DWORD"}};
    for (const auto& s : slots) {
        ASSERT_NE(types.BasicTypeRecord(s.slot), nullptr) << s.name;
        // Compares pointers, since the slot must hold the very record that the name's node points
        // to. The tests below tell types apart by address in the same way, so an equal copy would
        // not do.
        EXPECT_EQ(types.BasicTypeRecord(s.slot), types.Lookup(s.name)->m_pType) << s.name;
    }
    EXPECT_EQ(types.Lookup("ANY_NUM")->m_pType, types.BasicTypeRecord(btREAL));
    EXPECT_EQ(types.BasicTypeRecord(btREAL)->Basic(), btREAL);
    EXPECT_EQ(types.Lookup("DATE")->m_pType->Basic(), btDATE);
}

TEST_F(ObjectFileLoaderTest, ChainsFollowTheFilesAndTypesAreResolved) {
    auto loader = Loader(test::SampleProjectFiles());
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    CRuntimeTable& types = *loader->GetSymbolTable(4);

    CRuntimeNode* point = types.Lookup("Point");
    ASSERT_EQ(point->m_pType->m_nForm, tfStructure);
    EXPECT_EQ(point->m_pType->m_pOwner, point);
    // The chain keeps the order of the file, here x before y, while the member table serves the
    // lookup by name.
    EXPECT_EQ(Chain(point->m_pFirstMember), (std::vector<std::string>{"x", "y"}));
    ASSERT_NE(point->m_pMemberTable, nullptr);
    EXPECT_EQ(point->m_pMemberTable->Lookup("y")->m_pType, types.BasicTypeRecord(btREAL));
    EXPECT_EQ(point->m_pType->m_nCells, 2);

    CRuntimeNode* row = types.Lookup("Row");
    ASSERT_EQ(row->m_pType->m_nForm, tfArray);
    EXPECT_EQ(row->m_pType->m_pElementType, types.BasicTypeRecord(btINT));
    EXPECT_EQ(row->m_pType->m_nLow, 1);
    EXPECT_EQ(row->m_pType->m_nHigh, 3);

    CRuntimeNode* scale = types.Lookup("Scale");
    EXPECT_EQ(scale->m_nKind, nkFunction);
    EXPECT_EQ(Chain(scale->m_pFirstParam), (std::vector<std::string>{"value", "factor"}));
    EXPECT_EQ(Chain(scale->m_pFirstLocal), (std::vector<std::string>{"tmp"}));
    EXPECT_EQ(scale->m_pResultType, types.BasicTypeRecord(btREAL));
    ASSERT_NE(scale->m_pPouTable, nullptr);
    // The function's own name is entered in its table as the result node, though the chains of
    // inputs and locals leave it out.
    EXPECT_EQ(scale->m_pPouTable->Lookup("Scale")->m_nKind, nkFunctionResult);
    // The inputs of a function start at offset 5, because the cells below belong to the frame.
    EXPECT_EQ(scale->m_pFirstParam->CellOffset(), 5);

    CRuntimeNode* counter = types.Lookup("Counter");
    EXPECT_EQ(counter->m_pType->m_nForm, tfPou);
    EXPECT_EQ(counter->m_pType->m_pOwner, counter);
    EXPECT_EQ(Chain(counter->m_pFirstParam), (std::vector<std::string>{"up", "limit", "done", "count"}));
    EXPECT_EQ(counter->m_pType->m_nCells, 4);

    CRuntimeNode* main = loader->FindProgramNode("Main");
    EXPECT_EQ(main->m_pType->m_nForm, tfPou);
    EXPECT_EQ(main->m_pType->m_pOwner, main);
    EXPECT_EQ(Chain(main->m_pFirstParam),
              (std::vector<std::string>{"a", "r", "flags", "p", "w", "cnt", "pts", "level", "grid", "d"}));
    // The temporary i has a chain apart from the ten variables above, and it does not appear in
    // the name list of a Main instance.
    EXPECT_EQ(Chain(main->m_pFirstLocal), (std::vector<std::string>{"i"}));
    EXPECT_EQ(main->m_pFirstLocal->m_nKind, nkTemp);
}

TEST_F(ObjectFileLoaderTest, EveryPouCarriesTheCodeOfItsFile) {
    const ObjectFiles& files = test::SampleProjectFiles();
    auto loader = Loader(files);
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    for (const char* name : {"Main", "Second", "Scale", "Counter"}) {
        SCOPED_TRACE(name);
        // Programs sit in slot 5, functions and function blocks in slot 4, so a name that is no
        // program is looked up among the types.
        CRuntimeNode* pou = loader->FindProgramNode(name);
        if (!pou) pou = loader->GetSymbolTable(4)->Lookup(name);
        ASSERT_NE(pou, nullptr);
        const std::vector<uint8_t>& file = files.at(std::string(name) + ".code.o");
        EXPECT_TRUE(pou->m_bHasCode);
        // The node keeps the stream alone: positions in m_code count from the first byte behind
        // the header.
        EXPECT_EQ(pou->m_code, std::vector<uint8_t>(file.begin() + kObjectHeaderSize, file.end()));
        EXPECT_EQ(GetLeInt32(pou->m_code.data()), tcLINE);
    }
}

TEST_F(ObjectFileLoaderTest, ProgramInstancesAndGlobalsStartFromTheDeclaredValues) {
    auto loader = Loader(test::SampleProjectFiles());
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    CProgramInstance main("Main", loader->FindProgramNode("Main"), loader.get());
    ASSERT_TRUE(main.Init());
    // Arrays are listed by element with their declared bounds, such as flags[2] to flags[4], and
    // cnt by its variables. The list stops at the elements of pts, which are structures and read
    // as kValueNone.
    EXPECT_EQ(main.GetNameList(),
              (std::vector<std::string>{"Main.a", "Main.r", "Main.flags[2]", "Main.flags[3]", "Main.flags[4]",
                                        "Main.w", "Main.cnt.up", "Main.cnt.limit", "Main.cnt.done",
                                        "Main.cnt.count", "Main.pts[1]", "Main.pts[2]", "Main.level", "Main.grid[1]",
                                        "Main.grid[2]", "Main.d"}));
    auto value = [&](const std::string& name) {
        MonitoredValueRecord r{};
        EXPECT_TRUE(main.GetValue(name, r)) << name;
        return r;
    };
    EXPECT_EQ(value("Main.a").IntegerValue(), 7);
    EXPECT_EQ(value("Main.r").RealValue(), kTenthAsFloat);
    EXPECT_EQ(value("Main.w").TextValue(), "0xFF");
    EXPECT_EQ(value("Main.cnt.limit").IntegerValue(), 10);
    EXPECT_EQ(value("Main.pts[2]").kind, kValueNone);
    EXPECT_EQ(value("Main.level").kind, kValueInteger);
    EXPECT_EQ(value("Main.level").IntegerValue(), 50);
    EXPECT_EQ(value("Main.d").IntegerValue(), -3);
    // The structure elements of pts carry their members' initial values.
    const CValueStack& stack = *main.GetStack();
    // The walk relies on pts being in the chain; without it the loop would run into the null at
    // the end.
    const CRuntimeNode* pts = loader->FindProgramNode("Main")->m_pFirstParam;
    while (pts->m_strName != "pts") pts = pts->m_pNext;
    // An element of pts takes two cells, so pts[2] starts two cells behind pts[1]. Its first
    // member lies in that cell and its second in the next, with the initial values 3 and 0.5.
    const uint32_t second = main.FirstVariable() + static_cast<uint32_t>(pts->CellOffset()) + 2;
    EXPECT_EQ(stack.Cell(second)->GetInt(), 3);
    EXPECT_EQ(stack.Cell(second + 1)->GetDouble(), 0.5);
    // The frame follows the last variable.
    EXPECT_EQ(main.FrameBase(), main.FirstVariable() + static_cast<uint32_t>(loader->FindProgramNode("Main")->m_nParamCells));

    CResource resource(loader.get());
    ASSERT_TRUE(resource.CreateGlobals(*loader->GetSymbolTable(2)));
    // The order is the pre-order of the globals table, with Temps spread into its three elements.
    EXPECT_EQ(resource.GetGlobalNameList(), (std::vector<std::string>{"b", "a", "Temps[1]", "Temps[2]", "Temps[3]",
                                                                      "Pos", "Mask", "Start", "c"}));
    MonitoredValueRecord r{};
    ASSERT_TRUE(resource.GetGlobalValue("c", r));
    EXPECT_EQ(r.kind, kValueReal);
    EXPECT_EQ(r.RealValue(), kTenthAsFloat);
    ASSERT_TRUE(resource.GetGlobalValue("a", r));
    EXPECT_EQ(r.kind, kValueBool);
    EXPECT_EQ(r.ByteValue(), 1);
    ASSERT_TRUE(resource.GetGlobalValue("Start", r));
    EXPECT_EQ(r.kind, kValueTime);
    EXPECT_EQ(r.RealValue(), 1000.0);
    ASSERT_TRUE(resource.GetGlobalValue("Mask", r));
    EXPECT_EQ(r.TextValue(), "0xFF");
    ASSERT_TRUE(resource.GetGlobalValue("b", r));
    EXPECT_EQ(r.IntegerValue(), 2);
    // Each global lies at its own offset from the frame base.
    const CRuntimeNode* b = loader->GetSymbolTable(2)->Lookup("b");
    EXPECT_EQ(b->CellOffset(), 5);
    // Offset 5 lands in cell 6, so the frame base of the global stack is cell 1; the 2 found there
    // is the initial value of b.
    EXPECT_EQ(resource.GetGlobalStack()->Cell(6)->GetInt(), 2);
}

TEST_F(ObjectFileLoaderTest, HeaderIsAcceptedByItsVersionBytesAlone) {
    ObjectFiles files = test::SampleProjectFiles();
    for (auto& [name, bytes] : files) {
        // Letters from A to Z repeat over the text part, and byte 259 becomes 7. The load still
        // passes, so neither is held against the file, while a 2 in byte 256 gets it refused.
        for (size_t i = 0; i < kObjectHeaderTextSize; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
        bytes[259] = 7;
    }
    auto loader = Loader(files);
    EXPECT_TRUE(loader->LoadAll()) << loader->LastError();
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ObjectFileLoaderTest, AnotherVersionOfAProjectFileFailsTheLoadWithTheVersionMessage) {
    for (const char* name : {"config.o", "type.o", "typeNode.o", "constVarNode.o", "globalVarNode.o", "progNode.o"}) {
        SCOPED_TRACE(name);
        // The new sink must be in place before Loader is called, so that each file name accounts
        // for exactly one box.
        boxes = std::make_shared<test::RecordingBoxSink>();
        auto loader = Loader(WithVersion(test::SampleProjectFiles(), name, 2));
        EXPECT_FALSE(loader->LoadAll());
        ASSERT_EQ(boxes->Count(), 1u);
        EXPECT_EQ(boxes->Boxes()[0].text, kVersionText);
        EXPECT_EQ(boxes->Boxes()[0].icon, MessageBoxIcon::Error);
        EXPECT_EQ(loader->GetSymbolTable(4), nullptr);  // nothing of the failed load is kept
    }
}

// A missing file is told apart from one of another version: its name goes into LastError, but no
// box is shown. The sink is kept over all rounds, so a box from one round would also fail the
// later ones.
TEST_F(ObjectFileLoaderTest, AMissingProjectFileFailsTheLoadWithoutAMessage) {
    for (const char* name : {"config.o", "type.o", "typeNode.o", "constVarNode.o", "globalVarNode.o", "progNode.o"}) {
        SCOPED_TRACE(name);
        ObjectFiles files = test::SampleProjectFiles();
        files.erase(name);
        auto loader = Loader(files);
        EXPECT_FALSE(loader->LoadAll());
        EXPECT_NE(loader->LastError().find(name), std::string::npos) << loader->LastError();
        EXPECT_EQ(boxes->Count(), 0u);
    }
}

TEST_F(ObjectFileLoaderTest, APouFileOfAnotherVersionCountsAsMissing) {
    // The wrong version still shows its box but does not stop the load: Counter stays in the types
    // table without code. The project files tested above refuse the load instead.
    auto loader = Loader(WithVersion(test::SampleProjectFiles(), "Counter.code.o", 2));
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{kVersionText}));
    CRuntimeNode* counter = loader->GetSymbolTable(4)->Lookup("Counter");
    EXPECT_FALSE(counter->m_bHasCode);
    EXPECT_TRUE(counter->m_code.empty());
}

TEST_F(ObjectFileLoaderTest, MissingPouFilesLeaveTheirPartsEmpty) {
    ObjectFiles files = test::SampleProjectFiles();
    files.erase("Second.code.o");
    // The param file stays, so the chain of inputs is still whole. Without the table file,
    // m_pPouTable is an empty table and not null, so a lookup in it needs no special case.
    files.erase("Scale.local.o");
    files.erase("Scale.table.o");
    auto loader = Loader(files);
    ASSERT_TRUE(loader->LoadAll()) << loader->LastError();
    EXPECT_FALSE(loader->FindProgramNode("Second")->m_bHasCode);
    CRuntimeNode* scale = loader->GetSymbolTable(4)->Lookup("Scale");
    EXPECT_EQ(scale->m_pFirstLocal, nullptr);
    ASSERT_NE(scale->m_pPouTable, nullptr);
    EXPECT_EQ(scale->m_pPouTable->Count(), 0u);
    EXPECT_EQ(Chain(scale->m_pFirstParam), (std::vector<std::string>{"value", "factor"}));
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ObjectFileLoaderTest, ARecordKindWithoutASizeIsNotRead) {
    auto loader = Loader(test::SampleProjectFiles());
    CObjectFileLoader::Records records;
    // LoadFile is called here without LoadAll. Kind 4 has no record size, so the file is turned
    // away by its kind even though type.o exists, and the count stays 0.
    EXPECT_EQ(loader->LoadFile("type.o", 4, records), CObjectFileLoader::FileStatus::Unknown);
    EXPECT_EQ(records.count, 0u);
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"未知的文件类型!"}));
    EXPECT_EQ(loader->LoadFile("type.o", CObjectFileLoader::rkType, records), CObjectFileLoader::FileStatus::Loaded);
    EXPECT_EQ(records.recordSize, kTypeRecordSize);
}

TEST_F(ObjectFileLoaderTest, LoadsFromTheBinFolderOnDisk) {
    CompiledProject compiled;
    ASSERT_TRUE(compiled.Compile(test::SampleProjectSources())) << compiled.Errors();
    CObjectFileLoader loader(compiled.BinDir(), boxes);
    ASSERT_TRUE(loader.LoadAll()) << loader.LastError();
    EXPECT_NE(loader.FindProgramNode("Second"), nullptr);
    // A link in a file's place is not followed.
    std::filesystem::rename(compiled.BinDir() / "type.o", compiled.BinDir() / "type.real");
    std::filesystem::create_symlink(compiled.BinDir() / "type.real", compiled.BinDir() / "type.o");
    EXPECT_FALSE(loader.LoadAll());
}

// The sample project of the repository as plcc compiles it: the system
// library, a structure, an array type, a function, a function block, a
// structured-text program and an instruction-list program.
TEST_F(ObjectFileLoaderTest, LoadsTheSampleProjectCompiledByPlcc) {
    test::TempFolder temp;
    const std::string examples = test::ExamplesDir().string();
    // plcc runs in the temporary folder, so the relative output folder Bin ends up there, where
    // the loader below looks for it.
    test::RunResult run = test::RunPlcc(
        {"-o", "Bin", "--types", examples + "/DataTypes.st", "--globals", examples + "/Globals.st", "--library",
         examples + "/Clamp.st", "--library", examples + "/Debounce.st", "--program", "Heater=" + examples + "/Heater.st",
         "--program", "Blink=" + examples + "/Blink.il", "--system-library", test::SystemLibrary().string()},
        temp.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    CObjectFileLoader loader(temp.Path() / "Bin", boxes);
    ASSERT_TRUE(loader.LoadAll()) << loader.LastError();
    EXPECT_EQ(boxes->Count(), 0u);
    CRuntimeNode* blink = loader.FindProgramNode("Blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->m_bInstructionList);
    EXPECT_TRUE(blink->m_bHasCode);
    CRuntimeNode* mod = loader.GetSymbolTable(4)->Lookup("MOD_FUN");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->m_nKind, nkFunction);
    EXPECT_EQ(mod->m_pResultType, loader.GetSymbolTable(4)->BasicTypeRecord(btINT));

    CResource resource(&loader);
    ASSERT_TRUE(resource.CreateGlobals(*loader.GetSymbolTable(2)));
    MonitoredValueRecord r{};
    ASSERT_TRUE(resource.GetGlobalValue("Temperature", r));
    EXPECT_EQ(r.RealValue(), 20.0);
    // The structured-text and the instruction-list program must both give an instance that can be
    // set up and lists variables.
    for (const char* name : {"Heater", "Blink"}) {
        CProgramInstance instance(name, loader.FindProgramNode(name), &loader);
        EXPECT_TRUE(instance.Init()) << name;
        EXPECT_FALSE(instance.GetNameList().empty()) << name;
    }
}

// The limit includes a file of exactly that size: four bytes pass under a limit of 4, while a
// limit of 3 gives Damaged and not a shortened read.
TEST(DiskObjectFileSourceTest, ReadsWholePlainFilesUpToTheLimitOnly) {
    test::TempFolder temp;
    const std::filesystem::path bin = temp.Path();
    std::ofstream(bin / "four.o", std::ios::binary) << "abcd";
    std::filesystem::create_directory(bin / "folder.o");
    // A link counts as Missing even though its target is readable, while a folder in a file's
    // place is present but no plain file and counts as Damaged.
    std::filesystem::create_symlink(bin / "four.o", bin / "link.o");
    using Result = IObjectFileSource::Result;
    struct Case {
        const char* file;
        uint64_t limit;
        Result result;
    } cases[] = {
        {"four.o", 4, Result::Read},  {"four.o", 3, Result::Damaged}, {"missing.o", 100, Result::Missing},
        {"link.o", 100, Result::Missing}, {"folder.o", 100, Result::Damaged},
    };
    CDiskObjectFileSource source(bin);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(source.Read(c.file, c.limit, bytes), c.result) << c.file << " limit " << c.limit;
        if (c.result == Result::Read) {
            EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
        }
    }
}

}  // namespace
}  // namespace plc
