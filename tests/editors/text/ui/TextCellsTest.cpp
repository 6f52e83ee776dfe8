// How the view and the printing split a line into the characters they draw:
// bytes that are no character show as U+FFFD in their own cells, and the
// columns of everything behind them stay where the editor counts them.
#include "editors/text/ui/TextCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plc {
namespace {

struct Cell {
    int column;
    QString text;
    int width;
    friend bool operator==(const Cell&, const Cell&) = default;
};

void PrintTo(const Cell& c, std::ostream* out) {
    *out << "{" << c.column << ", U+" << std::hex << (c.text.isEmpty() ? 0 : c.text.at(0).unicode()) << std::dec
         << (c.text.size() > 1 ? "..." : "") << ", " << c.width << "}";
}

std::vector<Cell> Cells(const std::string& line, size_t from = 0, size_t to = std::string::npos) {
    std::vector<Cell> cells;
    ForEachChar(line, from, to == std::string::npos ? line.size() : to,
                [&](int column, const QString& text, int width) { cells.push_back({column, text, width}); });
    return cells;
}

const QString kReplacement(QChar(0xFFFD));
const QString kZhong(QChar(0x4E2D));  // 中

TEST(TextCellsTest, CharactersControlBytesAndDamagedBytes) {
    struct Row {
        const char* name;
        std::string line;
        std::vector<Cell> cells;
    };
    const Row rows[] = {
        {"Ascii", "a:", {{0, "a", 1}, {1, ":", 1}}},
        {"DoubleByte", "a中", {{0, "a", 1}, {1, kZhong, 2}}},
        {"TrailByteAt", "\x81\x40x", {{0, QString(QChar(0x4E02)), 2}, {2, "x", 1}}},
        {"ControlByte", "a\x01" "b", {{0, "a", 1}, {1, kReplacement, 1}, {2, "b", 1}}},
        {"Byte127", "\x7f" "b", {{0, kReplacement, 1}, {1, "b", 1}}},
        {"TabLeftInTheText", "\tb", {{0, kReplacement, 1}, {1, "b", 1}}},
        {"LoneLeadAtTheEnd", "ab\x81", {{0, "a", 1}, {1, "b", 1}, {2, kReplacement, 1}}},
        // Two bytes that make no character keep their two cells; the space shows.
        {"LeadWithNoValidSecondByte", "\x81\x20z", {{0, kReplacement + " ", 2}, {2, "z", 1}}},
        {"Byte80IsTheEuroSign", "\x80z", {{0, QString(QChar(0x20AC)), 1}, {1, "z", 1}}},
        {"ByteFF", "\xff", {{0, kReplacement, 1}}},
        {"Empty", "", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(Cells(r.line), r.cells) << r.name;
}

TEST(TextCellsTest, ARangeStartsAtItsFirstByteAndStopsAtTheLineEnd) {
    const std::string line = "ab中cd";
    EXPECT_EQ(Cells(line, 2, 5), (std::vector<Cell>{{2, kZhong, 2}, {4, "c", 1}}));
    EXPECT_EQ(Cells(line, 4, 100), (std::vector<Cell>{{4, "c", 1}, {5, "d", 1}}));
    EXPECT_TRUE(Cells(line, 6, 9).empty());
    // The cells of every character together cover the line once.
    int next = 0;
    for (const Cell& c : Cells("x\x01中\x81" "@\x7f" "y\x81")) {
        EXPECT_EQ(c.column, next);
        next += c.width;
    }
    EXPECT_EQ(next, 9);
}

}  // namespace
}  // namespace plc
