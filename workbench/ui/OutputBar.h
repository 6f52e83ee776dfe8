#pragma once
// The message window: the read-only text of the shown tab above a strip of
// the four tabs. It shows a COutputModel; appends from other threads (the
// download's worker) go through Sink(), which passes them to the
// user-interface thread in order.

#include <QPlainTextEdit>
#include <QWidget>

#include "workbench/OutputModel.h"

class QTabBar;

namespace plc {

// The text window: the user reads, scrolls and moves the caret with the
// arrow keys; nothing else reaches it (no typing, deleting, pasting, drops
// or context menu).
class CReadOnlyEdit : public QPlainTextEdit {
public:
    explicit CReadOnlyEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool canInsertFromMimeData(const QMimeData*) const override { return false; }
    void insertFromMimeData(const QMimeData*) override {}
};

class COutputBar : public QWidget, public IOutputView {
public:
    explicit COutputBar(QWidget* parent = nullptr);
    ~COutputBar() override;

    COutputModel& Model() { return m_model; }
    // The text window, with every appended line in it.
    CReadOnlyEdit* TextWindow();
    QTabBar* TabStrip() const { return m_pTabs; }

    bool AppendText(int tab, const std::string& text) { return m_model.AppendText(tab, text); }
    void SelectTab(int tab) { m_model.SelectTab(tab); }
    void ClearAll() { m_model.ClearAll(); }

    // A sink for any thread: on the user-interface thread the text is
    // appended at once, from others it is queued to it.
    IOutputSink& Sink() { return m_sink; }
    // The message window for any thread in the same way (the download's).
    IOutputPane& Pane() { return m_pane; }

    // IOutputView
    void ShowText(const std::string& text, size_t caret, bool scrollToCaret) override;
    void AppendShownText(const std::string& added) override;
    void MarkTab(int tab) override;

private:
    void Flush();

    class ThreadSink : public IOutputSink {
    public:
        explicit ThreadSink(COutputBar& bar) : m_bar(bar) {}
        void Append(int tab, const std::string& text) override;

    private:
        COutputBar& m_bar;
    };

    class ThreadPane : public IOutputPane {
    public:
        explicit ThreadPane(COutputBar& bar) : m_bar(bar) {}
        bool AppendText(int tab, const std::string& text) override;
        void SelectTab(int tab) override;
        void ClearAll() override;

    private:
        COutputBar& m_bar;
    };

    COutputModel m_model;
    ThreadSink m_sink{*this};
    ThreadPane m_pane{*this};
    CReadOnlyEdit* m_pEdit;
    QTabBar* m_pTabs;
    bool m_bMarking = false;
    // Appended text on its way to the window (GBK, "\r\n" line ends).
    std::string m_strPending;
    bool m_bFlushQueued = false;
};

}  // namespace plc
