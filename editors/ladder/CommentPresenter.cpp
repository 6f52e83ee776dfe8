/*
 * Converts the comment between the CR LF line ends it is stored with and the plain line feeds of
 * the edit control.
 */
#include "editors/ladder/CommentPresenter.h"

#include "editors/ladder/LadderDialogs.h"

namespace plc {

std::string CCommentPresenter::EditText() const {
    std::string out;
    out.reserve(m_strText.size());
    for (size_t i = 0; i < m_strText.size(); ++i) {
        // Drops a CR only in front of an LF, so "a\r\nb" becomes "a\nb"; a CR on its own is kept.
        if (m_strText[i] == '\r' && i + 1 < m_strText.size() && m_strText[i + 1] == '\n') continue;
        out += m_strText[i];
    }
    return out;
}

bool CCommentPresenter::SetEditText(const std::optional<std::string>& typed) {
    std::string text;
    if (!AcceptTypedText(typed, text)) return false;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // A CR of its own or before its LF: one line end either way.
            out += "\r\n";
            // Skips the LF of a pair, which would otherwise add a second line end.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    m_strText = std::move(out);
    return true;
}

}  // namespace plc
