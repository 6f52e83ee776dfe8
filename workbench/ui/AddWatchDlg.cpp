/*
 * Lets the user pick variables by moving items between two lists. Each item carries the index of
 * its record in m_records, and that index travels with the item whichever list holds it. Arrow
 * buttons and double clicks all end in taking an item from one list and giving it to the other, so
 * a record is never in both. accept() turns the right list's indices back into records and then
 * empties the working data, so the constructor's records serve for one OK.
 */
#include "workbench/ui/AddWatchDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"

namespace plc {

CAddWatchDlg::CAddWatchDlg(std::vector<ProjectVarRecord> records, QWidget* parent)
    : QDialog(parent), m_records(std::move(records)), m_pAll(new QListWidget(this)),
      m_pChosen(new QListWidget(this)) {
    setWindowTitle(FromGbk("添加监视变量"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_pAll->setObjectName(QStringLiteral("1042"));
    m_pChosen->setObjectName(QStringLiteral("1043"));
    for (size_t i = 0; i < m_records.size(); ++i) {
        auto* item = new QListWidgetItem(FromGbk(WatchDisplayName(m_records[i])), m_pAll);
        // The index, not the shown name, identifies the record, so two records with the same
        // display name stay distinct.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(FromGbk("本地变量列表"), this), 0, 0);
    grid->addWidget(new QLabel(FromGbk("监视变量列表"), this), 0, 2);
    grid->addWidget(m_pAll, 1, 0);
    grid->addWidget(m_pChosen, 1, 2);
    auto* buttons = new QVBoxLayout;
    const std::pair<const char*, int> moves[] = {{"->", 1055}, {"<-", 1056}, {">>", 1057}, {"<<", 1058}};
    for (const auto& [text, id] : moves) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::number(id));
        // Push buttons in a dialog are auto-default; without this, Enter on a focused arrow button
        // would move items instead of confirming.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        // The init capture copies id, because a structured binding cannot be captured directly
        // before C++20.
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            switch (id) {
            case 1055: MoveSelected(*m_pAll, *m_pChosen); break;
            case 1056: MoveSelected(*m_pChosen, *m_pAll); break;
            case 1057: MoveAll(*m_pAll, *m_pChosen); break;
            default: MoveAll(*m_pChosen, *m_pAll); break;
            }
        });
    }
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(FromGbk("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(FromGbk("取消"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 2, 0, 1, 3);
    connect(m_pAll, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { MoveItem(*m_pAll, *m_pChosen, item); });
    connect(m_pChosen, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { MoveItem(*m_pChosen, *m_pAll, item); });
}

// The item must belong to from. takeItem releases ownership and addItem hands it to to, which
// appends it at the end; a null item changes nothing.
void CAddWatchDlg::MoveItem(QListWidget& from, QListWidget& to, QListWidgetItem* item) {
    if (!item) return;
    to.addItem(from.takeItem(from.row(item)));
}

void CAddWatchDlg::MoveSelected(QListWidget& from, QListWidget& to) {
    // A list can have a current item that is not selected; that case passes null, so the button
    // then does nothing.
    MoveItem(from, to, from.currentItem() && from.currentItem()->isSelected() ? from.currentItem() : nullptr);
}

void CAddWatchDlg::MoveAll(QListWidget& from, QListWidget& to) {
    while (from.count() > 0) to.addItem(from.takeItem(0));
}

void CAddWatchDlg::accept() {
    // The records are copied out before m_records is cleared, since the items hold only indices
    // into it. The lists are emptied with it, so no item is left with an index into an empty
    // vector.
    m_chosen.clear();
    for (int i = 0; i < m_pChosen->count(); ++i) {
        const int index = m_pChosen->item(i)->data(Qt::UserRole).toInt();
        if (index >= 0 && static_cast<size_t>(index) < m_records.size()) m_chosen.push_back(m_records[static_cast<size_t>(index)]);
    }
    m_records.clear();
    m_pAll->clear();
    m_pChosen->clear();
    QDialog::accept();
}

void CAddWatchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog on the parent's window, or on the screen without a parent. Over a
    // 1000x800 area at 0,0 (centre 499,399) a 400x300 dialog (centre 199,149) moves to 300,250.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->geometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) move(area.center() - rect().center());
}

}  // namespace plc
