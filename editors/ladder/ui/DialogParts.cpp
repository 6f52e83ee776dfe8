/*
 * Builds the controls and layouts that the ladder dialogs have in common. Texts arrive as GBK and
 * are converted here, and each id becomes the object name by which a control can be found.
 * LayOutWithButtons comes last in building a dialog, because it installs the finished content as
 * the dialog's own layout.
 */
#include "editors/ladder/ui/DialogParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

#include "qtsupport/QtGbk.h"

namespace plc {

QRadioButton* NamedRadio(QWidget* parent, const char* id, const char* text) {
    auto* radio = new QRadioButton(FromGbk(text), parent);
    radio->setObjectName(QString::fromLatin1(id));
    return radio;
}

QComboBox* NamedCombo(QWidget* parent, const char* id, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(id));
    combo->setEditable(editable);
    // Typed text never joins the list, so ChosenIndex can tell it from an item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(140);
    return combo;
}

// Searches by text because currentIndex does not follow typing: after picking item 2 and typing
// over it, currentIndex is still 2 while this gives -1. Of equal items the first is found.
int ChosenIndex(const QComboBox& combo) { return combo.findText(combo.currentText(), Qt::MatchExactly); }

QGroupBox* RadioPair(QWidget* parent, QRadioButton* first, QRadioButton* second) {
    // A button group is exclusive by default, so checking one button clears the other.
    auto* group = new QButtonGroup(parent);
    group->addButton(first);
    group->addButton(second);
    auto* box = new QGroupBox(parent);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

QHBoxLayout* ReadWriteBoxes(QWidget* parent) {
    auto* layout = new QHBoxLayout;
    for (auto [id, text] : {std::pair{"1021", "读(&R)"}, std::pair{"1022", "写(&W)"}}) {
        auto* box = new QCheckBox(FromGbk(text), parent);
        box->setObjectName(QString::fromLatin1(id));
        box->setEnabled(false);
        layout->addWidget(box);
    }
    return layout;
}

// A hidden widget takes no room in a layout, so showing one of the two and hiding the other makes
// them appear in the same place.
QHBoxLayout* ValueControls(QWidget* boolValue, QWidget* value) {
    auto* layout = new QHBoxLayout;
    layout->addWidget(boolValue);
    layout->addWidget(value);
    return layout;
}

std::vector<QPushButton*> LayOutWithButtons(QDialog& dialog, QLayout* content,
                                            std::initializer_list<DialogButton> buttons) {
    std::vector<QPushButton*> made;
    auto* column = new QVBoxLayout;
    for (const DialogButton& b : buttons) {
        auto* button = new QPushButton(FromGbk(b.text), &dialog);
        button->setObjectName(QString::fromLatin1(b.id));
        // QDialog::accept is virtual, so a dialog's own override runs and can refuse to close.
        // Buttons with other ids get no connection here; the caller finds them in the returned
        // vector, in the order given.
        if (!std::strcmp(b.id, "1")) QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        if (!std::strcmp(b.id, "2")) QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        column->addWidget(button);
        made.push_back(button);
    }
    column->addStretch();
    auto* layout = new QHBoxLayout(&dialog);
    layout->addLayout(content, 1);
    layout->addLayout(column);
    return made;
}

}  // namespace plc
