#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace plc {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void AppendI32(Bytes& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

template <class F>
Bytes Stored(F&& write) {
    CMemFile mem;
    CArchive ar(mem, CArchive::store);
    write(ar);
    return mem.GetBytes();
}

CArchiveException::Cause LoadCause(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    try {
        read(ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

// Test classes: a point with two numbers, in the two schemas of the diagram
// files, and a versionable one that records the schema it was read with.
struct CTestVar : CObject {
    static const CRuntimeClass classCTestVar;
    int32_t x = 0, y = 0;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCTestVar; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteI32(x);
            ar.WriteI32(y);
        } else {
            x = ar.ReadI32();
            y = ar.ReadI32();
        }
    }
};
const CRuntimeClass CTestVar::classCTestVar = MakeRuntimeClass<CTestVar>("CFBDVar", 2);

struct CTestLine : CTestVar {
    static const CRuntimeClass classCTestLine;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCTestLine; }
};
const CRuntimeClass CTestLine::classCTestLine = MakeRuntimeClass<CTestLine>("CFBDLine", 2);

struct CTestVersioned : CObject {
    static const CRuntimeClass classCTestVersioned;
    uint16_t schemaSeen = 0;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCTestVersioned; }
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) schemaSeen = ar.GetObjectSchema();
    }
};
const CRuntimeClass CTestVersioned::classCTestVersioned = MakeRuntimeClass<CTestVersioned>("CVersioned", 3, true);

struct CTestEmpty : CObject {
    static const CRuntimeClass classA, classB;
    const CRuntimeClass* GetRuntimeClass() const override { return &classA; }
    void Serialize(CArchive&) override {}
};
struct CTestEmptyB : CTestEmpty {
    const CRuntimeClass* GetRuntimeClass() const override { return &classB; }
};
const CRuntimeClass CTestEmpty::classA = MakeRuntimeClass<CTestEmpty>("A", 1);
const CRuntimeClass CTestEmpty::classB = MakeRuntimeClass<CTestEmptyB>("B", 1);

// A ladder coil as the ladder file stores it.
struct CTestCoil : CObject {
    static const CRuntimeClass classCCoil;
    int32_t a = -1, b = -1, kind = 0, type = 0, relation = 1, width = 1, height = 1;
    std::string name;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCCoil; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteI32(a);
            ar.WriteI32(b);
            ar.WriteString(name);
            for (int32_t v : {kind, type, relation, width, height}) ar.WriteI32(v);
        } else {
            a = ar.ReadI32();
            b = ar.ReadI32();
            name = ar.ReadString();
            for (int32_t* v : {&kind, &type, &relation, &width, &height}) *v = ar.ReadI32();
        }
    }
};
const CRuntimeClass CTestCoil::classCCoil = MakeRuntimeClass<CTestCoil>("CCoil", 1);

const CRuntimeClass* const kFbdClasses[] = {&CTestVar::classCTestVar, &CTestLine::classCTestLine};
const CRuntimeClass* const kCoilClasses[] = {&CTestCoil::classCCoil};

TEST(ArchiveTest, NumbersAreLittleEndianAndUnaligned) {
    Bytes bytes = Stored([](CArchive& ar) {
        ar.WriteU8(0x12);
        ar.WriteU16(0x3456);
        ar.WriteI32(-2);
        ar.WriteU32(0x89ABCDEF);
        ar.Write("xy", 2);
    });
    EXPECT_EQ(bytes, B({0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 'x', 'y'}));
    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadU8(), 0x12);
    EXPECT_EQ(ar.ReadU16(), 0x3456);
    EXPECT_EQ(ar.ReadI32(), -2);
    EXPECT_EQ(ar.ReadU32(), 0x89ABCDEFu);
    char xy[2];
    ar.Read(xy, 2);
    EXPECT_EQ(std::string(xy, 2), "xy");
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ArchiveTest, StringPrefixByLength) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, B({0x00})},
        {254, B({0xFE})},
        {255, B({0xFF, 0xFF, 0x00})},
        {65533, B({0xFF, 0xFD, 0xFF})},
        {65534, B({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, B({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'a');
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
        Bytes bytes = Stored([&](CArchive& ar) { ar.WriteString(text); });
        Bytes expected = c.prefix;
        Append(expected, text);
        EXPECT_EQ(bytes, expected);
        CMemFile mem(bytes);
        CArchive ar(mem, CArchive::load);
        EXPECT_EQ(ar.ReadString(), text);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    }
}

TEST(ArchiveTest, StringKeepsGbkBytes) {
    const std::string text = "工程";
    Bytes bytes = Stored([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(bytes, B({0x04, 0xB9, 0xA4, 0xB3, 0xCC}));
}

TEST(ArchiveTest, CountsBelowAndFromFFFF) {
    Bytes bytes = Stored([](CArchive& ar) {
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
    });
    EXPECT_EQ(bytes, B({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    // Read back with enough bytes behind them.
    bytes.resize(bytes.size() + 0xFFFF + 0xFFFE, 0);
    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
}

// The FBD example: no notes, then two variables and a line.
TEST(ArchiveTest, FirstAndLaterObjectsOfAClassShareOneRunningIndex) {
    CTestVar v1, v2;
    v1.x = 1;
    v2.x = 2;
    CTestLine l1, l2;
    l1.x = 3;
    Bytes bytes = Stored([&](CArchive& ar) {
        ar.WriteCount(0);
        ar.WriteCount(3);
        ar.WriteObject(v1);
        ar.WriteObject(v2);
        ar.WriteObject(l1);
        ar.WriteObject(l2);  // class #4, so its tag is 0x8004
        ar.WriteObject(v1);  // a new object of class #1
    });
    Bytes expected = B({0x00, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00});
    Append(expected, "CFBDVar");
    AppendI32(expected, 1);
    AppendI32(expected, 0);
    Append(expected, B({0x01, 0x80}));
    AppendI32(expected, 2);
    AppendI32(expected, 0);
    Append(expected, B({0xFF, 0xFF, 0x02, 0x00, 0x08, 0x00}));
    Append(expected, "CFBDLine");
    AppendI32(expected, 3);
    AppendI32(expected, 0);
    Append(expected, B({0x04, 0x80}));
    AppendI32(expected, 0);
    AppendI32(expected, 0);
    Append(expected, B({0x01, 0x80}));
    AppendI32(expected, 1);
    AppendI32(expected, 0);
    EXPECT_EQ(bytes, expected);

    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), 0u);
    EXPECT_EQ(ar.ReadCount(), 3u);
    std::vector<std::unique_ptr<CObject>> read;
    for (int i = 0; i < 5; ++i) read.push_back(ar.ReadObject(kFbdClasses));
    EXPECT_EQ(ar.GetRemaining(), 0u);
    const CRuntimeClass* classes[] = {&CTestVar::classCTestVar, &CTestVar::classCTestVar, &CTestLine::classCTestLine,
                                      &CTestLine::classCTestLine, &CTestVar::classCTestVar};
    const int xs[] = {1, 2, 3, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(read[i]->GetRuntimeClass(), classes[i]);
        EXPECT_EQ(static_cast<CTestVar&>(*read[i]).x, xs[i]);
    }
}

TEST(ArchiveTest, ClassIndexFrom7FFFTakesTheLongTag) {
    // Class A is #1 and 0x7FFD objects of it take #2 to #0x7FFE, so class B
    // takes #0x7FFF and its second object needs the long tag.
    CTestEmpty a;
    CTestEmptyB b;
    Bytes bytes = Stored([&](CArchive& ar) {
        for (int i = 0; i < 0x7FFD; ++i) ar.WriteObject(a);
        ar.WriteObject(b);
        ar.WriteObject(b);
    });
    Bytes expected = B({0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 'B', 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80});
    EXPECT_EQ(Bytes(bytes.end() - 13, bytes.end()), expected);
    // The last class-A object before B uses the short tag 0x8001.
    EXPECT_EQ(Bytes(bytes.end() - 15, bytes.end() - 13), B({0x01, 0x80}));

    const CRuntimeClass* const accepted[] = {&CTestEmpty::classA, &CTestEmpty::classB};
    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    for (int i = 0; i < 0x7FFD; ++i) ASSERT_EQ(ar.ReadObject(accepted)->GetRuntimeClass(), &CTestEmpty::classA);
    EXPECT_EQ(ar.ReadObject(accepted)->GetRuntimeClass(), &CTestEmpty::classB);
    EXPECT_EQ(ar.ReadObject(accepted)->GetRuntimeClass(), &CTestEmpty::classB);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

Bytes LadderHeader() {
    Bytes bytes;
    Append(bytes, "LADDER");
    Append(bytes, B({0x01, 0x00, 0x00, 0x01}));
    Append(bytes, "Vorna Automation Co. Ltd");
    bytes.resize(100, 0);
    return bytes;
}

void WriteLadderHeader(CArchive& ar) {
    Bytes header = LadderHeader();
    ar.Write(header.data(), header.size());
}

TEST(ArchiveTest, LadderOneCoilFixture) {
    CTestCoil coil;
    coil.name = "t001";
    Bytes bytes = Stored([&](CArchive& ar) {
        WriteLadderHeader(ar);
        ar.WriteI32(1);
        ar.WriteCount(1);
        ar.WriteObject(coil);
    });
    Bytes expected = LadderHeader();
    Append(expected, B({0x01, 0, 0, 0, 0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00}));
    Append(expected, "CCoil");
    AppendI32(expected, -1);
    AppendI32(expected, -1);
    Append(expected, B({0x04}));
    Append(expected, "t001");
    for (int v : {0, 0, 1, 1, 1}) AppendI32(expected, v);
    ASSERT_EQ(expected.size(), 150u);
    EXPECT_EQ(bytes, expected);

    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    Bytes header(100);
    ar.Read(header.data(), header.size());
    EXPECT_EQ(ar.ReadI32(), 1);
    EXPECT_EQ(ar.ReadCount(), 1u);
    auto obj = ar.ReadObject(kCoilClasses);
    auto& read = static_cast<CTestCoil&>(*obj);
    EXPECT_EQ(read.name, "t001");
    EXPECT_EQ(read.relation, 1);
    EXPECT_EQ(read.a, -1);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

void ReadLadder(CArchive& ar) {
    Bytes header(100);
    ar.Read(header.data(), header.size());
    int32_t rungs = ar.ReadI32();
    for (int32_t r = 0; r < rungs; ++r) {
        uint32_t n = ar.ReadCount();
        for (uint32_t i = 0; i < n; ++i) ar.ReadObject(kCoilClasses);
    }
}

TEST(ArchiveTest, ACutAtEveryOffsetIsEndOfFile) {
    CTestCoil coil;
    coil.name = "t001";
    Bytes bytes = Stored([&](CArchive& ar) {
        WriteLadderHeader(ar);
        ar.WriteI32(2);
        for (int r = 0; r < 2; ++r) {
            ar.WriteCount(1);
            ar.WriteObject(coil);
        }
    });
    EXPECT_EQ(LoadCause(bytes, ReadLadder), CArchiveException::none);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(LoadCause(Bytes(bytes.begin(), bytes.begin() + cut), ReadLadder), CArchiveException::endOfFile);
    }
}

TEST(ArchiveTest, MalformedInputRaisesItsException) {
    auto readString = [](CArchive& ar) { ar.ReadString(); };
    auto readObjects = [](CArchive& ar) {
        while (ar.GetRemaining()) ar.ReadObject(kFbdClasses);
    };
    Bytes varClass = B({0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00});
    Append(varClass, "CFBDVar");
    Append(varClass, Bytes(8, 0));

    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        CArchiveException::Cause cause;
    };
    std::vector<Case> cases = {
        {"u16 length 0xFFFE", B({0xFF, 0xFE, 0xFF, 'a', 'b'}), readString, CArchiveException::badString},
        {"u32 length 0xFFFFFFFF in 20 bytes",
         [] {
             Bytes b = B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
             b.resize(20, 'x');
             return b;
         }(),
         readString, CArchiveException::endOfFile},
        {"u16 length beyond the bytes", B({0xFF, 0x00, 0x01, 'a'}), readString, CArchiveException::endOfFile},
        {"count beyond the bytes", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}),
         [](CArchive& ar) { ar.ReadCount(); }, CArchiveException::endOfFile},
        {"unknown class",
         [] {
             Bytes b = B({0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00});
             Append(b, "COther");
             return b;
         }(),
         readObjects, CArchiveException::badClass},
        {"empty class name", B({0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}), readObjects, CArchiveException::badClass},
        {"class name of 65 bytes",
         [] {
             Bytes b = B({0xFF, 0xFF, 0x02, 0x00, 65, 0x00});
             b.resize(b.size() + 65, 'A');
             return b;
         }(),
         readObjects, CArchiveException::badClass},
        {"class name that is not ASCII",
         [] {
             Bytes b = B({0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00});
             Append(b, "CFBDVa\xB9");
             Append(b, Bytes(8, 0));
             return b;
         }(),
         readObjects, CArchiveException::badClass},
        {"wrong schema",
         [] {
             Bytes b = B({0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00});
             Append(b, "CFBDVar");
             Append(b, Bytes(8, 0));
             return b;
         }(),
         readObjects, CArchiveException::badSchema},
        {"class index 0", B({0x00, 0x80}), readObjects, CArchiveException::badIndex},
        {"null tag", B({0x00, 0x00}), readObjects, CArchiveException::badIndex},
        {"class index beyond the table",
         [&] {
             Bytes b = varClass;
             Append(b, B({0x03, 0x80}));
             return b;
         }(),
         readObjects, CArchiveException::badIndex},
        {"class tag naming an object",
         [&] {
             Bytes b = varClass;
             Append(b, B({0x02, 0x80}));
             return b;
         }(),
         readObjects, CArchiveException::badIndex},
        {"object back reference",
         [&] {
             Bytes b = varClass;
             Append(b, B({0x02, 0x00}));
             return b;
         }(),
         readObjects, CArchiveException::badIndex},
        {"long class index beyond the table", B({0xFF, 0x7F, 0x05, 0x00, 0x00, 0x80}), readObjects,
         CArchiveException::badIndex},
        {"long back reference", B({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00}), readObjects, CArchiveException::badIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadCause(c.bytes, c.read), c.cause);
    }
}

TEST(ArchiveTest, AcceptedClassesAreTheReadersOwn) {
    CTestCoil coil;
    Bytes bytes = Stored([&](CArchive& ar) {
        ar.WriteObject(coil);
        ar.WriteObject(coil);
    });
    EXPECT_EQ(LoadCause(bytes, [](CArchive& ar) { ar.ReadObject(kFbdClasses); }), CArchiveException::badClass);
    // A known class tag must also name an accepted class.
    EXPECT_EQ(LoadCause(bytes,
                        [](CArchive& ar) {
                            ar.ReadObject(kCoilClasses);
                            ar.ReadObject(kFbdClasses);
                        }),
              CArchiveException::badClass);
}

TEST(ArchiveTest, VersionableClassGetsTheStoredSchema) {
    const CRuntimeClass* const accepted[] = {&CTestVersioned::classCTestVersioned};
    Bytes bytes = B({0xFF, 0xFF, 0x07, 0x00, 0x0A, 0x00});
    Append(bytes, "CVersioned");
    Append(bytes, B({0x01, 0x80}));
    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(static_cast<CTestVersioned&>(*ar.ReadObject(accepted)).schemaSeen, 7);
    EXPECT_EQ(static_cast<CTestVersioned&>(*ar.ReadObject(accepted)).schemaSeen, 7);
}

TEST(ArchiveTest, ModeMismatchIsRefused) {
    CMemFile mem;
    CArchive st(mem, CArchive::store);
    EXPECT_THROW(st.ReadU8(), CArchiveException);
    CArchive ld(mem, CArchive::load);
    EXPECT_THROW(ld.WriteU8(1), CArchiveException);
}

TEST(ArchiveTest, MemoryStoreAppendsAndLoadsFromTheStart) {
    CMemFile mem;
    {
        CArchive ar(mem, CArchive::store);
        ar.WriteString("abc");
        ar.Commit();
    }
    {
        CArchive ar(mem, CArchive::store);
        ar.WriteU8(7);
    }
    EXPECT_EQ(mem.GetBytes(), B({3, 'a', 'b', 'c', 7}));
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadString(), "abc");
    EXPECT_EQ(ar.ReadU8(), 7);
}

TEST(ArchiveFileTest, LoadReadsTheWholeFile) {
    test::TempFolder dir;
    std::string path = (dir.Path() / "a.bin").string();
    std::ofstream(path, std::ios::binary) << std::string("\x03xyz", 4);
    CArchive ar(path, CArchive::load);
    EXPECT_EQ(ar.GetRemaining(), 4u);
    EXPECT_EQ(ar.ReadString(), "xyz");
}

TEST(ArchiveFileTest, LoadFailuresAreFileExceptions) {
    test::TempFolder dir;
    std::string missing = (dir.Path() / "none.qvp").string();
    try {
        CArchive ar(missing, CArchive::load);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_strFileName, missing);
    }
    std::string big = (dir.Path() / "big.bin").string();
    { std::ofstream create(big); }
    std::filesystem::resize_file(big, CArchive::kMaxFileBytes + 1);
    try {
        CArchive ar(big, CArchive::load);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
    EXPECT_THROW(CArchive(dir.Path().string(), CArchive::load), CFileException);
}

}  // namespace
}  // namespace plc
