#pragma once
// What the ladder dialogs build alike: controls named by their ids, the pairs
// of radio buttons, the disabled read and write boxes, the value controls
// that share one place, and the column of buttons beside the content.

#include <initializer_list>
#include <vector>

class QComboBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QRadioButton;
class QWidget;

namespace plc {

QRadioButton* NamedRadio(QWidget* parent, const char* id, const char* text);
QComboBox* NamedCombo(QWidget* parent, const char* id, bool editable);
// The list position of a combo box's text; -1 when it was typed and matches
// no item.
int ChosenIndex(const QComboBox& combo);
// A frame around two radio buttons that exclude each other.
QGroupBox* RadioPair(QWidget* parent, QRadioButton* first, QRadioButton* second);
// The read (1021) and write (1022) boxes, shown disabled.
QHBoxLayout* ReadWriteBoxes(QWidget* parent);
// The TRUE/FALSE list and the value edit at the same place.
QHBoxLayout* ValueControls(QWidget* boolValue, QWidget* value);

struct DialogButton {
    const char* id;
    const char* text;
};
// The content on the left, the buttons in a column on the right, named by
// their ids; "1" accepts the dialog and "2" rejects it.
std::vector<QPushButton*> LayOutWithButtons(QDialog& dialog, QLayout* content,
                                            std::initializer_list<DialogButton> buttons);

}  // namespace plc
