/*
 * Checks the conversion between a file's raw bytes and the editor's list of lines, and the
 * snapshot form that puts a caret position before that text. Decoding accepts CR LF, LF or CR as a
 * line end and widens TABs; encoding ends each line with CR LF. A round trip therefore keeps the
 * lines but not always the bytes.
 */
#include "editors/text/TextLines.h"

#include <gtest/gtest.h>

#include <random>

namespace plc {
namespace {

TEST(TextLinesTest, BytesToLinesToBytes) {
    const std::string longLine(300, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        TextLines lines;
    } cases[] = {
        {"CR LF between", "A\r\nB", {"A", "B"}},
        {"LF, then CR LF at the end", "A\nB\r\n", {"A", "B"}},
        {"one line without a line end", "AB", {"AB"}},
        {"an empty file", "", {""}},
        {"a lone CR", "A\rB", {"A", "B"}},
        {"an empty last line", "A\r\n\r\n", {"A", ""}},
        {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
        {"a TAB in column 3", "abc\tz", {"abc        z"}},
        {"GBK with trail bytes 0x40-0x7E", "\x81\x40\xB1\x7E", {"\x81\x40\xB1\x7E"}},
        {"invalid GBK and control bytes", std::string("\x81\r\n\x01\x00\xFF", 6), {"\x81", std::string("\x01\x00\xFF", 3)}},
        {"a 300-byte line", longLine + "\r\n", {longLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLines lines = DecodeTextLines(c.bytes);
        EXPECT_EQ(lines, c.lines);
        std::string expected;
        // A last line without a line end gains one: "AB" comes back as "AB\r\n", and the empty
        // file as "\r\n".
        for (const std::string& line : c.lines) expected += line + "\r\n";
        EXPECT_EQ(EncodeTextLines(lines), expected);
    }
}

TEST(TextLinesTest, EveryTabBecomesEightSpacesWhateverItsColumn) {
    EXPECT_EQ(ExpandTabs("\t"), std::string(8, ' '));
    EXPECT_EQ(ExpandTabs("ab\t\tc"), "ab" + std::string(16, ' ') + "c");
}

TEST(TextLinesTest, RandomBytesLoadSaveAndReloadToTheSameLines) {
    // The fixed seed gives the same 500 inputs on each run, so a reported round can be repeated.
    std::mt19937 random(20);
    const char alphabet[] = {'a', ' ', '\r', '\n', '\t', '\0', '\x7f', '\x81', '\x40', '\xFE', '\xFF'};
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        const size_t size = random() % 64;
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(random() % 3 ? alphabet[random() % sizeof alphabet] : static_cast<char>(random()));
        const TextLines lines = DecodeTextLines(bytes);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(DecodeTextLines(EncodeTextLines(lines)), lines) << round;
    }
}

TEST(TextLinesTest, SnapshotGoldenBytes) {
    const TextSnapshot snapshot{1, 3, {"ab", "cde"}};
    // Line and column come first as little-endian 32-bit numbers, 8 bytes; "ab" and "cde" with
    // their CR LF add 4 and 5, making 17. The literal is split because \x00ab would read as one
    // hex escape.
    const std::string golden("\x01\x00\x00\x00\x03\x00\x00\x00" "ab\r\ncde\r\n", 17);
    EXPECT_EQ(EncodeTextSnapshot(snapshot), golden);
    std::optional<TextSnapshot> back = DecodeTextSnapshot(golden);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->caretLine, 1);
    EXPECT_EQ(back->caretColumn, 3);
    EXPECT_EQ(back->lines, snapshot.lines);
}

TEST(TextLinesTest, SnapshotTooShortForTheCaretIsRefused) {
    EXPECT_FALSE(DecodeTextSnapshot(std::string("\x01\x00\x00\x00\x03\x00\x00", 7)));
    // Eight bytes are just enough: the caret is read as signed and not clamped, and the missing
    // text becomes one empty line.
    std::optional<TextSnapshot> negative = DecodeTextSnapshot(std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x80", 8));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->caretLine, -1);
    EXPECT_EQ(negative->caretColumn, INT32_MIN);
    EXPECT_EQ(negative->lines, TextLines{""});
}

}  // namespace
}  // namespace plc
