#pragma once
// A line edit for names: every character outside [A-Za-z0-9_] is dropped,
// typed or pasted, and a text that is one digit alone is emptied, so that a
// name never starts with a digit as typed.

#include <QLineEdit>

namespace plc {

class CIdentifierEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIdentifierEdit(QWidget* parent = nullptr);

private:
    void Filter();
    bool m_bFiltering = false;
};

}  // namespace plc
