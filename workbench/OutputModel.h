#pragma once
// The message window's content without its window: four texts (tab 0
// "编译", 1 "调试", 2 "信息", 3 "错误"), one end position per tab, and which
// tab is shown. It is the compiler's output sink. The window (COutputBar)
// follows it through IOutputView; the model belongs to the user-interface
// thread (the window queues other threads' appends to it).

#include <array>
#include <string>

#include "compiler/CompilerErrors.h"
#include "workspace/OutputPane.h"

namespace plc {

inline constexpr int kOutputTabCount = 4;
enum OutputTabIndex : int { kOutputCompile = 0, kOutputDebug = 1, kOutputInfo = 2, kOutputError = 3 };

// The tab's title (GBK); empty outside 0-3.
const char* OutputTabTitle(int tab);

// What the text window shows.
class IOutputView {
public:
    virtual ~IOutputView() = default;
    // The window shows text (GBK, "\r\n" line ends) with the caret at byte
    // position caret; scrollToCaret also brings the caret into view.
    virtual void ShowText(const std::string& text, size_t caret, bool scrollToCaret) = 0;
    // The window already shows the tab's text but for added, which follows
    // it; the caret goes to the end and into view. (ShowText of the whole
    // text does the same, only slower.)
    virtual void AppendShownText(const std::string& added) = 0;
    // The strip marks tab as selected.
    virtual void MarkTab(int tab) = 0;
};

class COutputModel : public IOutputSink, public IOutputPane {
public:
    void SetView(IOutputView* view) { m_pView = view; }

    // Appends text to the tab with every "\n" made "\r\n"; the end position
    // follows when it stood at the end; the shown tab's window shows the new
    // text with the caret at the end position. False, nothing changed, for a
    // tab outside 0-3.
    bool AppendText(int tab, const std::string& text) override;
    // Selects the tab in the strip and shows its text from the top.
    void SelectTab(int tab) override;
    // Empties every text and end position; the window keeps what it shows
    // until the next SelectTab or AppendText on the shown tab.
    void ClearAll() override;

    int ShownTab() const { return m_nShown; }
    const std::string& Text(int tab) const { return m_strText[static_cast<size_t>(tab)]; }
    size_t EndPosition(int tab) const { return m_nEnd[static_cast<size_t>(tab)]; }

    // IOutputSink: the compiler's lines.
    void Append(int tab, const std::string& text) override { AppendText(tab, text); }

private:
    std::array<std::string, kOutputTabCount> m_strText;
    std::array<size_t, kOutputTabCount> m_nEnd{};
    int m_nShown = 0;
    // The window shows the shown tab's text up to its end (false after
    // ClearAll and before the first show).
    bool m_bViewCurrent = true;
    IOutputView* m_pView = nullptr;
};

}  // namespace plc
