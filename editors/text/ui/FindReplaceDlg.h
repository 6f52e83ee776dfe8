#pragma once
// The find and replace dialog of a text view: non-modal, made hidden with
// the view and shown by its find (only finding) and replace commands. Its
// buttons hand the texts and options to the view; the controls are named by
// their ids ("1008" the find text, "1009" the replacement, "1004" whole
// word, "1005" match case, "1002" down, "1003" up, "1007" find next, "1013"
// replace, "1014" replace all, "2" cancel).

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace plc {

class CILandSTEditView;
struct FindOptions;

class CFindReplaceDlg : public QDialog {
public:
    enum Mode { modeReplace = 0, modeFind = 1 };

    explicit CFindReplaceDlg(CILandSTEditView& view);

    void SetFindText(const std::string& text);
    // Sets the mode and returns the one before.
    int SetMode(int mode);
    int GetMode() const { return m_nMode; }
    const std::string& GetFindText() const { return m_strFind; }
    const std::string& GetReplaceText() const { return m_strReplace; }
    bool IsWholeWord() const { return m_bWholeWord; }
    bool IsMatchCase() const { return m_bMatchCase; }
    int GetDirection() const { return m_nDirection; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Takes the controls' values; false (with the error box) when a text
    // holds a character that GBK lacks.
    bool TakeControls();
    FindOptions Options() const;
    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();

    CILandSTEditView& m_view;
    std::string m_strFind;
    std::string m_strReplace;
    bool m_bWholeWord = false;
    bool m_bMatchCase = false;
    int m_nDirection = 0;  // 0 down, 1 up
    int m_nMode = modeFind;

    QLineEdit* m_pFind;
    QLineEdit* m_pReplace;
    QCheckBox* m_pWholeWord;
    QCheckBox* m_pMatchCase;
    QRadioButton* m_pDown;
    QRadioButton* m_pUp;
    QPushButton* m_pFindNext;
    QPushButton* m_pReplaceButton;
    QPushButton* m_pReplaceAll;
};

// The box for a find or replace text that GBK cannot hold; the diagram
// editors show the same one.
void ShowUnsavableTextError();

}  // namespace plc
