/*
 * Checks CheckCodeStream, which accepts or refuses a compiled body and gives a reason for a
 * refusal. Two builders write complete bodies, one around an IF and one around a CASE table; the
 * first test passes them unchanged, the second damages them at one spot or writes short broken
 * streams. Words take four bytes and positions count bytes, so new words at a builder's start
 * shift the places the second test patches.
 */
#include "runtime/load/CodeStreamCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/Disassembler.h"

namespace plc {
namespace {

using test::StreamBuilder;

// IF x THEN y := 1; END_IF; END_PROGRAM and the word after it, with the IF's
// location leading behind the ";" after END_IF.
StreamBuilder IfBody() {
    StreamBuilder b({tcLINE, 1, tcIF, tcLOCATION});
    uint32_t offset = b.Reserve();
    b.Words({IDENTIFIER, 20, tcTHEN, tcLINE, 2, IDENTIFIER, 21, COLONEQUAL, NUMBER, 22, SEMICOLON, tcEND_IF, SEMICOLON});
    // The target is known only now, so the reserved offset word is filled in after the words it
    // skips.
    b.PointHere(offset);
    return b.Words({tcEND_PROGRAM, END_OF_FILE});
}

// CASE x OF 1: IF c THEN ... ELSE ... END_IF; 2..3: y := 2; ELSE y := 3; END_CASE;
StreamBuilder CaseBody(const std::function<void(StreamBuilder&, uint32_t arm1, uint32_t arm2)>& table = nullptr) {
    StreamBuilder b({tcLINE, 1, tcCASE, tcLOCATION});
    // Leads to the table, which follows the ELSE word and so comes after both arms.
    uint32_t t = b.Reserve();
    b.Words({IDENTIFIER, 20, tcOF, NUMBER, 30, COLON});
    // tcLINE, 2 and tcIF are three words of four bytes, hence 12. Changing how the arm opens
    // changes this number.
    uint32_t arm1 = b.Here() + 12;  // behind the arm's line marker and its first word
    b.Words({tcLINE, 2, tcIF, tcLOCATION});
    uint32_t ifElse = b.Reserve();
    b.Words({IDENTIFIER, 23, tcTHEN, tcLINE, 3, IDENTIFIER, 21, COLONEQUAL, NUMBER, 31, SEMICOLON, tcELSE});
    b.PointHere(ifElse);
    b.Word(tcLOCATION);
    uint32_t ifEnd = b.Reserve();
    b.Words({tcLINE, 4, IDENTIFIER, 21, COLONEQUAL, NUMBER, 32, SEMICOLON, tcEND_IF, SEMICOLON});
    b.PointHere(ifEnd);
    b.Word(tcLOCATION);
    uint32_t x1 = b.Reserve();
    b.Words({NUMBER, 32, DOTDOT, NUMBER, 33, COLON});
    uint32_t arm2 = b.Here() + 12;
    b.Words({tcLINE, 5, IDENTIFIER, 21, COLONEQUAL, NUMBER, 32, SEMICOLON, tcLOCATION});
    uint32_t x2 = b.Reserve();
    b.Position({1, 6, 2, 3});  // a position block before ELSE: every later word unaligned
    b.Word(tcELSE);
    b.PointHere(t);
    // A replacement table writes its own count word. It receives both arm positions, so it can
    // keep one row valid and spoil the other.
    if (table) {
        table(b, arm1, arm2);
    } else {
        // The count comes first, then a row per arm with low value, high value and target; the
        // single value 1 is written as 1 to 1.
        b.Word(2);
        b.Row(1, 1, arm1).Row(2, 3, arm2);
    }
    b.Words({tcLINE, 7, IDENTIFIER, 21, COLONEQUAL, NUMBER, 34, SEMICOLON, tcEND_CASE, SEMICOLON});
    b.PointHere(x1);
    b.PointHere(x2);
    return b.Words({tcEND_PROGRAM, END_OF_FILE});
}

TEST(CodeStreamCheckTest, AcceptsTheStreamsTheCompilerWrites) {
    std::string why;
    EXPECT_TRUE(CheckCodeStream(IfBody().Data(), false, &why)) << why;
    EXPECT_TRUE(CheckCodeStream(CaseBody().Data(), false, &why)) << why;
    // Without the word after the closing word.
    EXPECT_TRUE(CheckCodeStream(StreamBuilder({tcLINE, 0, tcEND_FUNCTION}).Data(), false, &why)) << why;
    // An instruction list ends at its first return.
    EXPECT_TRUE(CheckCodeStream(
        StreamBuilder({tcLINE, 0, tcLD, IDENTIFIER, 20, tcLINE, 1, tcRETC, tcEND_FUNCTION_BLOCK}).Data(), true, &why))
        << why;
}

TEST(CodeStreamCheckTest, RefusesStreamsThatWouldLeadTheReaderAstray) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        bool instructionList;
    };
    // Works on a copy of the builder and patches at a byte position. In IfBody, 8 is tcIF and 16
    // the offset word behind tcLOCATION.
    auto withWord = [](StreamBuilder b, uint32_t at, int32_t word) { return b.Patch(at, word).Data(); };
    std::vector<uint8_t> cutPosition = StreamBuilder({tcLINE, 0}).Word(tcPOSITION).Bytes({1, 2, 3}).Data();
    // One whole word may follow the closing word, as in IfBody, but not half a word or two.
    // Turning tcIF into tcWHILE leaves the later tcEND_IF nothing to close.
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"no closing word", StreamBuilder({tcLINE, 0, IDENTIFIER, 20, SEMICOLON}).Data(), false},
        {"an ST body read as instruction list", IfBody().Data(), true},
        {"a word cut short", StreamBuilder({tcLINE, 0, IDENTIFIER}).Bytes({1, 2}).Data(), false},
        {"half a word after the end", StreamBuilder({tcLINE, 0, tcEND_PROGRAM}).Bytes({1, 2}).Data(), false},
        {"an operand cut short", StreamBuilder({tcLINE}).Data(), false},
        {"a position block cut short", cutPosition, false},
        {"two words after the end", StreamBuilder({tcLINE, 0, tcEND_PROGRAM, SEMICOLON, SEMICOLON}).Data(), false},
        {"a free code", StreamBuilder({tcLINE, 0, 87, tcEND_PROGRAM}).Data(), false},
        {"a negative code", StreamBuilder({tcLINE, 0, -1, tcEND_PROGRAM}).Data(), false},
        {"a location past the end", withWord(IfBody(), 16, 1000), false},
        {"a location backwards", withWord(IfBody(), 16, -12), false},
        {"a location onto itself", withWord(IfBody(), 16, 4), false},
        {"END_IF without IF", withWord(IfBody(), 8, tcWHILE), false},
        {"an IF left open", StreamBuilder({tcLINE, 0, tcIF, tcEND_PROGRAM}).Data(), false},
        {"END_CASE without CASE", StreamBuilder({tcLINE, 0, tcEND_CASE, 0, tcEND_PROGRAM}).Data(), false},
        {"ELSE outside IF and CASE", StreamBuilder({tcLINE, 0, tcELSE, tcEND_PROGRAM}).Data(), false},
        {"a CASE row into the table",
         CaseBody([](StreamBuilder& b, uint32_t arm1, uint32_t) {
             b.Word(2);
             // This target lies among the table's own bytes, where the words are row data and not
             // an arm.
             b.Row(1, 1, arm1).Row(2, 3, b.Here() + 8);
         }).Data(),
         false},
        {"a CASE row before its CASE",
         CaseBody([](StreamBuilder& b, uint32_t, uint32_t arm2) {
             b.Word(2);
             // Byte 4 is the operand of the first tcLINE, ahead of tcCASE at byte 8.
             b.Row(1, 1, 4).Row(2, 3, arm2);
         }).Data(),
         false},
        {"a CASE table of negative length",
         CaseBody([](StreamBuilder& b, uint32_t, uint32_t) { b.Word(-1); }).Data(), false},
        {"a CASE table longer than the stream",
         CaseBody([](StreamBuilder& b, uint32_t, uint32_t) { b.Word(1000); }).Data(), false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check for
        // one.
        std::string why;
        EXPECT_FALSE(CheckCodeStream(c.code, c.instructionList, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

}  // namespace
}  // namespace plc
