/*
 * Keeps the text of each message tab and pushes changes of the shown one to the attached view, if
 * there is one. Appends to a hidden tab only change the stored text, which the view receives when
 * SelectTab picks that tab.
 */
#include "workbench/OutputModel.h"

namespace plc {

const char* OutputTabTitle(int tab) {
    static const char* const kTitles[kOutputTabCount] = {"编译", "调试", "信息", "错误"};
    return tab >= 0 && tab < kOutputTabCount ? kTitles[tab] : "";
}

bool COutputModel::AppendText(int tab, const std::string& text) {
    if (tab < 0 || tab >= kOutputTabCount) return false;
    std::string converted;
    converted.reserve(text.size() + 8);
    for (char c : text) {
        // "a\nb" comes in as 3 bytes and is stored as the 4 bytes "a\r\nb".
        if (c == '\n') converted += '\r';
        converted += c;
    }
    const size_t i = static_cast<size_t>(tab);
    std::string& stored = m_strText[i];
    const size_t oldLength = stored.size();
    stored += converted;
    if (m_nEnd[i] == oldLength) m_nEnd[i] = stored.size();
    if (tab == m_nShown && m_pView) {
        if (m_bViewCurrent && m_nEnd[i] == stored.size()) {
            m_pView->AppendShownText(converted);
        } else {
            m_pView->ShowText(stored, m_nEnd[i], true);
            m_bViewCurrent = true;
        }
    }
    return true;
}

void COutputModel::SelectTab(int tab) {
    if (tab < 0 || tab >= kOutputTabCount) return;
    m_nShown = tab;
    if (!m_pView) return;
    m_pView->MarkTab(tab);
    m_pView->ShowText(m_strText[static_cast<size_t>(tab)], 0, false);
    m_bViewCurrent = true;
}

void COutputModel::ClearAll() {
    for (auto& t : m_strText) t.clear();
    m_nEnd.fill(0);
    // The window still shows the old text, so the next append must replace it through ShowText
    // instead of adding behind it.
    m_bViewCurrent = false;
}

}  // namespace plc
