/*
 * Draws a comment rung and turns it into a Structured Text comment. The size in cells is known
 * only once the text has been measured with the painter, so Layout computes it while drawing.
 * CalcSize has no painter and answers with a fixed width of 2 and the height held from the latest
 * Layout.
 */
#include "editors/ladder/Comment.h"

#include <algorithm>

#include "editors/ladder/LadderEditorView.h"

namespace plc {

CComment::CComment() : CLadderNode(TypeComment, 2, 1) {}

CellSize CComment::CalcSize() { return {2, m_nHeight}; }

CellSize CComment::Layout(CLadderEditorView& view, IPainter& painter) {
    m_cell = m_area;
    PaintPoint o = Origin();
    painter.SetFont(PaintFont{m_font.face, m_font.height, m_font.width, m_font.weight, m_font.italic != 0,
                              m_font.underline != 0, m_font.strikeOut != 0});
    painter.SetTextColour(m_crText);

    // The comment marks are added before the split, so they count towards the measured width.
    std::string text = "(*" + m_strText + "*)";
    int widest = 0;
    int lineHeight = 0;
    int breaks = 0;
    size_t start = 0;
    for (int k = 0;; ++k) {
        size_t cr = text.find('\r', start);
        std::string line = text.substr(start, cr == std::string::npos ? std::string::npos : cr - start);
        PaintSize size = painter.TextExtent(line);
        // The first line's height sets the spacing of all lines.
        if (k == 0) lineHeight = size.cy;
        widest = std::max(widest, size.cx);
        painter.DrawText({o.x, o.y + k * lineHeight}, line);
        if (cr == std::string::npos) break;
        ++breaks;
        start = cr + 2;  // the CR and the character after it
        // substr throws for a start past the end, so start is held at the text's size.
        if (start > text.size()) start = text.size();
    }
    int pixelHeight = lineHeight * (breaks + 1);
    // Pixels round up to whole cells of 100 by 40: 250 wide gives 3 columns, 41 high gives 2 rows.
    m_nWidth = std::max(1, (widest + 99) / 100);
    m_nHeight = std::max(1, (pixelHeight + 39) / 40);
    m_rcDrawn = {o.x, o.y, o.x + widest, o.y + pixelHeight};

    // The comment's colour and font would otherwise carry over to whatever is drawn next.
    painter.SetTextColour(0);
    painter.SetFont(LadderElementFont());
    Register(view, m_nWidth, m_nHeight);
    return {m_nWidth, m_nHeight};
}

std::string CComment::GenerateST(LadderTextRun& run, int) {
    // A "*)" in the text would end the comment early and turn the rest into
    // code: it is written "* )".
    std::string line = "(* ";
    for (size_t i = 0; i < m_strText.size(); ++i) {
        line += m_strText[i];
        // A "*" at the very end needs no care, since the closing mark starts with a space.
        if (m_strText[i] == '*' && i + 1 < m_strText.size() && m_strText[i + 1] == ')') line += ' ';
    }
    line += " *)\r\n";
    run.code.push_back(line);
    return line;
}

}  // namespace plc
