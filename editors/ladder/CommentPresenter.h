#pragma once
// The comment dialog's state without a toolkit: the comment's text (CR LF
// line ends, shown as plain line breaks), its font and its colour.

#include <optional>
#include <string>

#include "editors/ladder/Comment.h"

namespace plc {

class CCommentPresenter {
public:
    LadderFont m_font;
    PaintColour m_crText = 0x008000;
    std::string m_strText;

    // The text as the edit shows it (line feeds) and back (CR LF).
    std::string EditText() const;
    // The edit's text as typed; false (after the refusal box) when it held a
    // character GBK lacks, and the text stays as it was.
    bool SetEditText(const std::optional<std::string>& typed);
    // The font and colour picked in the font and colour dialogs.
    void OnFontChosen(const LadderFont& font, PaintColour colour) {
        m_font = font;
        m_crText = colour;
    }
};

}  // namespace plc
