// The loader on damaged and hostile object files: each defect that would let
// a program read or write outside its cells, or the loader itself run wild,
// refuses the project; truncated, bit-flipped and random files are refused or
// loaded safely, and what loads can be instantiated.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/CompiledProject.h"
#include "runtime/RecordingBoxSink.h"
#include "platform/Bytes.h"
#include "objfile/ObjectFile.h"
#include "objfile/RecordCodec.h"
#include "objfile/TokenCode.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "support/Disassembler.h"

namespace plc {
namespace {

using test::ObjectFiles;

// The records of a node file, and the file rebuilt from them.
std::vector<SymbolNodeImage> Nodes(const ObjectFiles& files, const std::string& name) {
    const std::vector<uint8_t>& file = files.at(name);
    // The division drops a partial record at the end. The file must be at least a header long, or
    // the unsigned difference wraps to a huge count.
    std::vector<SymbolNodeImage> nodes((file.size() - kObjectHeaderSize) / kNodeRecordSize);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_TRUE(DecodeNodeRecord({file.data() + kObjectHeaderSize + i * kNodeRecordSize, kNodeRecordSize}, nodes[i]));
    return nodes;
}
// Cuts the file back to its header, so its version bytes stay valid, and appends the records in
// vector order; the file grows or shrinks with the vector. A node that cannot be encoded ends this
// helper with a fatal failure, but the caller runs on.
void SetNodes(ObjectFiles& files, const std::string& name, const std::vector<SymbolNodeImage>& nodes) {
    std::vector<uint8_t>& file = files.at(name);
    file.resize(kObjectHeaderSize);
    for (const SymbolNodeImage& node : nodes) {
        NodeRecordBytes bytes;
        ASSERT_TRUE(EncodeNodeRecord(node, bytes));
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
}
std::vector<TypeRecordImage> Types(const ObjectFiles& files) {
    const std::vector<uint8_t>& file = files.at("type.o");
    std::vector<TypeRecordImage> types((file.size() - kObjectHeaderSize) / kTypeRecordSize);
    for (size_t i = 0; i < types.size(); ++i)
        DecodeTypeRecord({file.data() + kObjectHeaderSize + i * kTypeRecordSize, kTypeRecordSize}, types[i]);
    return types;
}
void SetTypes(ObjectFiles& files, const std::vector<TypeRecordImage>& types) {
    std::vector<uint8_t>& file = files.at("type.o");
    file.resize(kObjectHeaderSize);
    for (const TypeRecordImage& type : types) {
        TypeRecordBytes bytes = EncodeTypeRecord(type);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
}
// Replaces all config records, so a case must list each one it wants kept. Record 0 carries the
// node count: {{0, 100}, {0, 200}} states it twice, and {{1, 3}} leaves it out.
void SetConfig(ObjectFiles& files, const std::vector<ConfigRecord>& records) {
    std::vector<uint8_t>& file = files.at("config.o");
    file.resize(kObjectHeaderSize);
    for (const ConfigRecord& record : records) {
        ConfigRecordBytes bytes = EncodeConfigRecord(record);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
}

// Edits the first record of a node file that has the name.
void EditNode(ObjectFiles& files, const std::string& file, const std::string& name,
              const std::function<void(SymbolNodeImage&)>& edit) {
    // Decodes the whole file, edits one node and encodes everything again. Later nodes of the same
    // name are left alone, and a name that is not found fails the test, so no case goes on with an
    // undamaged file unnoticed.
    std::vector<SymbolNodeImage> nodes = Nodes(files, file);
    for (SymbolNodeImage& node : nodes)
        if (node.name == name) {
            edit(node);
            SetNodes(files, file, nodes);
            return;
        }
    ADD_FAILURE() << name << " not in " << file;
}
// Takes the id from the name's node in typeNode.o, since EditType selects records by id. After a
// missing name the recorded failure already marks the test as failed; the -1 just ends the helper.
int32_t TypeIdOf(const ObjectFiles& files, const std::string& typeName) {
    for (const SymbolNodeImage& node : Nodes(files, "typeNode.o"))
        if (node.name == typeName) return node.typeId;
    ADD_FAILURE() << typeName;
    return -1;
}
// Edits each record with the id, not just the first, so repeated copies stay alike and do not
// cause the refusal for two different records of one id.
void EditType(ObjectFiles& files, int32_t id, const std::function<void(TypeRecordImage&)>& edit) {
    std::vector<TypeRecordImage> types = Types(files);
    for (TypeRecordImage& type : types)
        if (type.id == id) edit(type);
    SetTypes(files, types);
}
std::vector<uint8_t>& Code(ObjectFiles& files, const std::string& pou) { return files.at(pou + ".code.o"); }

// The byte position in a POU's stream of its first item of a kind (and, for
// a token, of that code), found by reading the stream as the reader does.
uint32_t FindInCode(const ObjectFiles& files, const std::string& pou, test::WordKind kind, int32_t token = -1) {
    const std::vector<uint8_t>& file = files.at(pou + ".code.o");
    // Without the header, the addresses from the disassembler are positions in the stream, which
    // is the base that PutCodeWord expects.
    const std::vector<uint8_t> code(file.begin() + kObjectHeaderSize, file.end());
    // A negative token matches the first item of the kind whatever its value.
    for (const test::StreamItem& item : test::Disassemble(code))
        if (item.kind == kind && (token < 0 || item.value == token)) return item.address;
    ADD_FAILURE() << "nothing of that kind in " << pou;
    return 0;
}
uint32_t FindToken(const ObjectFiles& files, const std::string& pou, int32_t token) {
    return FindInCode(files, pou, test::WordKind::Token, token);
}
// Puts a word into a code file at a byte position of its stream.
void PutCodeWord(ObjectFiles& files, const std::string& pou, size_t at, int32_t word) {
    // Overwrites four bytes in place, so the stream keeps its length and the other items keep
    // their positions. The position must leave room for a whole word.
    PutLeInt32(Code(files, pou).data() + kObjectHeaderSize + at, word);
}

// Keeps the loader after Load so that a test can look at its LastError and tables. The box sink is
// shared with the loader; a test that counts boxes over several loads puts a new sink in place
// before each Load.
class ObjectFileDamageTest : public ::testing::Test {
protected:
    bool Load(ObjectFiles files) {
        loader = std::make_unique<CObjectFileLoader>(std::make_shared<CMemoryObjectFileSource>(std::move(files)), boxes);
        return loader->LoadAll();
    }
    // What a task would do with a loaded project: globals, every program,
    // every value read.
    void Exercise() {
        // Needs a Load that returned true, since the tables are dereferenced unchecked. The
        // resource and the instances are given the loader's plain pointer and end within this
        // call, before the loader can be replaced.
        CResource resource(loader.get());
        // Refusing to create the globals is an accepted outcome for a damaged project; once they
        // are created, every listed name must be readable.
        if (resource.CreateGlobals(*loader->GetSymbolTable(CObjectFileLoader::slotGlobals))) {
            for (const std::string& name : resource.GetGlobalNameList()) {
                MonitoredValueRecord r{};
                EXPECT_TRUE(resource.GetGlobalValue(name, r));
                resource.SetGlobalValue(name, "1");
            }
        }
        loader->GetSymbolTable(CObjectFileLoader::slotPrograms)->ForEachPreOrder([&](CRuntimeNode& node) {
            if (node.m_nKind != nkProgram) return;
            CProgramInstance instance(node.m_strName, &node, loader.get());
            // A program that cannot be set up is skipped without a failure, but an instance that
            // reports success must answer for every name it lists.
            if (!instance.Init()) return;
            for (const std::string& name : instance.GetNameList()) {
                MonitoredValueRecord r{};
                EXPECT_TRUE(instance.GetValue(name, r));
            }
        });
    }

    std::shared_ptr<test::RecordingBoxSink> boxes = std::make_shared<test::RecordingBoxSink>();
    std::unique_ptr<CObjectFileLoader> loader;
};

// The control for the tests below: if the sample itself did not load, a refusal there would prove
// nothing about the damage.
TEST_F(ObjectFileDamageTest, TheUndamagedProjectLoads) {
    ASSERT_TRUE(Load(test::SampleProjectFiles())) << loader->LastError();
    Exercise();
}

// One defect per case; each refuses the whole project with a message that
// names it.
TEST_F(ObjectFileDamageTest, EachDefectRefusesTheProject) {
    // A case damages a fresh copy of the sample project. Matching a piece of the message helps to
    // show that the intended check refused the file, and not some other one.
    struct Case {
        const char* what;
        std::function<void(ObjectFiles&)> damage;
        const char* reason;  // a part of LastError
    };
    const std::vector<Case> cases = {
        {"negative node count", [](ObjectFiles& f) { SetConfig(f, {{0, -1}, {1, 3}}); }, "node count"},
        {"huge node count", [](ObjectFiles& f) { SetConfig(f, {{0, 1 << 30}}); }, "node count"},
        {"no node count", [](ObjectFiles& f) { SetConfig(f, {{1, 3}}); }, "no node count"},
        {"node count twice", [](ObjectFiles& f) { SetConfig(f, {{0, 100}, {0, 200}}); }, "twice"},
        {"config.o cut inside a record", [](ObjectFiles& f) { f.at("config.o").pop_back(); }, "config.o"},
        {"type.o cut inside a record", [](ObjectFiles& f) { f.at("type.o").pop_back(); }, "type.o"},
        {"node file cut inside a record", [](ObjectFiles& f) { f.at("globalVarNode.o").pop_back(); },
         "globalVarNode.o"},
        {"name without its end",
         [](ObjectFiles& f) {
             // The name starts 24 bytes into a record. Filling all kNodeNameSize bytes of the
             // first record's name leaves no end mark in it.
             std::vector<uint8_t>& file = f.at("globalVarNode.o");
             for (size_t i = 0; i < kNodeNameSize; ++i) file[kObjectHeaderSize + 24 + i] = 'n';
         },
         "name"},
        {"unknown node kind", [](ObjectFiles& f) { EditNode(f, "globalVarNode.o", "b", [](auto& n) { n.kind = 99; }); },
         "kind"},
        {"a program variable among the globals",
         [](ObjectFiles& f) { EditNode(f, "globalVarNode.o", "b", [](auto& n) { n.kind = nkLocal; }); }, "kind"},
        {"a program among the types",
         [](ObjectFiles& f) { EditNode(f, "typeNode.o", "Counter", [](auto& n) { n.kind = nkProgram; }); }, "kind"},
        {"a type id type.o lacks",
         [](ObjectFiles& f) { EditNode(f, "globalVarNode.o", "b", [](auto& n) { n.typeId = 9999; }); }, "9999"},
        {"a global on the frame cells",
         [](ObjectFiles& f) { EditNode(f, "globalVarNode.o", "b", [](auto& n) { n.value.SetInt(2); }); }, "global"},
        {"a global beyond the stack",
         [](ObjectFiles& f) { EditNode(f, "globalVarNode.o", "Temps", [](auto& n) { n.value.SetInt(16382); }); },
         "global"},
        {"two globals on one cell",
         [](ObjectFiles& f) {
             // Temps covers three cells, one for each element, so its offset plus 1 hits the
             // middle element. A check that compared just the first cells of two globals would
             // miss this overlap.
             int32_t temps = 0;
             for (const auto& n : Nodes(f, "globalVarNode.o"))
                 if (n.name == "Temps") temps = n.Value();
             EditNode(f, "globalVarNode.o", "b", [&](auto& n) { n.value.SetInt(temps + 1); });
         },
         "global"},
        {"an array with fewer cells than its elements",
         [](ObjectFiles& f) { EditType(f, TypeIdOf(f, "Row"), [](auto& t) { t.cells = 2; }); }, "fewer cells"},
        {"an array whose count disagrees with its bounds",
         [](ObjectFiles& f) { EditType(f, TypeIdOf(f, "Row"), [](auto& t) { t.fields[4] = 4; }); }, "bounds"},
        {"an array of a huge count",
         [](ObjectFiles& f) {
             // Fields 2 and 3 are the bounds and field 4 the count. These bounds span 2^32
             // elements, more than 32 bits can count: high minus low wraps to -1, the very number
             // put in the count, so a check in 32-bit arithmetic could be misled.
             EditType(f, TypeIdOf(f, "Row"), [](auto& t) {
                 t.fields[2] = INT32_MIN;
                 t.fields[3] = INT32_MAX;
                 t.fields[4] = -1;
             });
         },
         "bounds"},
        {"an array without its element type",
         [](ObjectFiles& f) { EditType(f, TypeIdOf(f, "Row"), [](auto& t) { t.fields[0] = 5555; }); }, "element"},
        {"a scalar of two cells",
         [](ObjectFiles& f) { EditType(f, TypeIdOf(f, "INT"), [](auto& t) { t.cells = 2; }); }, "scalar"},
        {"a type of an unknown form",
         [](ObjectFiles& f) { EditType(f, TypeIdOf(f, "Row"), [](auto& t) { t.form = 6; }); }, "form"},
        {"a type of too many cells",
         [](ObjectFiles& f) { EditType(f, TypeIdOf(f, "Point"), [](auto& t) { t.cells = 20000; }); }, "cells"},
        {"two different records of one id",
         [](ObjectFiles& f) {
             // The copy keeps the id of record 1 and gets another number of cells, so one id would
             // stand for two sizes.
             std::vector<TypeRecordImage> types = Types(f);
             types.push_back(types[1]);
             types.back().cells = 7;
             SetTypes(f, types);
         },
         "two different records"},
        {"a member outside its structure",
         [](ObjectFiles& f) { EditNode(f, "Point.struct.o", "y", [](auto& n) { n.value.SetInt(2); }); }, "member"},
        {"two members on one cell",
         [](ObjectFiles& f) { EditNode(f, "Point.struct.o", "y", [](auto& n) { n.value.SetInt(0); }); }, "member"},
        {"an instance variable outside its instance",
         [](ObjectFiles& f) {
             // Counter takes four cells, offsets 0 to 3, so 5 lies outside. The variable is stored
             // in both the param and the table file, and both must change alike, or the refusal
             // would be for a node with different contents.
             EditNode(f, "Counter.param.o", "count", [](auto& n) { n.value.SetInt(5); });
             EditNode(f, "Counter.table.o", "count", [](auto& n) { n.value.SetInt(5); });
         },
         "count"},
        {"a function input on the frame cells",
         [](ObjectFiles& f) {
             // The first input of Scale normally has offset 5; 1 puts it among the frame cells
             // below. Both copies are edited here too, so that they agree.
             EditNode(f, "Scale.param.o", "value", [](auto& n) { n.value.SetInt(1); });
             EditNode(f, "Scale.table.o", "value", [](auto& n) { n.value.SetInt(1); });
         },
         "frame"},
        {"a node unlike its other copy",
         [](ObjectFiles& f) { EditNode(f, "Counter.param.o", "count", [](auto& n) { n.initial.SetInt(9); }); },
         "different contents"},
        {"a node twice in one table",
         [](ObjectFiles& f) {
             // The added node is an exact copy, so its contents agree and the refusal comes from
             // entering one node in a name table a second time.
             std::vector<SymbolNodeImage> nodes = Nodes(f, "globalVarNode.o");
             nodes.push_back(nodes.front());
             SetNodes(f, "globalVarNode.o", nodes);
         },
         "two name tables"},
        {"a node twice in one chain",
         [](ObjectFiles& f) {
             // The same repeat in a param file, which is linked into a chain. A node has a single
             // next pointer, so linking the first node again at the end would bend the chain into
             // a ring.
             std::vector<SymbolNodeImage> nodes = Nodes(f, "Counter.param.o");
             nodes.push_back(nodes.front());
             SetNodes(f, "Counter.param.o", nodes);
         },
         "two chains"},
        {"a type that contains itself",
         [](ObjectFiles& f) {
             // An instance of no cells whose variables are instances of itself.
             const int32_t counter = TypeIdOf(f, "Counter");
             // With no cells, the variables at offset 0 neither leave the instance nor overlap, so
             // the cell checks have nothing to refuse and the nesting itself must be found.
             EditType(f, counter, [](auto& t) { t.cells = 0; });
             for (const char* file : {"Counter.param.o", "Counter.table.o"})
                 for (const char* var : {"up", "limit", "done", "count"})
                     EditNode(f, file, var, [&](auto& n) {
                         n.typeId = counter;
                         n.value.SetInt(0);
                     });
         },
         "contains itself"},
        {"a POU whose name is a path",
         [](ObjectFiles& f) { EditNode(f, "progNode.o", "Main", [](auto& n) { n.name = "../Main"; }); }, "name"},
        {"code cut inside a word", [](ObjectFiles& f) { Code(f, "Main").resize(Code(f, "Main").size() - 6); },
         "Main.code.o"},
        {"code without its closing word",
         [](ObjectFiles& f) {
             // The cut falls just before the END_PROGRAM word, at a word boundary. The case above
             // removes 6 bytes instead, which is no multiple of the four-byte word and so leaves a
             // piece of one.
             Code(f, "Main").resize(kObjectHeaderSize + FindToken(f, "Main", tcEND_PROGRAM));
         },
         "closing word"},
        {"a location leading outside the stream",
         [](ObjectFiles& f) { PutCodeWord(f, "Main", FindInCode(f, "Main", test::WordKind::Offset), 1 << 20); },
         "location"},
        {"a location leading backwards",
         [](ObjectFiles& f) { PutCodeWord(f, "Main", FindInCode(f, "Main", test::WordKind::Offset), -8); },
         "location"},
        {"a CASE row leading outside its arms",
         [](ObjectFiles& f) { PutCodeWord(f, "Main", FindInCode(f, "Main", test::WordKind::CaseOffset), 400); },
         "CASE row"},
        {"a CASE table longer than the stream",
         [](ObjectFiles& f) { PutCodeWord(f, "Main", FindInCode(f, "Main", test::WordKind::CaseCount), 1 << 24); },
         "CASE table"},
        {"END_IF without IF",
         [](ObjectFiles& f) { PutCodeWord(f, "Counter", FindToken(f, "Counter", tcIF), tcTHEN); }, "END_IF"},
        {"a word that is no token",
         [](ObjectFiles& f) { PutCodeWord(f, "Counter", FindToken(f, "Counter", tcIF), 68); }, "token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectFiles files = test::SampleProjectFiles();
        c.damage(files);
        // Must come before Load, which passes the sink to the loader; then the count of one below
        // belongs to this case alone.
        boxes = std::make_shared<test::RecordingBoxSink>();
        EXPECT_FALSE(Load(files));
        EXPECT_NE(loader->LastError().find(c.reason), std::string::npos) << loader->LastError();
        // A refused project is said so, with the reason.
        ASSERT_EQ(boxes->Count(), 1u);
        EXPECT_EQ(boxes->Texts()[0].rfind("对象文件无效，工程未装载：", 0), 0u);
        EXPECT_EQ(loader->GetSymbolTable(CObjectFileLoader::slotTypes), nullptr);
    }
}

TEST_F(ObjectFileDamageTest, RecordsOutsideTheNodeTableAreIgnored) {
    ObjectFiles files = test::SampleProjectFiles();
    std::vector<SymbolNodeImage> globals = Nodes(files, "globalVarNode.o");
    // The stray is a copy of the first global and so lies on the same cell. Were it taken in, the
    // load would be refused for two globals on one cell, so its success shows that the record was
    // dropped first.
    SymbolNodeImage stray = globals.front();
    stray.name = "stray";
    for (int32_t id : {-1, INT32_MAX}) {
        stray.id = id;
        globals.push_back(stray);
    }
    SetNodes(files, "globalVarNode.o", globals);
    ASSERT_TRUE(Load(files)) << loader->LastError();
    EXPECT_EQ(loader->GetSymbolTable(CObjectFileLoader::slotGlobals)->Lookup("stray"), nullptr);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ObjectFileDamageTest, AFileTheSourceCannotReadWholeRefusesTheProject) {
    // Acts as a source that finds type.o but cannot deliver all of it, and passes the other files
    // through to the memory source.
    class DamagedType : public CMemoryObjectFileSource {
    public:
        using CMemoryObjectFileSource::CMemoryObjectFileSource;
        Result Read(const std::string& fileName, uint64_t limit, std::vector<uint8_t>& bytes) override {
            if (fileName == "type.o") return Result::Damaged;
            return CMemoryObjectFileSource::Read(fileName, limit, bytes);
        }
    };
    loader = std::make_unique<CObjectFileLoader>(std::make_shared<DamagedType>(test::SampleProjectFiles()), boxes);
    EXPECT_FALSE(loader->LoadAll());
    // Damage is reported in a box, unlike a project file that is merely missing, which fails the
    // load without one.
    EXPECT_EQ(boxes->Count(), 1u);
}

// Truncated, bit-flipped and random files, every file of the project in turn:
// the load either refuses or gives a project that instantiates safely.
TEST_F(ObjectFileDamageTest, TruncatedFlippedAndRandomFilesNeverHarmTheLoader) {
    // The fixed seed gives the same damage on each run, so a failure can be repeated; changing the
    // order or number of draws changes the damage that follows.
    std::mt19937 random(20240611);
    const ObjectFiles& intact = test::SampleProjectFiles();
    size_t loaded = 0;
    size_t refused = 0;
    // Either outcome is accepted, but a loaded project must get through Exercise and a refused one
    // must give a reason.
    auto attempt = [&](const ObjectFiles& files) {
        boxes = std::make_shared<test::RecordingBoxSink>();
        if (Load(files)) {
            ++loaded;
            Exercise();
        } else {
            ++refused;
            EXPECT_FALSE(loader->LastError().empty());
        }
    };
    for (const auto& [name, bytes] : intact) {
        SCOPED_TRACE(name);
        for (size_t cut : {size_t{0}, size_t{1}, size_t{259}, size_t{260}, size_t{261}, bytes.size() / 2,
                           bytes.size() - 1}) {
            // A cut at or past the end would leave the file whole or make resize pad it with
            // zeros, which is no truncation.
            if (cut >= bytes.size()) continue;
            ObjectFiles files = intact;
            files[name].resize(cut);
            attempt(files);
        }
        for (int flip = 0; flip < 40; ++flip) {
            ObjectFiles files = intact;
            std::vector<uint8_t>& file = files[name];
            // The header is spared, since a changed version byte could end the load at the version
            // check and leave the records untested. The file must hold at least one byte behind
            // its header, as a remainder by zero is undefined.
            const size_t at = kObjectHeaderSize + random() % (file.size() - kObjectHeaderSize);
            file[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            attempt(files);
        }
        for (int noise = 0; noise < 5; ++noise) {
            ObjectFiles files = intact;
            std::vector<uint8_t>& file = files[name];
            // Header and length stay as they were, so the file still holds whole records and the
            // random bytes reach the code that decodes them.
            for (size_t i = kObjectHeaderSize; i < file.size(); ++i) file[i] = static_cast<uint8_t>(random());
            attempt(files);
        }
    }
    // Both outcomes occur: flips of unused bytes load, most damage is refused.
    EXPECT_GT(loaded, 0u);
    // Together with the check above, this rules out a loader that accepts everything or refuses
    // everything, which the loop alone would let pass.
    EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace plc
