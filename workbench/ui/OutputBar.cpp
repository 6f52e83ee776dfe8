#include "workbench/ui/OutputBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"

namespace plc {
namespace {

// The model's text ("\r\n" line ends, GBK) as the window shows it.
QString Displayed(const std::string& text) {
    QString s = FromGbk(text);
    s.remove(QLatin1Char('\r'));
    return s;
}

}  // namespace

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Selectable by keyboard: the caret shows and the arrows move it, while
    // the text itself cannot change.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CReadOnlyEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        QPlainTextEdit::keyPressEvent(event);
        return;
    default:
        event->accept();  // swallowed
    }
}

void CReadOnlyEdit::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

void CReadOnlyEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void CReadOnlyEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

COutputBar::COutputBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_pEdit = new CReadOnlyEdit(this);
    m_pEdit->setObjectName(QStringLiteral("111"));
    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName(QStringLiteral("110"));
    m_pTabs->setShape(QTabBar::RoundedSouth);
    m_pTabs->setDrawBase(false);
    m_pTabs->setExpanding(false);
    for (int i = 0; i < kOutputTabCount; ++i) m_pTabs->addTab(FromGbk(OutputTabTitle(i)));
    // The strip lies below the text, never over it.
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(m_pTabs, 0);
    m_model.SetView(this);
    m_model.SelectTab(0);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_bMarking) m_model.SelectTab(tab);
    });
}

COutputBar::~COutputBar() { m_model.SetView(nullptr); }

void COutputBar::ShowText(const std::string& text, size_t caret, bool scrollToCaret) {
    m_strPending.clear();  // the whole text replaces it
    m_pEdit->setPlainText(Displayed(text));
    QTextCursor cursor = m_pEdit->textCursor();
    // The caret's byte position in the model, as a character position: the
    // characters of the text before it, without the carriage returns.
    int position = caret >= text.size() ? m_pEdit->document()->characterCount() - 1
                                        : static_cast<int>(Displayed(text.substr(0, caret)).size());
    cursor.setPosition(position);
    m_pEdit->setTextCursor(cursor);
    if (scrollToCaret)
        m_pEdit->ensureCursorVisible();
    else
        m_pEdit->verticalScrollBar()->setValue(0);
}

void COutputBar::AppendShownText(const std::string& added) {
    // The text reaches the window once per turn of the event loop, not once
    // per line: a burst of lines costs one insertion and one scroll.
    m_strPending += added;
    if (m_bFlushQueued) return;
    m_bFlushQueued = true;
    QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
}

void COutputBar::Flush() {
    m_bFlushQueued = false;
    if (m_strPending.empty()) return;
    QTextCursor cursor(m_pEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Displayed(m_strPending));
    m_strPending.clear();
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->ensureCursorVisible();
}

CReadOnlyEdit* COutputBar::TextWindow() {
    Flush();
    return m_pEdit;
}

void COutputBar::MarkTab(int tab) {
    m_bMarking = true;
    m_pTabs->setCurrentIndex(tab);
    m_bMarking = false;
}

void COutputBar::ThreadSink::Append(int tab, const std::string& text) {
    if (QThread::currentThread() == m_bar.thread()) {
        m_bar.AppendText(tab, text);
        return;
    }
    QMetaObject::invokeMethod(
        &m_bar, [bar = &m_bar, tab, text] { bar->AppendText(tab, text); }, Qt::QueuedConnection);
}

bool COutputBar::ThreadPane::AppendText(int tab, const std::string& text) {
    if (tab < 0 || tab >= kOutputTabCount) return false;
    m_bar.m_sink.Append(tab, text);
    return true;
}

void COutputBar::ThreadPane::SelectTab(int tab) {
    if (QThread::currentThread() == m_bar.thread()) return m_bar.SelectTab(tab);
    QMetaObject::invokeMethod(&m_bar, [bar = &m_bar, tab] { bar->SelectTab(tab); }, Qt::QueuedConnection);
}

void COutputBar::ThreadPane::ClearAll() {
    if (QThread::currentThread() == m_bar.thread()) return m_bar.ClearAll();
    QMetaObject::invokeMethod(&m_bar, [bar = &m_bar] { bar->ClearAll(); }, Qt::QueuedConnection);
}

}  // namespace plc
