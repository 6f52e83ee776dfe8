#pragma once
// The project's small dialogs on Qt: new project (also save-as), insert POU,
// rename, insert task, select a program, and the array wizard. Each is a thin
// shell over its decision in workspace/DialogValidators.h; refusals show a
// box owned by the dialog, which stays open.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workspace/DialogValidators.h"
#include "workspace/WorkspaceDialogs.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace plc {

class CIdentifierEdit;
class CStudioSettings;

// The box of a refusal; tests replace it.
using RefusalBox = std::function<void(QWidget* owner, const DialogRefusal& refusal)>;
void ShowRefusalBox(QWidget* owner, const DialogRefusal& refusal);

class CNewProjectDlg : public QDialog {
    Q_OBJECT
public:
    CNewProjectDlg(bool saveAs, CStudioSettings* settings, std::string programDir, QWidget* parent = nullptr);

    // Base folder + name + '/'; the base alone without a name.
    std::string GetProjectFolder() const;
    std::string m_strName;
    std::string m_strBaseDir;  // ends in '/'
    std::string m_strFilePath;

    CIdentifierEdit* m_pNameEdit;
    QLineEdit* m_pPathEdit;
    QPushButton* m_pBrowse;
    QPushButton* m_pOk;
    RefusalBox m_fnRefuse = ShowRefusalBox;
    // The folder chooser; empty: cancelled.
    std::function<QString(const QString& start)> m_fnChooseFolder;

    void accept() override;

private:
    void UpdatePath();
    void Browse();
    CStudioSettings* m_pSettings;
};

class CInsertPouDlg : public QDialog {
    Q_OBJECT
public:
    CInsertPouDlg(int mode, QWidget* parent = nullptr);
    std::string GetName() const { return m_strName; }
    int32_t GetResult() const { return m_nResult; }

    std::string m_strName;
    int32_t m_nResult = 5;
    int m_nMode;
    CIdentifierEdit* m_pNameEdit;
    QRadioButton *m_pSt, *m_pFbd, *m_pLd, *m_pArray, *m_pStruct, *m_pIl, *m_pSfc;
    RefusalBox m_fnRefuse = ShowRefusalBox;
    void accept() override;
};

class CRenameDlg : public QDialog {
    Q_OBJECT
public:
    CRenameDlg(const std::string& oldName, int maxChars, QWidget* parent = nullptr);
    std::string m_strOldName;
    std::string m_strNewName;
    CIdentifierEdit* m_pNewEdit;
    QPushButton* m_pOk;
    RefusalBox m_fnRefuse = ShowRefusalBox;
    void accept() override;
};

class CInsertTaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInsertTaskDlg(QWidget* parent = nullptr);
    TaskValues m_values;
    CIdentifierEdit* m_pNameEdit;
    QLineEdit* m_pInterval;
    QLineEdit* m_pPriority;
    QLineEdit* m_pWatchdog;
    QButtonGroup* m_pStack;
    RefusalBox m_fnRefuse = ShowRefusalBox;
    void accept() override;
};

class CSelectProgramDlg : public QDialog {
    Q_OBJECT
public:
    CSelectProgramDlg(std::vector<ProgramChoice> programs, QWidget* parent = nullptr);
    std::optional<ProgramChoice> m_pSelected;
    QComboBox* m_pList;
    QPushButton* m_pOk;
    void accept() override;

private:
    std::vector<ProgramChoice> m_programs;
};

class CArrayWizardDlg : public QDialog {
    Q_OBJECT
public:
    explicit CArrayWizardDlg(QWidget* parent = nullptr);
    std::string GetTypeText() const { return m_strTypeText; }
    std::string m_strTypeText;
    QLineEdit* m_pLower;
    QLineEdit* m_pUpper;
    QComboBox* m_pType;
    RefusalBox m_fnRefuse = ShowRefusalBox;
    void accept() override;
};

}  // namespace plc
