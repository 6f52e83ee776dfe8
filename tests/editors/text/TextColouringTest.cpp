#include "editors/text/TextColouring.h"

#include <gtest/gtest.h>

#include <string>

namespace plc {
namespace {

// The colour of every byte of the line.
std::string ColourMap(const std::string& line, bool& inComment) {
    std::string map(line.size(), '?');
    int next = 0;
    for (const ColourRun& r : ColourLine(line, inComment)) {
        EXPECT_EQ(r.start, next) << line;  // runs cover the line in order
        next = r.start + r.length;
        const char letter = r.colour == TextColour::Blue ? 'B' : r.colour == TextColour::Red ? 'R'
                            : r.colour == TextColour::Green ? 'G' : 'k';
        for (int i = r.start; i < next; ++i) map[static_cast<size_t>(i)] = letter;
    }
    EXPECT_EQ(next, static_cast<int>(line.size())) << line;
    return map;
}

TEST(TextColouringTest, WordsOperatorsStringsAndComments) {
    struct Row {
        std::string line;
        std::string colours;  // B blue, k black, R red, G green
        bool commentAfter;
    };
    const Row rows[] = {
        {"IF if", "BBkkk", false},
        {"x:=1;", "kBBkk", false},
        {"a+b*c", "kBkBk", false},
        {"s:='IF (*';", "kBBRRRRRRRk", false},
        {"x(*c*)y", "kGGGGGk", false},
        {"(*)", "GGG", true},
        {"a (*)*) b", "kkGGGGGkk", false},
        {"END_IF;", "BBBBBBk", false},
        {"中@x", "kkBk", false},  // '@' after a whole character is an operator
        {"\x81\x40:", "kkB", false},  // the '@' of a double-byte character is not
    };
    for (const Row& r : rows) {
        bool inComment = false;
        EXPECT_EQ(ColourMap(r.line, inComment), r.colours) << r.line;
        EXPECT_EQ(inComment, r.commentAfter) << r.line;
    }
    EXPECT_EQ(TextColourRgb(TextColour::Green), 0x007F00u);
    EXPECT_EQ(TextColourRgb(TextColour::Red), 0xFF0000u);
    EXPECT_EQ(TextColourRgb(TextColour::Blue), 0x0000FFu);
}

TEST(TextColouringTest, ACommentOverFourLinesIsGreenThroughout) {
    const TextLines lines = {"x := 1; (* one", "two", "three IF", "four *) y := 2;", "z"};
    CCommentStateCache cache;
    std::vector<std::string> maps;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        bool inComment = cache.StateAt(lines, i);
        maps.push_back(ColourMap(lines[static_cast<size_t>(i)], inComment));
        EXPECT_EQ(inComment, cache.StateAt(lines, i + 1)) << i;
    }
    EXPECT_EQ(maps[0], "kkBBkkkkGGGGGG");
    EXPECT_EQ(maps[1], "GGG");
    EXPECT_EQ(maps[2], "GGGGGGGG");
    EXPECT_EQ(maps[3], "GGGGGGGkkkBBkkk");
    EXPECT_EQ(maps[4], "k");
    // "*)" at a line start closes too.
    bool inComment = true;
    EXPECT_EQ(ColourMap("*)a", inComment), "GGk");
    EXPECT_FALSE(inComment);
}

TEST(TextColouringTest, TheCacheRecomputesFromTheEditedLineOnly) {
    TextLines lines = {"a", "(* b", "c", "d *)", "e"};
    CCommentStateCache cache;
    EXPECT_TRUE(cache.StateAt(lines, 2));
    EXPECT_EQ(cache.KnownLines(), 3);  // nothing past the line asked for
    EXPECT_FALSE(cache.StateAt(lines, 4));
    lines[1] = "b";  // the comment's opening goes
    cache.Invalidate(1);
    EXPECT_FALSE(cache.StateAt(lines, 2));
    EXPECT_FALSE(cache.StateAt(lines, 3));
    lines[0] = "(*";
    EXPECT_FALSE(cache.StateAt(lines, 2));  // not invalidated: the old state stays
    cache.Invalidate(0);
    EXPECT_TRUE(cache.StateAt(lines, 2));
    EXPECT_FALSE(cache.StateAt(lines, 4));
}

}  // namespace
}  // namespace plc
