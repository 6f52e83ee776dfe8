/*
 * Builds token streams by hand and checks what the disassembler makes of them, either as a list of
 * items or as formatted text. A stream is a run of 4-byte words, broken only by 13-byte position
 * blocks and leftover bytes, so the tests follow addresses as well as values. Offsets are relative
 * to the word that holds them, and the builder fills them in after their target has been written.
 */
#include "support/Disassembler.h"

#include <gtest/gtest.h>

#include <random>

namespace plc::test {
namespace {

TEST(DisassemblerTest, ShowsIdsLinesAndOffsetsByTheirTokens) {
    StreamBuilder s{tcLINE, 3, IDENTIFIER, 17, COLONEQUAL, NUMBER, 20, SEMICOLON,
                    tcLINE, 4, tcWHILE, tcLOCATION, 24, tcFBCALLEND, 9};
    EXPECT_EQ(FormatStream(s), "112 L3 | 1 #17 8 2 #20 14 112 L4 | 58 113 +24 69 #9");
    // Ids 20 and 9 get an empty name, so they must print without parentheses.
    auto namer = [](int32_t id) { return id == 17 ? std::string("x") : std::string(); };
    EXPECT_EQ(FormatStream(s, namer), "112 L3 | 1 #17(x) 8 2 #20 14 112 L4 | 58 113 +24 69 #9");
}

TEST(DisassemblerTest, ReadsUnalignedWordsAfterAPositionBlock) {
    SourcePosition p{1, 7, 12, 6};
    StreamBuilder s;
    s.Words({tcLINE, 8}).Position(p).Words({IDENTIFIER, 300, SEMICOLON});
    std::vector<StreamItem> items = Disassemble(s);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[3].kind, WordKind::Position);
    EXPECT_EQ(items[3].position, p);
    EXPECT_EQ(items[4].address, 8u + 4u + 13u);  // not a multiple of 4
    EXPECT_EQ(items[5].value, 300);
    EXPECT_EQ(FormatStream(items), "112 L8 | 106 {1,7,12,6} 1 #300 14");
}

// CASE n OF 1, 2..4: ... ELSE ... END_CASE: the table stands behind the ELSE
// that the CASE's own offset leads to.
TEST(DisassemblerTest, FindsTheCaseTableThroughTheCaseOffset) {
    StreamBuilder s;
    s.Words({tcCASE, tcLOCATION});
    uint32_t t = s.Here();
    // The leading 0 at address 8 holds the place of the CASE offset until the table's address is
    // known.
    s.Words({0, IDENTIFIER, 5, tcOF, NUMBER, 6, COMMA, NUMBER, 7, DOTDOT, NUMBER, 8, COLON});
    uint32_t arm = s.Here();
    s.Words({tcLINE, 2, IDENTIFIER, 9, COLONEQUAL, NUMBER, 6, SEMICOLON, tcLOCATION, 0, tcELSE});
    // The table starts at 104, so the word at 8 becomes 104 - 8 = 96.
    s.PointAt(t, s.Here());
    s.Word(2);
    for (auto [lo, hi] : {std::pair{1, 1}, std::pair{2, 4}}) {
        s.Words({lo, hi});
        uint32_t at = s.Here();
        // Both entries lead back to the one arm, 4 bytes past its line token: 64 - 116 = -52, then
        // 64 - 128 = -64. Hence the minus signs expected in the text.
        s.Word(0).PointAt(at, arm + 4);
    }
    s.Words({tcLINE, 3, IDENTIFIER, 9, COLONEQUAL, NUMBER, 10, SEMICOLON, tcEND_CASE, SEMICOLON});
    std::string text = FormatStream(s);
    EXPECT_NE(text.find("52 [2: 1..1 -"), std::string::npos) << text;
    EXPECT_NE(text.find(", 2..4 -"), std::string::npos) << text;
    EXPECT_NE(text.find("] 112 L3 |"), std::string::npos) << text;

    // Every table offset leads to the 112 of the arm's line marker.
    for (const StreamItem& it : Disassemble(s))
        if (it.kind == WordKind::CaseOffset) {
            EXPECT_EQ(StreamWordAt(s, it.Target() - 4), tcLINE);
        }
}

// A number after "?" counts the leftover bytes. A table whose count is too large lists the entries
// that are there and never gets its "]", while an offset outside the stream yields no table, so
// the word after END_CASE prints as a plain token.
TEST(DisassemblerTest, MalformedStreamsDecodeWithoutReadingPastTheEnd) {
    struct Case {
        const char* what;
        StreamBuilder stream;
        const char* text;
    } cases[] = {
        {"id missing at the end", StreamBuilder{tcLINE, 1, IDENTIFIER}, "112 L1 | 1"},
        {"half a word", StreamBuilder{IDENTIFIER, 4}.Bytes({1, 2}), "1 #4 ?2"},
        {"position block cut short", StreamBuilder{tcPOSITION}.Bytes({1, 0, 0}), "106 ?3"},
        {"case count negative", StreamBuilder{tcCASE, tcLOCATION, 8, tcEND_CASE, -5, SEMICOLON},
         "55 113 +8 57 [-5:] 14"},
        {"case count beyond the end", StreamBuilder{tcCASE, tcLOCATION, 8, tcEND_CASE, 1000, 1, 1},
         "55 113 +8 57 [1000: 1..1"},
        {"case offset outside", StreamBuilder{tcCASE, tcLOCATION, 4000, tcEND_CASE, 1}, "55 113 +4000 57 1"},
        {"empty", StreamBuilder{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatStream(c.stream), c.text) << c.what;
}

TEST(DisassemblerTest, RandomBytesNeverBreakIt) {
    // The fixed seed repeats the same streams on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> len(0, 200);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> code(0, 120);
    for (int round = 0; round < 500; ++round) {
        StreamBuilder b;
        int n = len(rng) / 4;
        for (int i = 0; i < n; ++i) {
            // Mostly small words, so that the token paths are taken.
            if (byte(rng) < 180) b.Word(code(rng));
            else b.Bytes({static_cast<uint8_t>(byte(rng))});
        }
        const std::vector<uint8_t>& bytes = b.Data();
        std::vector<StreamItem> items = Disassemble(bytes);
        // The items cover the stream in order and end at its end.
        uint32_t covered = 0;
        for (const StreamItem& it : items) {
            ASSERT_EQ(it.address, covered);
            // A truncated item's value is its byte count, which lets the sum reach the exact
            // stream size.
            covered += it.kind == WordKind::Position ? 13u
                       : it.kind == WordKind::Truncated ? static_cast<uint32_t>(it.value)
                                                        : 4u;
        }
        ASSERT_EQ(covered, bytes.size());
        FormatStream(items);
    }
}

TEST(DisassemblerTest, BuilderPatchesAndPointsOffsets) {
    StreamBuilder s{tcIF, tcLOCATION, 0, IDENTIFIER, 3};
    // The stream is 20 bytes long, so the word at 8 becomes 20 - 8 = 12.
    s.PointAt(8, s.Here());
    EXPECT_EQ(StreamWordAt(s, 8), 12);
    s.Patch(0, tcWHILE);
    EXPECT_EQ(FormatStream(s), "58 113 +12 1 #3");
    // A word at 18 would need bytes up to 22, past the end at 20.
    EXPECT_EQ(StreamWordAt(s, 18), std::nullopt);
}

}  // namespace
}  // namespace plc::test
