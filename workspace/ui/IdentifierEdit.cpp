/*
 * Filters the text after each change, typed or set in code, and puts the caret back where it
 * belongs.
 */
#include "workspace/ui/IdentifierEdit.h"

#include "workspace/DialogValidators.h"

namespace plc {

CIdentifierEdit::CIdentifierEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { Filter(); });
}

void CIdentifierEdit::Filter() {
    if (m_bFiltering) return;
    const QString current = text();
    // Identifier characters are ASCII: anything else never reaches the filter's text.
    std::string ascii;
    for (QChar c : current) ascii += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\x01';
    const QString filtered = QString::fromLatin1(FilterIdentifier(ascii));
    if (filtered == current) return;
    m_bFiltering = true;
    // Read before setText, which moves the cursor to the end. For \"ab-c\" with the caret at 3,
    // one character goes and the caret becomes 3 - (4 - 3) = 2.
    int caret = cursorPosition() - (current.size() - filtered.size());
    setText(filtered);
    setCursorPosition(std::max(0, std::min<int>(caret, filtered.size())));
    m_bFiltering = false;
}

}  // namespace plc
