/*
 * Pins the byte layout of node and type records and the behaviour of their encoders and decoders.
 * The golden tests build nodes and type records in memory, turn them into images with ToImage,
 * encode these and compare the result with bytes spelled out by offset, numbers lowest byte first.
 * Further tests go the other way or there and back, and cover fields that share the same bytes and
 * words that carry nothing. The last two hand over records and names that must be refused, and
 * check that a refusal leaves the output as it was.
 */
#include "objfile/RecordCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CompilerFixture.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"

namespace plc {
namespace {

using Patch = std::pair<size_t, std::vector<uint8_t>>;

// A record of zeros with the given bytes written at their offsets.
template <size_t N>
std::array<uint8_t, N> Golden(const std::vector<Patch>& patches) {
    // The array starts as zeros, so a byte that no patch names is an expectation too: the encoder
    // must write 0 there. An offset past the end makes at() throw, which fails the test instead of
    // writing outside the array.
    std::array<uint8_t, N> bytes{};
    for (const auto& [offset, values] : patches)
        for (size_t i = 0; i < values.size(); ++i) bytes.at(offset + i) = values[i];
    return bytes;
}

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. If encoding
// fails, the comparison with the golden bytes still follows.
NodeRecordBytes Encode(const CSymbolNode& node) {
    NodeRecordBytes bytes{};
    EXPECT_TRUE(EncodeNodeRecord(node.ToImage(), bytes));
    return bytes;
}

class RecordCodecTest : public test::CompilerFixture {
protected:
    // The first argument is the id that must turn up in the records. The nodes built in the tests
    // point at these members without owning them.
    CTypeRecord boolType{0, tfEnumeration};
    CTypeRecord intType{1, tfScalar};
    CTypeRecord realType{3, tfScalar};
    CTypeRecord functionType{11, tfFunction};
    CTypeRecord structType{12, tfStructure};
};

struct NodeCase {
    const char* what;
    // A factory and not a finished node, because a unique_ptr could not be moved out of the const
    // case table.
    std::function<std::unique_ptr<CSymbolNode>()> make;
    std::vector<Patch> bytes;
};

TEST_F(RecordCodecTest, NodeRecordGoldenBytes) {
    const NodeCase cases[] = {
        {"REAL variable: the initial value is a double across 312-319",
         [&] {
             auto n = std::make_unique<CSymbolNode>("r", 20);
             n->m_nLevel = 7;
             n->m_nKind = nkLocal;
             n->m_nValue = 3;
             // As a double 1.5 is 0x3FF8000000000000; stored lowest byte first, F8 and 3F land on
             // 318 and 319.
             n->m_initialValue.SetDouble(1.5);
             n->m_pType = &realType;
             return n;
         },
         {{8, {0x14}}, {12, {7}}, {24, {'r'}}, {300, {18}}, {304, {3}},
          {312, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}}, {360, {3}}}},
        {"FUNCTION: the result type stands at 316, inside the initial value",
         [&] {
             auto n = std::make_unique<CSymbolNode>("F", 30);
             n->m_nLevel = 7;
             n->m_nKind = nkFunction;
             // A function puts the id of its result type, here 1, into the upper half of the eight
             // bytes that hold a variable's initial value.
             n->m_pResultType = &intType;
             n->m_bInstructionList = true;
             n->m_nParamCount = 2;
             n->m_nParamCells = 7;
             n->m_pPouTable = std::make_unique<CSymbolTable>(7);
             CSymbolNode* first = n->m_pPouTable->Insert("a");
             // Ids are set by hand because the record shows them, 32 as 0x20 at 336 and 33 as 0x21
             // at 340, and the expected bytes must not depend on what Insert assigns.
             first->m_nId = 32;
             CSymbolNode* local = n->m_pPouTable->Insert("t");
             local->m_nId = 33;
             n->m_pFirstParam = first;
             n->m_pFirstLocal = local;
             // The length 12 goes into the record at 348; the code bytes themselves do not appear
             // in it.
             n->m_code.assign(12, 0xAA);
             n->m_pType = &functionType;
             return n;
         },
         {{8, {0x1E}}, {12, {7}}, {24, {'F'}}, {300, {12}}, {316, {1}}, {320, {1}}, {324, {2}},
          {328, {7}}, {336, {0x20}}, {340, {0x21}}, {344, {7}}, {348, {12}}, {360, {11}}}},
        {"REAL literal: the double spans value and value high",
         [&] {
             auto n = std::make_unique<CSymbolNode>("2.5", 40);
             n->m_nLevel = 2;
             n->m_nKind = nkLiteral;
             // As a double 2.5 is 0x4004000000000000, so the word at 304 is 0 and the bytes 04 and
             // 40 land on 310 and 311.
             n->SetValueDouble(2.5);
             n->m_pType = &realType;
             return n;
         },
         {{8, {0x28}}, {12, {2}}, {24, {'2', '.', '5'}}, {304, {0, 0, 0, 0, 0, 0, 0x04, 0x40}}, {360, {3}}}},
        {"structure type name: 304 carries nothing, 308 is the first member",
         [&] {
             auto n = std::make_unique<CSymbolNode>("S", 50);
             n->m_nLevel = 3;
             n->m_nKind = nkTypeName;
             // Set to show that it is dropped: the expected word at 304 is 0, and 308 holds the
             // member's id 51 as 0x33.
             n->m_nValue = 99;
             n->m_pMemberTable = std::make_unique<CSymbolTable>(4);
             n->m_pFirstMember = n->m_pMemberTable->Insert("a");
             n->m_pFirstMember->m_nId = 51;
             n->m_pType = &structType;
             return n;
         },
         {{8, {0x32}}, {12, {3}}, {24, {'S'}}, {300, {2}}, {308, {0x33}}, {360, {12}}}},
        {"global INT: flag 23, a negative 32-bit initial value, high half zero",
         [&] {
             auto n = std::make_unique<CSymbolNode>("g", 60);
             n->m_nLevel = 1;
             n->m_nKind = nkGlobal;
             n->m_bGlobal = true;
             n->m_nValue = 5;
             // -5 becomes FB FF FF FF at 312-315 and is not sign-extended into 316-319, the word
             // that a function uses for its result type.
             n->m_initialValue.SetInt(-5);
             n->m_pType = &intType;
             return n;
         },
         {{8, {0x3C}}, {12, {1}}, {23, {1}}, {24, {'g'}}, {300, {9}}, {304, {5}},
          {312, {0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}, {360, {1}}}},
        {"BOOL variable: TRUE is byte 312; the BOOL type's id is 0",
         [&] {
             auto n = std::make_unique<CSymbolNode>("b", 70);
             n->m_nKind = nkLocal;
             n->m_initialValue.SetBool(true);
             // With id 0 the word at 360 is zero, which is why the expected bytes have no entry
             // for it.
             n->m_pType = &boolType;
             return n;
         },
         {{8, {0x46}}, {24, {'b'}}, {300, {18}}, {312, {1}}}},
        {"predefined constant: both flags, byte 21 stays 0",
         [&] {
             auto n = std::make_unique<CSymbolNode>("TRUE", 1);
             n->m_nLevel = 2;
             n->m_nKind = nkConstant;
             // The two flags are separate bytes, at 20 and 22.
             n->m_bPredefined = n->m_bPredefined2 = true;
             n->m_nValue = 1;
             n->m_pType = &boolType;
             return n;
         },
         {{8, {1}}, {12, {2}}, {20, {1, 0, 1}}, {24, {'T', 'R', 'U', 'E'}}, {300, {1}}, {304, {1}}}},
        {"GBK name, error type -1, links and chain written as 0",
         [&] {
             // GBK takes 2 bytes for each of the two characters, 4 in all from offset 24; UTF-8
             // would take 6.
             auto n = std::make_unique<CSymbolNode>("编译", 80);
             n->m_nKind = nkLocal;
             n->m_pType = CTypeRecord::ErrorType();
             n->m_pSmaller = n->m_pGreater = n->m_pNext = CTypeRecord::ErrorType()->m_pOwner;
             return n;
         },
         {{8, {0x50}}, {24, {0xB1, 0xE0, 0xD2, 0xEB}}, {300, {18}}, {360, {0xFF, 0xFF, 0xFF, 0xFF}}}},
    };
    for (const NodeCase& c : cases) {
        std::unique_ptr<CSymbolNode> node = c.make();
        EXPECT_EQ(Encode(*node), Golden<kNodeRecordSize>(c.bytes)) << c.what;
    }
}

struct TypeCase {
    const char* what;
    // Works on a record that was created with the case's form and id 0, so the id has to be set
    // here as well.
    std::function<void(CTypeRecord&)> fill;
    int32_t form;
    std::vector<Patch> bytes;
};

TEST_F(RecordCodecTest, TypeRecordGoldenBytes) {
    // The ids 2 and 50 are what the records must show for the first constant, at 20, and for the
    // owner, at 16.
    CSymbolNode falseNode("FALSE", 2), arrayName("arr", 50);
    // The words from 20 on change their meaning with the form: 24 is the highest value of an
    // enumeration, the lowest value of a subrange and the index type id of an array.
    const TypeCase cases[] = {
        {"enumeration: first constant and highest value",
         [&](CTypeRecord& t) {
             t.m_nId = 0;
             t.m_nSize = t.m_nCells = 1;
             t.m_pFirstConstant = &falseNode;
             t.m_nHigh = 1;
         },
         tfEnumeration, {{4, {1}}, {8, {1}}, {12, {2}}, {20, {2}}, {24, {1}}}},
        {"subrange: base type, lowest, highest; anonymous",
         [&](CTypeRecord& t) {
             t.m_nId = 11;
             t.m_nSize = 4;
             t.m_nCells = 1;
             t.m_pBaseType = &intType;
             t.m_nLow = -5;
             t.m_nHigh = 10;
         },
         tfSubrange,
         {{0, {11}}, {4, {4}}, {8, {1}}, {12, {3}}, {20, {1}}, {24, {0xFB, 0xFF, 0xFF, 0xFF}}, {28, {10}}}},
        {"array: element and index type ids, bounds, count, owner",
         [&](CTypeRecord& t) {
             t.m_nId = 13;
             t.m_nSize = 40;
             t.m_nCells = 10;
             t.m_pOwner = &arrayName;
             t.m_pElementType = &intType;
             t.m_pIndexType = &structType;
             // The two type ids of an array come first, so its bounds stand at 28 and 32 and the
             // count, 10 - 1 + 1 = 10, at 36.
             t.m_nLow = 1;
             t.m_nHigh = 10;
             t.m_nCount = 10;
         },
         tfArray,
         {{0, {13}}, {4, {40}}, {8, {10}}, {12, {4}}, {16, {50}}, {20, {1}}, {24, {12}}, {28, {1}},
          {32, {10}}, {36, {10}}}},
        {"scalar: the form fields carry nothing",
         [&](CTypeRecord& t) {
             t.m_nId = 7;
             t.m_nSize = t.m_nCells = 1;
             // Bounds and a base type mean nothing for a scalar; they are set to show that the
             // encoder leaves them out.
             t.m_nLow = 3;
             t.m_nHigh = 4;
             t.m_pBaseType = &intType;
         },
         tfScalar, {{0, {7}}, {4, {1}}, {8, {1}}, {12, {1}}}},
    };
    for (const TypeCase& c : cases) {
        CTypeRecord record(0, c.form);
        c.fill(record);
        EXPECT_EQ(EncodeTypeRecord(record.ToImage()), Golden<kTypeRecordSize>(c.bytes)) << c.what;
    }
}

TEST_F(RecordCodecTest, DecodedImageShowsTheOverlappingFields) {
    // The same eight bytes are read in two ways below: whole as the double 2.5, and by their upper
    // word as 0x40040000.
    NodeRecordBytes literal = Golden<kNodeRecordSize>({{24, {'x'}}, {304, {0, 0, 0, 0, 0, 0, 0x04, 0x40}}});
    SymbolNodeImage image;
    ASSERT_TRUE(DecodeNodeRecord(literal, image));
    EXPECT_EQ(image.LiteralDouble(), 2.5);
    EXPECT_EQ(image.ValueHigh(), 0x40040000);

    // The patch at 312 is eight bytes long, so its 9 starts at 316, where a function keeps its
    // result type.
    NodeRecordBytes function =
        Golden<kNodeRecordSize>({{24, {'F'}}, {300, {12}}, {312, {0, 0, 0, 0, 9, 0, 0, 0}}, {308, {0x33}}});
    // Decoding into the image used before shows that nothing of the earlier record stays behind.
    ASSERT_TRUE(DecodeNodeRecord(function, image));
    EXPECT_EQ(image.ResultTypeId(), 9);
    EXPECT_EQ(image.initial.Low(), 0);
    EXPECT_EQ(image.FirstMemberId(), 0x33);
    EXPECT_EQ(image.name, "F");
}

TEST_F(RecordCodecTest, NodeRoundTripIsLossless) {
    SymbolNodeImage image;
    image.id = -7;
    image.level = 7;
    image.order = 255;
    image.predefined = 1;
    image.predefined2 = 1;
    image.global = 1;
    // The longest name a record holds, made of bytes outside ASCII, which must come back
    // unchanged.
    image.name = std::string(kMaxNameLength, '\xB1');
    image.kind = nkFunction;
    image.value.SetDouble(-1.0e300);
    image.initial.SetDouble(3.25);
    // Has to follow SetDouble, which would overwrite the upper half again. The lower half of 3.25
    // is zero, so the pair ends as 0 and 11.
    image.initial.SetHigh(11);  // a result type over the upper half
    image.instructionList = 1;
    image.paramCount = 3;
    image.paramCells = 8;
    image.firstParamId = 100;
    image.firstLocalId = 101;
    image.pouTableLevel = 7;
    image.codeLength = 16384;
    image.typeId = -1;

    NodeRecordBytes bytes{};
    ASSERT_TRUE(EncodeNodeRecord(image, bytes));
    SymbolNodeImage decoded;
    ASSERT_TRUE(DecodeNodeRecord(bytes, decoded));
    EXPECT_EQ(decoded, image);
    NodeRecordBytes again{};
    ASSERT_TRUE(EncodeNodeRecord(decoded, again));
    EXPECT_EQ(again, bytes);
}

TEST_F(RecordCodecTest, TypeRoundTripIsLossless) {
    // In order: id, size, cells, form and owner, then the five words of the array form: element
    // type, index type, lowest, highest and count. The count fits the bounds: 6 - (-3) + 1 = 10.
    TypeRecordImage image{13, 40, 10, tfArray, 50, {1, 12, -3, 6, 10}};
    TypeRecordBytes bytes = EncodeTypeRecord(image);
    TypeRecordImage decoded;
    ASSERT_TRUE(DecodeTypeRecord(bytes, decoded));
    EXPECT_EQ(decoded, image);
    EXPECT_EQ(decoded.LowestIndex(), -3);
    EXPECT_EQ(decoded.ElementCount(), 10);
}

TEST_F(RecordCodecTest, WordsThatCarryNothingAreIgnoredAndWrittenAsZero) {
    NodeRecordBytes bytes = Golden<kNodeRecordSize>({{24, {'v'}}, {300, {18}}});
    // Copied before the garbage goes in, as the record that must come out again.
    NodeRecordBytes clean = bytes;
    for (size_t offset : {0u, 4u, 280u, 284u, 288u, 292u, 296u, 332u, 352u, 356u, 364u})
        for (size_t i = 0; i < 4; ++i) bytes[offset + i] = 0xEE;
    bytes[21] = 1;                // the loader's own mark
    bytes[26] = 'j';              // after the name's NUL
    SymbolNodeImage image;
    ASSERT_TRUE(DecodeNodeRecord(bytes, image));
    EXPECT_EQ(image.name, "v");
    NodeRecordBytes rewritten{};
    ASSERT_TRUE(EncodeNodeRecord(image, rewritten));
    // The image has no field for the garbage, so one pass through decode and encode turns it back
    // into zeros.
    EXPECT_EQ(rewritten, clean);
}

TEST_F(RecordCodecTest, HostileNodeRecordsAreRefused) {
    // A refused decode must not touch the image it was given; the comparisons with this one show
    // that.
    SymbolNodeImage untouched;
    untouched.name = "keep";

    NodeRecordBytes noNul{};
    std::fill(noNul.begin() + 24, noNul.begin() + 280, 'A');  // 256 name bytes, no NUL among them
    SymbolNodeImage image = untouched;
    EXPECT_FALSE(DecodeNodeRecord(noNul, image));
    EXPECT_EQ(image, untouched);

    noNul[279] = 0;  // 255 bytes and the NUL: the longest name
    ASSERT_TRUE(DecodeNodeRecord(noNul, image));
    EXPECT_EQ(image.name, std::string(255, 'A'));

    // One byte longer than a record, so that the longest span in the loop still lies inside the
    // buffer.
    std::vector<uint8_t> wrong(kNodeRecordSize + 1, 0);
    for (size_t size : {size_t{0}, kNodeRecordSize - 1, kNodeRecordSize + 1}) {
        image = untouched;
        EXPECT_FALSE(DecodeNodeRecord(std::span<const uint8_t>(wrong.data(), size), image)) << size;
        EXPECT_EQ(image, untouched);
    }
    TypeRecordImage type;
    EXPECT_FALSE(DecodeTypeRecord(std::span<const uint8_t>(wrong.data(), kTypeRecordSize - 1), type));
}

TEST_F(RecordCodecTest, NameThatWouldBeCutIsNotEncoded) {
    NodeRecordBytes bytes{};
    // A mark that must survive: the encoder has to check the name before it writes anything.
    bytes[0] = 0x5A;
    // The first name, 256 bytes, leaves no room for the NUL. The second is built with an explicit
    // length of 3 to keep its inner NUL; once written, it would be read back as just "a".
    for (std::string name : {std::string(kMaxNameLength + 1, 'n'), std::string("a\0b", 3)}) {
        SymbolNodeImage image;
        image.name = name;
        EXPECT_FALSE(EncodeNodeRecord(image, bytes)) << name.size();
        EXPECT_EQ(bytes[0], 0x5A);
    }
}

}  // namespace
}  // namespace plc
