/*
 * Drives CCodeBuffer through stores, markers and fix-ups and compares the bytes with positions
 * worked out by hand. The usual path is to append words, insert a marker in front of the last one,
 * append more and then let FixUp fill in the distance. Words reads the buffer back and FillLeaving
 * brings it close to its capacity. Refused stores are judged by the error word and the recording
 * sink, which the base fixture binds before the buffer is allocated.
 */
#include "compiler/CodeBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "CompilerFixture.h"
#include "compiler/CompilerErrors.h"
#include "compiler/SymbolNode.h"
#include "objfile/TokenCode.h"

namespace plc {
namespace {

class CodeBufferTest : public test::CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        ASSERT_TRUE(code.Allocate());
    }

    // The stored words from a byte position on, read bytewise.
    std::vector<int32_t> Words(uint32_t from = 0) const {
        // Steps four bytes at a time from the given position; a tail of one to three bytes is left
        // out.
        std::vector<int32_t> words;
        for (uint32_t at = from; at + 4 <= code.GetEnd(); at += 4) words.push_back(code.WordAt(at));
        return words;
    }

    // Fills the buffer up to the given number of free bytes.
    void FillLeaving(uint32_t freeBytes) {
        while (code.GetEnd() + 4 <= CCodeBuffer::kCapacity - freeBytes) ASSERT_TRUE(code.Append(SEMICOLON));
        // The loop stops when one more word would eat into the reserve. This check catches a
        // request that whole words cannot meet exactly.
        ASSERT_EQ(CCodeBuffer::kCapacity - code.GetEnd(), freeBytes);
    }

    CCodeBuffer code;
};

TEST_F(CodeBufferTest, AppendStoresLittleEndianWords) {
    // Four different bytes make the order visible: the id 0x01020304 is stored as 4, 3, 2, 1, and
    // -2 as FE FF FF FF.
    CSymbolNode node("x", 0x01020304);
    EXPECT_TRUE(code.Append(IDENTIFIER));
    EXPECT_TRUE(code.AppendId(&node));
    EXPECT_TRUE(code.AppendRaw(-2));
    EXPECT_FALSE(code.AppendId(nullptr));  // no node: nothing stored, nothing reported
    EXPECT_EQ(code.GetEnd(), 12u);
    const uint8_t expected[] = {1, 0, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(code.Data(), code.Data() + 12), std::vector<uint8_t>(std::begin(expected), std::end(expected)));
    EXPECT_TRUE(NoError());
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(CodeBufferTest, LineMarkerGoesInFrontOfTheLastWord) {
    code.Append(tcIF);
    code.Append(IDENTIFIER);
    ASSERT_TRUE(code.InsertLineMarker(7));
    // IDENTIFIER moves from 4 to 12 and the pair takes 4 and 8, so the line number precedes the
    // word it belongs to.
    EXPECT_EQ(Words(), (std::vector<int32_t>{tcIF, tcLINE, 7, IDENTIFIER}));

    CCodeBuffer empty;  // nothing stored yet: the pair is all there is
    ASSERT_TRUE(empty.Allocate());
    ASSERT_TRUE(empty.InsertLineMarker(3));
    EXPECT_EQ(empty.GetEnd(), 8u);
    EXPECT_EQ(empty.WordAt(0), tcLINE);
    EXPECT_EQ(empty.WordAt(4), 3);
}

TEST_F(CodeBufferTest, LocationMarkerWithOneWordStandsAtTheStart) {
    code.Append(tcIF);
    CCodeBuffer::Location location = code.InsertLocationMarker();
    ASSERT_TRUE(location.has_value());
    // The location is the position of the offset word, not of the marker: tcLOCATION stands at 0,
    // its offset at 4, and tcIF has moved to 8.
    EXPECT_EQ(*location, 4u);
    EXPECT_EQ(Words(), (std::vector<int32_t>{tcLOCATION, 0, tcIF}));
}

// IF a THEN ... : the offset leads from its own word to the end as it stands
// when fixed.
TEST_F(CodeBufferTest, FixUpStoresTheDistanceToTheEnd) {
    code.Append(tcIF);
    code.Append(IDENTIFIER);
    CCodeBuffer::Location location = code.InsertLocationMarker();  // 50 113 0 1
    ASSERT_EQ(location, CCodeBuffer::Location(8));
    code.Append(5);
    code.Append(tcTHEN);
    EXPECT_EQ(code.FixUp(location), 0);
    EXPECT_EQ(code.WordAt(8), 16);  // end 24 - 8
    EXPECT_EQ(Words(), (std::vector<int32_t>{tcIF, tcLOCATION, 16, IDENTIFIER, 5, tcTHEN}));
    // One more word moves the end from 24 to 28, so fixing the same location again stores 28 - 8 =
    // 20.
    code.Append(SEMICOLON);
    EXPECT_EQ(code.FixUp(location), 16);  // gives what stood there
    EXPECT_EQ(code.WordAt(8), 20);
}

TEST_F(CodeBufferTest, FixUpOfNoOrAStaleLocationChangesNothing) {
    code.Append(tcIF);
    code.Append(tcTHEN);
    const std::vector<int32_t> before = Words();
    // The end is at 8. The cases are no location at all, the end itself, a position with only two
    // stored bytes left, and one far past the end.
    for (CCodeBuffer::Location location : {CCodeBuffer::Location(), CCodeBuffer::Location(8), CCodeBuffer::Location(6),
                                           CCodeBuffer::Location(40000)}) {
        EXPECT_EQ(code.FixUp(location), 0);
        EXPECT_EQ(Words(), before);
    }
}

TEST_F(CodeBufferTest, AppendRelativeGivesANegativeDistanceBack) {
    code.Append(tcCASE);
    uint32_t target = code.GetEnd();
    code.Append(IDENTIFIER);
    code.Append(9);
    code.Append(SEMICOLON);
    ASSERT_TRUE(code.AppendRelative(target));  // the word lands at 16
    // The distance is target minus the word's own position: 4 - 16 = -12. A target equal to that
    // position gives 0, as the next store at 20 shows.
    EXPECT_EQ(code.WordAt(16), -12);
    ASSERT_TRUE(code.AppendRelative(code.GetEnd()));
    EXPECT_EQ(code.WordAt(20), 0);
}

TEST_F(CodeBufferTest, PositionBlockLeavesLaterWordsUnaligned) {
    SourcePosition position;
    position.marker = 1;
    position.position = 4;
    position.pouId = 0x0102;
    position.nodeType = 3;
    code.Append(tcPOSITION);
    ASSERT_TRUE(code.InsertLineMarker(5));
    ASSERT_TRUE(code.AppendPositionBlock(position));
    // The line pair pushes tcPOSITION to 8, the block starts at 12 and takes 13 bytes, so the end
    // is 25 and no later word is aligned to four.
    EXPECT_EQ(code.GetEnd(), 25u);
    EXPECT_EQ(SourcePosition::Decode(code.Data() + 12), position);
    code.Append(IDENTIFIER);
    code.Append(0x7F000001);
    EXPECT_EQ(code.GetEnd(), 33u);
    EXPECT_EQ(code.WordAt(25), IDENTIFIER);
    EXPECT_EQ(code.WordAt(29), 0x7F000001);
    const uint8_t* word = code.Data() + 29;
    EXPECT_EQ(std::vector<uint8_t>(word, word + 4), (std::vector<uint8_t>{1, 0, 0, 0x7F}));

    // Markers and fix-ups work on the unaligned words as well.
    CCodeBuffer::Location location = code.InsertLocationMarker();
    // The last word moves from 29 to 37, leaving the marker at 29 and its offset at 33. With the
    // end at 41 the fix-up stores 41 - 33 = 8.
    ASSERT_EQ(location, CCodeBuffer::Location(33));
    EXPECT_EQ(code.WordAt(29), tcLOCATION);
    EXPECT_EQ(code.WordAt(37), 0x7F000001);
    EXPECT_EQ(code.FixUp(location), 0);
    EXPECT_EQ(code.WordAt(33), 8);
    EXPECT_EQ(SourcePosition::Decode(code.Data() + 12), position);
}

TEST_F(CodeBufferTest, StoreThatDoesNotFitReportsError82AndStoresNothing) {
    FillLeaving(4);
    ASSERT_TRUE(code.Append(tcEND_PROGRAM));  // exactly full
    EXPECT_TRUE(NoError());
    const std::vector<int32_t> full = Words();

    // Lambdas without captures convert to plain function pointers, so every kind of store runs
    // through the same checks below.
    struct Store {
        const char* what;
        bool (*store)(CCodeBuffer&);
    } stores[] = {
        {"Append", [](CCodeBuffer& c) { return c.Append(1); }},
        {"AppendRaw", [](CCodeBuffer& c) { return c.AppendRaw(1); }},
        {"AppendRelative", [](CCodeBuffer& c) { return c.AppendRelative(0); }},
        {"AppendPositionBlock", [](CCodeBuffer& c) { return c.AppendPositionBlock(SourcePosition{}); }},
        {"InsertLineMarker", [](CCodeBuffer& c) { return c.InsertLineMarker(1); }},
        {"InsertLocationMarker", [](CCodeBuffer& c) { return c.InsertLocationMarker().has_value(); }},
    };
    for (const Store& s : stores) {
        // The error word and the recorded lines outlast a store, so both are cleared; otherwise
        // the first failure would satisfy all later cases.
        ResetError();
        sink.lines.clear();
        EXPECT_FALSE(s.store(code)) << s.what;
        EXPECT_EQ(ErrorWord(), 82) << s.what;
        EXPECT_EQ(sink.Tab(kTabError), "代码缓冲区段溢出.。\n") << s.what;
        EXPECT_EQ(code.GetEnd(), CCodeBuffer::kCapacity) << s.what;
        // Comparing the words as well as the end catches an insertion that moved the last word
        // before finding that nothing fits.
        EXPECT_EQ(Words(), full) << s.what;
    }
}

TEST_F(CodeBufferTest, MarkerNeedsRoomForBothWords) {
    FillLeaving(8);
    code.Append(IDENTIFIER);  // 4 bytes free
    // The pair needs 8 bytes and 4 are free. Half a marker must not be stored, so the whole
    // insertion is refused.
    EXPECT_FALSE(code.InsertLineMarker(1));
    EXPECT_EQ(ErrorWord(), 82);
    EXPECT_EQ(code.GetEnd(), CCodeBuffer::kCapacity - 4);
    EXPECT_EQ(code.WordAt(code.GetEnd() - 4), IDENTIFIER);  // not moved

    ResetError();
    // Extracting empties the buffer, which lets FillLeaving start again from position 0.
    code.Extract();
    FillLeaving(8);
    CCodeBuffer::Location location = code.InsertLocationMarker();  // exactly fits
    // The last word moves from capacity - 12 to capacity - 4, with the marker and its offset at
    // capacity - 12 and capacity - 8.
    EXPECT_EQ(location, CCodeBuffer::Location(CCodeBuffer::kCapacity - 8));
    EXPECT_EQ(code.GetEnd(), CCodeBuffer::kCapacity);
    EXPECT_EQ(code.WordAt(CCodeBuffer::kCapacity - 4), SEMICOLON);
    EXPECT_TRUE(NoError());
}

TEST_F(CodeBufferTest, ExtractCopiesAndStartsOver) {
    code.Append(tcIF);
    code.Append(tcTHEN);
    std::optional<std::vector<uint8_t>> first = code.Extract();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, (std::vector<uint8_t>{50, 0, 0, 0, 51, 0, 0, 0}));
    EXPECT_EQ(code.GetEnd(), 0u);

    code.Append(tcWHILE);  // the next POU starts at the beginning
    EXPECT_EQ(code.WordAt(0), tcWHILE);
    // Position 4 is now the end, and reading there gives 0 instead of the tcTHEN of the previous
    // code.
    EXPECT_EQ(code.WordAt(4), 0);  // the old code is no longer stored
    EXPECT_EQ(first->at(0), 50);   // the copy is the caller's

    code.Extract();
    // An empty buffer yields an empty vector, not an empty optional, so a caller can tell "no
    // code" from a failed extraction.
    std::optional<std::vector<uint8_t>> empty = code.Extract();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

// A buffer that was never allocated answers like a full one: false, error 82 and an end that stays
// at 0.
TEST_F(CodeBufferTest, NothingFitsBeforeAllocate) {
    CCodeBuffer unallocated;
    EXPECT_FALSE(unallocated.Append(1));
    EXPECT_EQ(ErrorWord(), 82);
    EXPECT_EQ(unallocated.GetEnd(), 0u);
}

}  // namespace
}  // namespace plc
