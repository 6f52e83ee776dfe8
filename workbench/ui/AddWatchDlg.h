#pragma once
// "添加监视变量": the project's variables on the left (1042), the chosen ones
// on the right (1043), moved with "->", "<-", ">>", "<<" and double clicks.

#include <QDialog>

#include <vector>

#include "workbench/ValueList.h"

class QListWidget;
class QListWidgetItem;

namespace plc {

class CAddWatchDlg : public QDialog {
public:
    explicit CAddWatchDlg(std::vector<ProjectVarRecord> records, QWidget* parent = nullptr);
    // After OK: the chosen records in the right list's order.
    const std::vector<ProjectVarRecord>& Chosen() const { return m_chosen; }

    QListWidget& AllList() { return *m_pAll; }
    QListWidget& ChosenList() { return *m_pChosen; }

public:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void MoveSelected(QListWidget& from, QListWidget& to);
    static void MoveAll(QListWidget& from, QListWidget& to);
    static void MoveItem(QListWidget& from, QListWidget& to, QListWidgetItem* item);

    std::vector<ProjectVarRecord> m_records;
    std::vector<ProjectVarRecord> m_chosen;
    QListWidget* m_pAll;
    QListWidget* m_pChosen;
};

}  // namespace plc
