#pragma once
// "工具条": a checkable entry per toolbar ("标准", "调试", "FBD工具",
// "Ladder工具"), each holding its bar id. Ticking or clearing a check, like
// selecting an entry, shows or hides its bar at once; "默认(&D)" shows the
// standard and debug bars and hides the others.

#include <QDialog>

#include <functional>

class QListWidget;

namespace plc {

inline constexpr int kStandardBarId = 0xE800;
inline constexpr int kFbdBarId = 0xE802;
inline constexpr int kLadderBarId = 0xE803;
inline constexpr int kDebugBarId = 0xE804;

class CToolbarDlg : public QDialog {
public:
    struct Seams {
        // Whether the bar exists; and whether it is visible.
        std::function<bool(int barId)> exists;
        std::function<bool(int barId)> isVisible;
        std::function<void(int barId, bool show)> show;
    };
    explicit CToolbarDlg(Seams seams, QWidget* parent = nullptr);
    QListWidget& List() { return *m_pList; }
    void OnDefault();

private:
    void Apply(int row);

    Seams m_seams;
    QListWidget* m_pList;
};

}  // namespace plc
