#pragma once
// The content of the watch pane (mode 0) and of the variable worksheet
// (mode 1): the value list and, for the watch, its context menu.

#include <QWidget>

#include <functional>
#include <vector>

#include "workbench/ValueList.h"

namespace plc {

class CEditListCtrl;

class CValueBar : public QWidget {
public:
    struct Seams {
        std::function<bool()> isOnline;
        // Runs the add-watch dialog; the chosen records, empty when cancelled.
        std::function<std::vector<ProjectVarRecord>(QWidget* owner)> chooseWatchVariables;
        // Where the watch menu's commands go (the frame's router); empty:
        // straight to OnCommand.
        std::function<void(int id)> dispatch;
    };
    CValueBar(int mode, Seams seams, QWidget* parent = nullptr);
    ~CValueBar() override;

    CValueList& List() { return m_list; }
    CEditListCtrl& ListCtrl() { return *m_pCtrl; }

    bool IsCommandEnabled(int id) const;
    // 50051-50053; false for another id or a greyed one.
    bool OnCommand(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CValueList m_list;
    Seams m_seams;
    CEditListCtrl* m_pCtrl;
};

}  // namespace plc
