/*
 * Splits one line of GBK text into coloured runs and tracks whether a comment carries over into
 * the next line. ColourLine and CommentStateAfter walk a line by the same comment and string
 * rules, so a change to one has to be made in the other too. The cache chains CommentStateAfter
 * from line to line to supply the inComment that ColourLine starts with. A string ends with its
 * line at the latest; a comment carries over.
 */
#include "editors/text/TextColouring.h"

#include <algorithm>
#include <string>

#include "editors/text/CharClass.h"
#include "platform/Gbk.h"
#include "workspace/VarDef.h"

namespace plc {

namespace {

// A lead byte that ends the line counts as one byte, so an index stepped by this width cannot pass
// the end.
size_t CharWidth(std::string_view s, size_t i) {
    return (IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// A ')' at i closes a comment when '*' stands before it and '(' does not
// stand before that, so "(*)" opens a comment without closing it.
bool ClosesComment(std::string_view s, size_t i) {
    return s[i] == ')' && i >= 1 && s[i - 1] == '*' && (i < 2 || s[i - 2] != '(');
}

// The end of the comment part that starts at i (inside a comment): just
// behind its closing ')' (and closed), or the line's end.
size_t CommentEnd(std::string_view s, size_t i, bool& closed) {
    // ColourLine starts this two bytes behind the "(*", yet ClosesComment still looks back at
    // those bytes; that is how "(*)" stays open.
    for (; i < s.size(); i += CharWidth(s, i)) {
        if (ClosesComment(s, i)) {
            closed = true;
            return i + 1;
        }
    }
    closed = false;
    return s.size();
}

void Add(std::vector<ColourRun>& runs, size_t start, size_t end, TextColour colour) {
    // Empty runs are dropped here, so callers need no check, as for an empty line inside a
    // comment.
    if (end <= start) return;
    runs.push_back({static_cast<int>(start), static_cast<int>(end - start), colour});
}

}  // namespace

uint32_t TextColourRgb(TextColour colour) {
    switch (colour) {
        case TextColour::Blue: return 0x0000FF;
        case TextColour::Red: return 0xFF0000;
        case TextColour::Green: return 0x007F00;
        case TextColour::Black: break;
    }
    return 0x000000;
}

std::vector<ColourRun> ColourLine(std::string_view s, bool& inComment) {
    std::vector<ColourRun> runs;
    size_t i = 0;
    size_t word = std::string_view::npos;  // start of the run of non-punctuation
    auto endWord = [&](size_t end) {
        if (word == std::string_view::npos) return;
        const std::string_view text = s.substr(word, end - word);
        Add(runs, word, end, IsKeyword(text, true) ? TextColour::Blue : TextColour::Black);
        word = std::string_view::npos;
    };
    if (inComment) {
        bool closed = false;
        i = CommentEnd(s, 0, closed);
        Add(runs, 0, i, TextColour::Green);
        inComment = !closed;
    }
    while (i < s.size()) {
        const char c = s[i];
        if (c == '(' && i + 1 < s.size() && s[i + 1] == '*') {
            endWord(i);
            bool closed = false;
            const size_t end = CommentEnd(s, i + 2, closed);
            Add(runs, i, end, TextColour::Green);
            inComment = !closed;
            i = end;
        } else if (c == '\'') {
            endWord(i);
            size_t end = i + 1;
            while (end < s.size() && s[end] != '\'') end += CharWidth(s, end);
            // Takes in the closing quote. Without one the string runs to the line's end: for 'ab,
            // end goes from 3 to 4 and back to 3.
            end = std::min(end + 1, s.size());
            Add(runs, i, end, TextColour::Red);
            i = end;
        } else if (CharWidth(s, i) == 1 && HasCharClass(c, ccPunctuation)) {
            endWord(i);
            Add(runs, i, i + 1, HasCharClass(c, ccOperator) ? TextColour::Blue : TextColour::Black);
            ++i;
        } else {
            if (word == std::string_view::npos) word = i;
            i += CharWidth(s, i);
        }
    }
    endWord(s.size());
    return runs;
}

bool CommentStateAfter(std::string_view line, bool inComment) {
    size_t i = 0;
    while (i < line.size()) {
        if (inComment) {
            bool closed = false;
            i = CommentEnd(line, i, closed);
            inComment = !closed;
        } else if (line[i] == '(' && i + 1 < line.size() && line[i + 1] == '*') {
            inComment = true;
            i += 2;
        } else if (line[i] == '\'') {
            ++i;
            while (i < line.size() && line[i] != '\'') i += CharWidth(line, i);
            // Steps over the closing quote; with none, i ends one past the size, which the loop
            // test accepts.
            ++i;
        } else {
            i += CharWidth(line, i);
        }
    }
    return inComment;
}

void CCommentStateCache::Invalidate(int fromLine) {
    // A line's start state depends on the lines before it alone, so it survives: Invalidate(3)
    // keeps entries 0 to 3.
    const size_t keep = static_cast<size_t>(std::max(fromLine + 1, 1));
    if (m_states.size() > keep) m_states.resize(keep);
}

bool CCommentStateCache::StateAt(const TextLines& lines, int line) {
    if (line <= 0) return false;
    if (m_states.empty()) m_states.push_back(false);
    // One entry past the last line is allowed, the state behind the text. previous stays below
    // target, so lines[previous] exists.
    const size_t target = std::min(static_cast<size_t>(line), lines.size());
    while (m_states.size() <= target) {
        const size_t previous = m_states.size() - 1;
        m_states.push_back(CommentStateAfter(lines[previous], m_states[previous]));
    }
    return m_states[target];
}

}  // namespace plc
