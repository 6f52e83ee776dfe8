/*
 * Feeds the scanner short PLC sources and compares the token codes, literal values, line numbers
 * and error messages that come out with expected tables. The fixture resets the shared compiler
 * state around each test and installs a recording sink, so reported errors can be read back
 * through Errors(). In-memory sources go through ScanText or CScanner::Open with false as second
 * argument, while file sources are written by TempFile and opened with true. Both kinds are then
 * drained by GetToken until END_OF_FILE. The last tests call the reserved word tables and the
 * duration and date helpers directly, without a scanner.
 */
#include "compiler/Scanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "compiler/CompilerState.h"
#include "compiler/DateTime.h"
#include "compiler/ReservedWords.h"
#include "support/RecordingSink.h"

namespace plc {
namespace {

// Ends a source text. Anything after it is ignored, as the case with a "y" behind it shows further
// down. A text without it ends at its length or at a NUL.
constexpr char kEnd = '\x7f';

// What the error tab shows for scanner errors: each message and a line break.
std::string ErrorText(const std::vector<int>& codes) {
    std::string text;
    for (int c : codes) text += std::string(ErrorMessage(c)) + "\n";
    return text;
}

// Reduces token records to their codes, so that a whole scan can be compared with one vector and a
// failure prints both sequences.
std::vector<int> Codes(const std::vector<TokenRecord>& tokens) {
    std::vector<int> codes;
    for (const auto& t : tokens) codes.push_back(t.code);
    return codes;
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CompilerState::Instance().Reset();
        SetOutputSink(&sink);
    }
    void TearDown() override { CompilerState::Instance().Reset(); }

    // Every token up to (not including) the first END_OF_FILE; lines[i] is the
    // scanner's line right after token i.
    std::vector<TokenRecord> ScanAll(CScanner& s, std::vector<int32_t>* lines = nullptr) {
        std::vector<TokenRecord> tokens;
        // The bound turns a scanner that never reaches END_OF_FILE into a failed test instead of
        // an endless loop.
        for (int guard = 0; guard < 100000; ++guard) {
            TokenRecord t = s.GetToken();
            if (t.code == END_OF_FILE) return tokens;
            tokens.push_back(t);
            if (lines) lines->push_back(s.GetLine());
        }
        // ADD_FAILURE does not leave the function, so the tokens gathered so far still go back to
        // the caller.
        ADD_FAILURE() << "no end of text";
        return tokens;
    }
    std::vector<TokenRecord> ScanText(const std::string& text, std::vector<int32_t>* lines = nullptr) {
        CScanner s;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function that returns a vector.
        EXPECT_TRUE(s.Open(text, false));
        return ScanAll(s, lines);
    }
    std::string Errors() const { return sink.Tab(kTabError); }

    test::RecordingSink sink;
};

// A file in the temporary folder, removed when the test ends.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        static int counter = 0;
        // The process id keeps test processes that run at the same time apart, and the counter
        // keeps the files within one process apart.
        m_path = std::filesystem::temp_directory_path() /
                 ("scanner-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".st");
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // content is on disk before a scanner opens the file. Binary mode writes CR and LF exactly
        // as given.
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() {
        // With an error code remove() reports failure without throwing, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    std::string Name() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Lists the exact code sequence per source, so it also fixes where scanning resumes after an
// error. "1.)" gives 108 and then 10: the bad real is one rejected token and the parenthesis
// survives. "16#G" leaves G to be read as a name, whereas "8#1F x" swallows the F along with the
// literal.
TEST_F(ScannerTest, TokenCodesAndErrors) {
    struct Case {
        std::string source;
        std::vector<int> codes;
        // Error numbers in the order reported. One token can report several: in "2#1221" each of
        // the two digits 2 adds an error 6, yet the literal remains a single 108.
        std::vector<int> errors;
    };
    const std::string gbkChar = "编";  // two GBK bytes, both from 128 up
    // Up to 20 digits are accepted, counted over the whole number: "0." with 19 decimals passes
    // and with 20 decimals gives error 12. An integer of 20 nines passes the digit count and fails
    // the range with error 15. A malformed duration still yields code 2 besides error 19. Comments
    // do not nest, so in "a (* b (* c *) d *)" the first "*)" closes and d, * and ) come out as
    // tokens. "\x81" "A x" is written as two pieces because a hex escape would otherwise take in
    // the A as a further digit.
    const std::vector<Case> cases = {
        // integers and their range
        {"65535", {2}, {}},
        {"65536", {108}, {15}},
        {"99999999999999999999", {108}, {15}},
        {"-5", {6, 2}, {}},
        {"123456789012345678901", {108}, {12}},
        // based literals
        {"16#FFFF", {2}, {}},
        {"2#102", {108}, {6}},
        {"2#1221", {108}, {6, 6}},
        {"8#17", {108}, {6}},
        {"8#1F x", {108, 1}, {6}},
        {"16#;", {108, 14}, {6}},
        {"16#G", {108, 1}, {6}},
        // reals and ranges
        {"1..10", {2, 18, 2}, {}},
        {"1.5E3", {2}, {}},
        {"1E40", {108}, {14}},
        {"1E-40", {108}, {14}},
        {"1.", {108}, {7}},
        {"1.)", {108, 10}, {7}},
        {"1E", {108}, {8}},
        {"1E+x", {108, 1}, {8}},
        {"0.1234567890123456789", {2}, {}},
        {"0.12345678901234567890", {108}, {12}},
        // durations and dates
        {"T#1h30m", {2}, {}},
        {"T#5x", {2, 1}, {19}},
        {"T#5", {2}, {19}},
        {"T#x", {2, 1}, {19}},
        {"T#1.s", {2, 1}, {19}},
        {"t#1s", {1, 108, 2, 1}, {}},  // lower case is no duration literal
        {"D#2005-3-15;", {2, 14}, {}},
        // strings
        {"x := 'it''s';", {1, 8, 3, 14}, {}},
        {"'open", {3}, {}},
        {"''", {3}, {}},
        // comments
        {"(* a * b **)", {}, {}},
        {"a (* b (* c *) d *)", {1, 1, 5, 10}, {}},
        {"a (* open", {1}, {}},
        {"a (* open *", {1}, {}},
        {"((*x*)", {9}, {}},
        // names and reserved words
        {"if", {1}, {}},
        {"IF", {50}, {}},
        {"S R", {1, 1}, {}},
        {"END_FUNCTION_BLOCK ZELVANE2K LD RETCN", {49, 31, 90, 105}, {}},
        {"RETURN", {1}, {}},
        {"a_1 b2", {1, 1}, {}},
        {"_x", {108, 1}, {}},
        {"%IX0.0 %QW_1", {1, 1}, {}},
        // operators
        {"* + , - / ; = [ ] . : := < <= <> > >= ( )",
         {5, 7, 15, 6, 17, 14, 79, 11, 12, 16, 13, 8, 74, 76, 78, 75, 77, 9, 10},
         {}},
        {"a.b", {1, 16, 1}, {}},
        // rejected characters, silently
        {"# \" & $", {108, 108, 108, 108}, {}},
        {gbkChar, {108, 108}, {}},
        {"\x81@EBP,6,1,2,3\t", {108, 108, 1, 15, 2, 15, 2, 15, 2, 15, 2}, {}},
        {"\x81" "A x", {108, 108, 1}, {}},
        {"'" + gbkChar + "'", {3}, {}},
        // markers
        {"@EBP,6,1,12,3\tx", {106, 1}, {}},
        {"@EBP,6,1,65536,3\tx", {108, 1}, {15}},
        {"@EBP,70000,1,1,1\t", {108}, {15}},
        {"@foo\tx", {108, 1}, {}},
        {"@EBP,6,1,2\t", {108}, {}},
        {"@", {108}, {}},
        {"@EBP,6,1,2,3", {106}, {}},
    };
    for (const auto& c : cases) {
        // The sink collects over the whole test, so without this the errors of earlier cases would
        // be counted against the current one.
        sink.lines.clear();
        SCOPED_TRACE("source: " + c.source);
        EXPECT_EQ(Codes(ScanText(c.source + kEnd)), c.codes);
        EXPECT_EQ(Errors(), ErrorText(c.errors));
    }
}

// Checks what a NUMBER token carries besides its code. Several of these literals are malformed,
// and still their token arrives as NUMBER with a defined value.
TEST_F(ScannerTest, LiteralKindsValuesAndTexts) {
    struct Case {
        std::string source;
        int kind;
        // One double column serves both fields, since a double holds every 32-bit integer exactly.
        double value;  // intValue for kinds 1 and 4, realValue for 2 and 5
        std::string literal;
    };
    // Based literals keep their low 32 bits as a signed number: 16#1FFFFFFFF gives -1 and
    // 16#100000005 gives 5. Durations are milliseconds, so T#1h30m is 3600000 + 1800000. The sign
    // in T#-5s does not reach the value, and digits without a valid unit stay in the text but add
    // nothing: T#2s5x gives 2000 with text "T#2s5". Dates are days from 1899-12-30. An impossible
    // date gives 0.0, which is also the value of that base day, so the value alone cannot tell
    // them apart.
    const std::vector<Case> cases = {
        {"65535", lkInteger, 65535, "65535"},
        {"0", lkInteger, 0, "0"},
        {"007", lkInteger, 7, "007"},
        {"16#FFFF", lkBased, 65535, "16#FFFF"},
        {"16#ff", lkBased, 255, "16#ff"},
        {"16#FFFFFFFF", lkBased, -1, "16#FFFFFFFF"},
        {"16#1FFFFFFFF", lkBased, -1, "16#1FFFFFFFF"},
        {"16#100000005", lkBased, 5, "16#100000005"},
        {"16#80000000", lkBased, -2147483648.0, "16#80000000"},
        {"2#1011", lkBased, 11, "2#1011"},
        {"1.5E3", lkReal, 1500.0, "1.5E3"},
        {"2.5e-1", lkReal, 0.25, "2.5e-1"},
        {"3e2", lkReal, 300.0, "3e2"},
        {"0.1", lkReal, 0.1, "0.1"},
        {"T#1h30m", lkDuration, 5400000.0, "T#1h30m"},
        {"T#1m30s", lkDuration, 90000.0, "T#1m30s"},
        {"T#250ms", lkDuration, 250.0, "T#250ms"},
        {"T#1.5s", lkDuration, 1500.0, "T#1.5s"},
        {"TIME#2d_3h", lkDuration, 183600000.0, "TIME#2d_3h"},
        {"T#1h_30m_15s", lkDuration, 5415000.0, "T#1h_30m_15s"},
        {"T#-5s", lkDuration, 5000.0, "T#-5s"},
        {"T#5x", lkDuration, 0.0, "T#5"},
        {"T#2s5x", lkDuration, 2000.0, "T#2s5"},
        {"D#2005-3-15", lkReal, 38426.0, "D#2005-3-15"},
        {"DATE#1899-12-30", lkReal, 0.0, "DATE#1899-12-30"},
        {"D#1900-1-1", lkReal, 2.0, "D#1900-1-1"},
        {"D#1899-12-29", lkReal, -1.0, "D#1899-12-29"},
        {"D#2004-2-29", lkReal, 38046.0, "D#2004-2-29"},
        {"D#2005-2-29", lkReal, 0.0, "D#2005-2-29"},
        {"D#1900-2-29", lkReal, 0.0, "D#1900-2-29"},
        {"D#2005-13-1", lkReal, 0.0, "D#2005-13-1"},
        {"D#2005", lkReal, 0.0, "D#2005"},
        {"D#99-1-1", lkReal, 0.0, "D#99-1-1"},
        {"D#2005-3-15-7", lkReal, 38426.0, "D#2005-3-15-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("source: " + c.source);
        CScanner s;
        ASSERT_TRUE(s.Open(c.source + kEnd, false));
        TokenRecord t = s.GetToken();
        EXPECT_EQ(t.code, NUMBER);
        EXPECT_EQ(t.kind, c.kind);
        // Reals are compared with a tolerance of a few units in the last place, because values
        // such as 0.1 have no exact binary form.
        if (c.kind == lkInteger || c.kind == lkBased) EXPECT_EQ(t.intValue, static_cast<int32_t>(c.value));
        else EXPECT_DOUBLE_EQ(t.realValue, c.value);
        EXPECT_EQ(t.literal, c.literal);
    }
}

// After "1" the scanner meets a point that could start a fraction. The second point makes it a
// range, so the first must not end up in the literal text nor raise error 7, as a lone "1." does.
TEST_F(ScannerTest, IntegerBeforeDotDotKeepsItsValue) {
    auto tokens = ScanText(std::string("1..10") + kEnd);
    // The parentheses around the expected vector are needed: the preprocessor would otherwise
    // split the braced list at its commas into extra macro arguments.
    ASSERT_EQ(Codes(tokens), (std::vector<int>{2, 18, 2}));
    EXPECT_EQ(tokens[0].literal, "1");
    EXPECT_EQ(tokens[0].intValue, 1);
    EXPECT_EQ(tokens[2].intValue, 10);
}

// Token records carry the literal and name fields over from earlier tokens. Code that reads them
// has to look at the token code first: here the semicolon still shows 255 and "16#FF".
TEST_F(ScannerTest, LiteralFieldsKeepTheirValuesAcrossOtherTokens) {
    auto tokens = ScanText(std::string("16#FF ; abc 'q' := 65536") + kEnd);
    ASSERT_EQ(Codes(tokens), (std::vector<int>{2, 14, 1, 3, 8, 108}));
    for (int i : {1, 2}) {
        EXPECT_EQ(tokens[i].kind, lkBased);
        EXPECT_EQ(tokens[i].intValue, 255);
        EXPECT_EQ(tokens[i].literal, "16#FF");
    }
    // Token 4 is the ":=" after the string 'q', so it now shows the string's fields in place of
    // those of 16#FF.
    EXPECT_EQ(tokens[4].kind, lkString);
    EXPECT_EQ(tokens[4].stringValue, "q");
    // A rejected literal is no literal either.
    EXPECT_EQ(tokens[5].kind, lkString);
    // The name keeps the last name scanned.
    EXPECT_EQ(tokens[1].name, "");
    EXPECT_EQ(tokens[3].name, "abc");
    EXPECT_EQ(tokens[5].name, "abc");
}

// The value has no outer quotes and single inner ones. The literal text keeps the opening quote
// and drops the closing one. Four quotes in a row are a string holding one quote: the outer two
// delimit it and the inner pair collapses.
TEST_F(ScannerTest, StringValueUndoublesQuotes) {
    auto tokens = ScanText(std::string("'it''s' ''''") + kEnd);
    ASSERT_EQ(Codes(tokens), (std::vector<int>{3, 3}));
    EXPECT_EQ(tokens[0].kind, lkString);
    EXPECT_EQ(tokens[0].stringValue, "it's");
    EXPECT_EQ(tokens[0].literal, "'it's");
    EXPECT_EQ(tokens[1].stringValue, "'");
}

// A string holds at most 255 bytes. Further ones are consumed up to the closing quote, each with
// its own error 18, so 258 letters give three errors. The "x" behind the string must still come
// out as a separate name.
TEST_F(ScannerTest, OverlongStringDropsEveryFurtherCharacter) {
    struct Case {
        std::string content;
        size_t kept;
        int errors;
    };
    // The byte counts below need narrow literals compiled as GBK, where this character takes two
    // bytes. UTF-8 would make it three.
    const std::string gbkChar = "编";
    const std::vector<Case> cases = {
        {std::string(255, 'a'), 255, 0},
        {std::string(256, 'a'), 255, 1},
        {std::string(258, 'a'), 255, 3},
        // a double-byte character is never split: both bytes go
        {std::string(254, 'a') + gbkChar, 254, 2},
        {std::string(253, 'a') + gbkChar, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.size());
        sink.lines.clear();
        auto tokens = ScanText("'" + c.content + "' x" + kEnd);
        ASSERT_EQ(Codes(tokens), (std::vector<int>{3, 1}));
        EXPECT_EQ(tokens[0].stringValue, c.content.substr(0, c.kept));
        // One more than the kept content, for the opening quote.
        EXPECT_EQ(tokens[0].literal.size(), c.kept + 1);
        EXPECT_EQ(Errors(), ErrorText(std::vector<int>(c.errors, 18)));
    }
}

// A name, with or without a leading "%", holds 256 characters. Unlike in a string, the surplus is
// not dropped: it is scanned as the next token, so "cd" becomes a name of its own, and error 17 is
// reported once.
TEST_F(ScannerTest, OverlongNameEndsAtItsLimit) {
    for (char first : {'a', '%'}) {
        SCOPED_TRACE(first);
        sink.lines.clear();
        std::string name = first + std::string(255, 'b');
        auto ok = ScanText(name + " " + kEnd);
        ASSERT_EQ(Codes(ok), (std::vector<int>{1}));
        EXPECT_EQ(ok[0].name, name);
        EXPECT_EQ(Errors(), "");

        auto longer = ScanText(name + "cd;" + kEnd);
        ASSERT_EQ(Codes(longer), (std::vector<int>{1, 1, 14}));
        EXPECT_EQ(longer[0].name, name);
        EXPECT_EQ(longer[1].name, "cd");
        EXPECT_EQ(Errors(), ErrorText({17}));
    }
}

TEST_F(ScannerTest, OverlongMarkerIsCutAndRejected) {
    // The prefix has 11 characters. If the limit is the same 256 as for names, 245 zeros fit and
    // 55 zeros plus the 3 remain. That is far over the 20 digits a number may have, hence error 12
    // after error 17, although the value would be small.
    std::string marker = "@EBP,6,1,2," + std::string(300, '0') + "3\tx";
    auto tokens = ScanText(marker + kEnd);
    // The cut marker, then the rest of its digits as a number with too many.
    ASSERT_EQ(Codes(tokens), (std::vector<int>{108, 108, 1}));
    EXPECT_EQ(tokens[0].name.size(), CScanner::kMaxName);
    EXPECT_EQ(Errors(), ErrorText({17, 12}));
}

TEST_F(ScannerTest, CommentEndsAtItsLimit) {
    // 256 characters may stand in a comment; the 257th reports error 16 and
    // is read as source.
    auto fits = ScanText("(*" + std::string(256, 'a') + "*) x" + kEnd);
    EXPECT_EQ(Codes(fits), (std::vector<int>{1}));
    EXPECT_EQ(Errors(), "");

    // No clearing of the sink is needed before this scan, as the previous one was just shown to
    // have reported nothing.
    auto over = ScanText("(*" + std::string(256, 'a') + "b*)" + kEnd);
    EXPECT_EQ(Codes(over), (std::vector<int>{1, 5, 10}));
    EXPECT_EQ(over[0].name, "b");
    EXPECT_EQ(Errors(), ErrorText({16}));

    // A "*" that does not close the comment is the 257th character itself.
    sink.lines.clear();
    auto star = ScanText("(*" + std::string(256, 'a') + "*x*)" + kEnd);
    EXPECT_EQ(Codes(star), (std::vector<int>{5, 1, 5, 10}));
    EXPECT_EQ(Errors(), ErrorText({16}));
}

// One error arrives at the sink as two writes, the message and then the line break. The error word
// still holds 15 after the valid token "x" that follows.
TEST_F(ScannerTest, ErrorsGoToTheErrorTabAndSetTheErrorWord) {
    ScanText(std::string("65536 x") + kEnd);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].tab, kTabError);
    EXPECT_EQ(sink.lines[0].text, ErrorMessage(15));
    EXPECT_EQ(sink.lines[1].tab, kTabError);
    EXPECT_EQ(sink.lines[1].text, "\n");
    EXPECT_EQ(ErrorWord(), 15);
}

// Breaks sources off in the middle of strings, comments, markers and literals. Each must still
// finish its token and then reach the end, since these are the places where a scanner looks ahead
// for more characters.
TEST_F(ScannerTest, EndOfTextRepeatsAndNothingIsReadPastIt) {
    struct Case {
        std::string text;
        std::vector<int> codes;
    };
    // The texts with a NUL pass their length explicitly, because a string built from a plain char
    // pointer would stop at the NUL and lose the rest.
    const std::vector<Case> cases = {
        {std::string("x") + kEnd, {1}},
        {std::string("x") + kEnd + "y", {1}},
        {"x", {1}},                           // no end character: ends at the length
        {std::string("x\0y", 3), {1}},        // ends at a NUL
        {std::string("'ab\0cd'", 7), {3}},    // also inside a string
        {"x @EBP,6,1,2,3", {1, 106}},         // a marker without TAB at the very end
        {"@EBP,6,1,2,", {108}},
        {"x (* @EBP,", {1}},
        {"16#", {108}},
        {"T#", {2}},
        {"D#", {2}},
        {"1.", {108}},
        {"1E", {108}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CScanner s;
        ASSERT_TRUE(s.Open(c.text, false));
        EXPECT_EQ(Codes(ScanAll(s)), c.codes);
        // Repeated calls must not run on into whatever stands behind the end.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.GetToken().code, END_OF_FILE);
    }
}

// A text without any character before its end or its first NUL is refused by Open. One that
// consists of the end character alone opens and gives END_OF_FILE at once.
TEST_F(ScannerTest, EmptyTextDoesNotOpen) {
    CScanner s;
    EXPECT_FALSE(s.Open("", false));
    EXPECT_FALSE(s.Open(std::string("\0x", 2), false));
    EXPECT_TRUE(s.Open(std::string(1, kEnd), false));
    EXPECT_EQ(s.GetToken().code, END_OF_FILE);
}

TEST_F(ScannerTest, TextLinesCountLineFeedsUntilTheFirstMarker) {
    std::vector<int32_t> lines;
    auto tokens = ScanText(std::string("a \n b \r\n\r\n c ") + kEnd, &lines);
    ASSERT_EQ(Codes(tokens), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(lines, (std::vector<int32_t>{0, 1, 3}));
}

// A marker switches the scanner from counting line feeds to taking the line from markers. It also
// yields a token of its own and fills the position.
TEST_F(ScannerTest, MarkersSetTheLineAndThePosition) {
    const std::string text = std::string("a \n") +
                             "@EBP,6,1,12,3\tx := 1;\n"
                             "\n\n"
                             "@EBP,7,1,13,9\ty ;\n"
                             "z " +
                             kEnd;
    CScanner s;
    ASSERT_TRUE(s.Open(text, false));
    EXPECT_EQ(s.GetToken().code, IDENTIFIER);
    EXPECT_EQ(s.GetLine(), 0);
    EXPECT_FALSE(s.IsMarked());

    TokenRecord t = s.GetToken();
    EXPECT_EQ(t.code, tcPOSITION);
    EXPECT_EQ(t.name, "@EBP,6,1,12,3");
    EXPECT_EQ(s.GetLine(), 4);  // the marker's last number plus 1
    EXPECT_TRUE(s.IsMarked());
    // The numbers are reordered: 6,1,12,3 in the marker become 1, 3, 12, 6 in the position.
    EXPECT_EQ(s.GetPosition(), (SourcePosition{1, 3, 12, 6}));
    // Encoded as 13 bytes: one for the first field, then four for each of the other three, lowest
    // byte first.
    const SourcePosition::Bytes bytes = s.GetPosition().Encode();
    EXPECT_EQ(bytes, (SourcePosition::Bytes{1, 3, 0, 0, 0, 12, 0, 0, 0, 6, 0, 0, 0}));

    // Calls inside braces run from left to right by the rules of the language. As plain function
    // arguments they would have no fixed order and the codes could come out shuffled.
    EXPECT_EQ(Codes({s.GetToken(), s.GetToken(), s.GetToken(), s.GetToken()}), (std::vector<int>{1, 8, 2, 14}));
    EXPECT_EQ(s.GetLine(), 4);  // line feeds no longer count

    EXPECT_EQ(s.GetToken().code, tcPOSITION);
    EXPECT_EQ(s.GetLine(), 10);
    EXPECT_EQ(s.GetPosition(), (SourcePosition{1, 9, 13, 7}));
    EXPECT_EQ(Codes({s.GetToken(), s.GetToken(), s.GetToken()}), (std::vector<int>{1, 14, 1}));
    EXPECT_EQ(s.GetLine(), 10);
}

TEST_F(ScannerTest, OnlyAMarkerWithItsTabOnTheSameLineSetsTheLine) {
    struct Case {
        std::string text;
        int32_t line;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"(* @EBP,6,1,2,5\t*) x ", 6, true},   // also inside a comment
        {"'@EBP,6,1,2,5\t' x ", 6, true},      // and a string
        {"(* a@b *)\nx,3\ty ", 1, false},      // the TAB stands on a later line
        {"@EBP,6,1,2,x\t ", 0, false},         // no number before the TAB
        {"@EBP,6,1,2,\t ", 0, false},
        {"@EBP \n ", 1, false},
        {"\x81@EBP,6,1,2,5\t ", 0, false},    // the "@" is the second byte of a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CScanner s;
        ASSERT_TRUE(s.Open(c.text + kEnd, false));
        // The tokens do not matter here; scanning to the end just makes the scanner pass over the
        // whole text.
        ScanAll(s);
        EXPECT_EQ(s.GetLine(), c.line);
        EXPECT_EQ(s.IsMarked(), c.marked);
    }
}

// Columns are read after the last character, and the end character adds nothing: "abc" gives 3. In
// "ab\tc" the TAB moves column 2 to 8 and c makes it 9. A line feed starts the count again, so
// "a\n\tbc" ends at 10.
TEST_F(ScannerTest, TabMovesTheColumnToTheNextMultipleOfEight) {
    struct Case {
        std::string text;
        int32_t column;
    };
    const std::vector<Case> cases = {{"abc", 3}, {"\tx", 9}, {"ab\tc", 9}, {"a\n\tbc", 10}, {"1234567\tx", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CScanner s;
        ASSERT_TRUE(s.Open(c.text + kEnd, false));
        ScanAll(s);
        EXPECT_EQ(s.GetColumn(), c.column);
    }
}

TEST_F(ScannerTest, FileLinesCountReadsOfTheLineBuffer) {
    struct Case {
        std::string name;
        std::string content;
        std::vector<int32_t> lines;
    };
    const std::vector<Case> cases = {
        {"first line is 1", "a \nb \n", {1, 2}},
        {"300 characters count as two lines", "a" + std::string(298, ' ') + "b\nc ", {1, 2, 3}},
        {"255 characters count as one line", "a" + std::string(253, ' ') + "b\nc ", {1, 1, 2}},
        {"510 characters count as two lines", "a" + std::string(508, ' ') + "b\nc ", {1, 2, 3}},
        {"no final line feed", "a \n\nb", {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the scanner and so destroyed after it: the file is still there as long
        // as the scanner exists.
        TempFile file(c.content);
        CScanner s;
        ASSERT_TRUE(s.Open(file.Name(), true));
        EXPECT_TRUE(s.IsFileSource());
        std::vector<int32_t> lines;
        ScanAll(s, &lines);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(s.GetToken().code, END_OF_FILE);
    }
}

// The carriage return must not use up room in the 255-character buffer. Otherwise the line of
// exactly 255 characters would take a second read in the CR LF file, and the line numbers behind
// it would differ.
TEST_F(ScannerTest, CrLfFileScansLikeLfFile) {
    const std::string lf = "TYPE\n"
                           "  T : INT; (* a comment\n over two lines *)\n" +
                           std::string(253, ' ') + "x;\n" +           // 255 characters
                           "y := 'str'; " + std::string(290, ' ') + "z\n" +  // longer than 255
                           "END_TYPE\n";
    std::string crlf;
    for (char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);

    std::vector<std::vector<TokenRecord>> tokens(2);
    std::vector<std::vector<int32_t>> lines(2);
    int i = 0;
    for (const std::string& content : {lf, crlf}) {
        TempFile file(content);
        CScanner s;
        ASSERT_TRUE(s.Open(file.Name(), true));
        tokens[i] = ScanAll(s, &lines[i]);
        ++i;
    }
    EXPECT_EQ(Codes(tokens[0]), (std::vector<int>{34, 1, 13, 1, 14, 1, 14, 1, 8, 3, 14, 1, 35}));
    EXPECT_EQ(Codes(tokens[1]), Codes(tokens[0]));
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[0].back(), 7);
    EXPECT_EQ(Errors(), "");
}

// In a file the line goes on counting reads: it stays 2 rather than becoming 41, and the source
// does not count as marked. The position is filled just as for an in-memory text.
TEST_F(ScannerTest, FileMarkerFillsThePositionButNotTheLine) {
    TempFile file("a \n@EBP,6,1,2,40\tx \n");
    CScanner s;
    ASSERT_TRUE(s.Open(file.Name(), true));
    EXPECT_EQ(Codes(ScanAll(s)), (std::vector<int>{1, 106, 1}));
    EXPECT_EQ(s.GetPosition(), (SourcePosition{1, 40, 2, 6}));
    EXPECT_EQ(s.GetLine(), 2);
    EXPECT_FALSE(s.IsMarked());
}

TEST_F(ScannerTest, FileThatCannotBeReadDoesNotOpen) {
    CScanner s;
    EXPECT_FALSE(s.Open((std::filesystem::temp_directory_path() / "scanner-missing-file.st").string(), true));
    // A directory exists and on Linux can even be opened for reading; it is the read that fails,
    // so checking the open alone would not be enough.
    EXPECT_FALSE(s.Open(std::filesystem::temp_directory_path().string(), true));
    EXPECT_FALSE(s.Open("", true));
}

// The name on disk is UTF-8 while the one passed to Open is GBK, so the file is found only if Open
// converts the name.
TEST_F(ScannerTest, FileNameIsGbkText) {
    const std::string suffix = "-" + std::to_string(::getpid()) + ".st";
    const auto dir = std::filesystem::temp_directory_path();
    const std::filesystem::path onDisk = dir / (reinterpret_cast<const char*>(u8"scanner-编译") + suffix);
    std::ofstream(onDisk, std::ios::binary) << "IF x";
    CScanner s;
    // A non-fatal check, so that the removal at the end of the test is reached even when it fails.
    EXPECT_TRUE(s.Open(dir.string() + "/" + "scanner-编译" + suffix, true));  // GBK name
    EXPECT_EQ(Codes(ScanAll(s)), (std::vector<int>{50, 1}));
    std::filesystem::remove(onDisk);
}

TEST(ScannerReservedWordTest, TablesHoldTheLanguageWords) {
    auto words = ReservedWords();
    ASSERT_EQ(words.size(), 74u);
    // Collecting the names in a set reveals duplicates: a repeated word would leave fewer than 74
    // entries.
    std::set<std::string> names;
    for (const auto& w : words) {
        names.insert(w.name);
        size_t len = std::string(w.name).size();
        EXPECT_TRUE((len >= 2 && len <= 20) || w.code == tcS || w.code == tcR) << w.name;
        EXPECT_TRUE(w.code >= tcARRAY && w.code <= tcRETCN) << w.name;
    }
    EXPECT_EQ(names.size(), 74u);
    EXPECT_EQ(FindReservedWord("END_FUNCTION_BLOCK"), tcEND_FUNCTION_BLOCK);
    EXPECT_EQ(FindReservedWord("VAR_IN_OUT"), tcVAR_IN_OUT);
    EXPECT_EQ(FindReservedWord("XORN"), tcXORN);
    // Lookup is case-sensitive, in line with the scanner reading "if" as a plain name. RETURN is
    // found in the runtime table alone, as its last and 75th entry.
    EXPECT_EQ(FindReservedWord("if"), std::nullopt);
    EXPECT_EQ(FindReservedWord("RETURN"), std::nullopt);

    auto runtime = RuntimeReservedWords();
    ASSERT_EQ(runtime.size(), 75u);
    EXPECT_STREQ(runtime.back().name, "RETURN");
    EXPECT_EQ(runtime.back().code, END_OF_FILE);
}

// The helper must use up the whole text, so one trailing blank makes it invalid. Units have to run
// from large to small, and a fraction is accepted just in the last part: T#1.5s30ms fails.
TEST(ScannerDurationSyntaxTest, WholeTextMustBeOneDurationLiteral) {
    struct Case {
        const char* text;
        bool valid;
        double ms;
    };
    const Case cases[] = {
        {"T#1h30m", true, 5400000.0},
        {"T#1.5s", true, 1500.0},
        {"TIME#-2s", true, 2000.0},
        {"T#1h_", true, 3600000.0},
        {"T#1d2h3m4s5ms", true, 93784005.0},
        {"T#12345678901234567890ms", true, 12345678901234567890.0},
        {"T#5", false, 0.0},
        {"T#", false, 0.0},
        {"T#-", false, 0.0},
        {"T#1h30m ", false, 5400000.0},
        {"T#1.5s30ms", false, 1500.0},
        {"T#1ms5s", false, 1.0},
        {"T#1H", false, 0.0},
        {"t#1s", false, 0.0},
        {"TIME#", false, 0.0},
        {"1s", false, 0.0},
        {"T#123456789012345678901s", false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that no case expects, which proves that ms is written on failure too.
        // It then holds the sum up to the fault, as in "T#1ms5s" with 1.
        double ms = -1;
        EXPECT_EQ(ParseDurationLiteral(c.text, ms), c.valid);
        EXPECT_DOUBLE_EQ(ms, c.ms);
    }
}

// Accepted years run from 100 to 9999. Outside them, or for a month or day that does not exist,
// the result is 0.0. Whole day counts are exact in a double, so plain equality is enough.
TEST(ScannerDateTest, AutomationDateCountsDaysFrom1899_12_30) {
    EXPECT_EQ(AutomationDate(1899, 12, 30), 0.0);
    EXPECT_EQ(AutomationDate(2005, 3, 15), 38426.0);
    EXPECT_EQ(AutomationDate(100, 1, 1), -657434.0);
    EXPECT_EQ(AutomationDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(AutomationDate(2000, 2, 29), 36585.0);
    EXPECT_EQ(AutomationDate(10000, 1, 1), 0.0);
    EXPECT_EQ(AutomationDate(2000, 4, 31), 0.0);
    EXPECT_EQ(AutomationDate(2000, 0, 1), 0.0);
    EXPECT_EQ(AutomationDate(2000, 1, 0), 0.0);
}

}  // namespace
}  // namespace plc
