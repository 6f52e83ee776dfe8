#pragma once
// The colours of structured text and instruction list as the text view
// draws them: strings red, comments dark green (a comment may span lines),
// operator characters and reserved words blue, the rest black. The comment
// state at each line start is cached, so that a paint colours only the lines
// it shows and an edit recomputes from its first changed line on.

#include <cstdint>
#include <string_view>
#include <vector>

#include "editors/text/TextLines.h"

namespace plc {

enum class TextColour : uint8_t { Black, Blue, Red, Green };

// The colour's red, green and blue as 0xRRGGBB.
uint32_t TextColourRgb(TextColour colour);

struct ColourRun {
    int start = 0;
    int length = 0;
    TextColour colour = TextColour::Black;
    bool operator==(const ColourRun&) const = default;
};

// The runs of one line, covering it from start to end in order. inComment
// holds whether the line starts inside a comment, and afterwards whether
// the next one does.
std::vector<ColourRun> ColourLine(std::string_view line, bool& inComment);

// Whether the line after this one starts inside a comment.
bool CommentStateAfter(std::string_view line, bool inComment);

class CCommentStateCache {
public:
    // Lines from this one on changed (typed into, inserted, removed).
    void Invalidate(int fromLine);
    // Whether line starts inside a comment; computes forward from the last
    // line still known.
    bool StateAt(const TextLines& lines, int line);
    // How many line starts are known (for tests of the laziness).
    int KnownLines() const { return static_cast<int>(m_states.size()); }

private:
    std::vector<bool> m_states;  // m_states[i]: line i starts inside a comment
};

}  // namespace plc
