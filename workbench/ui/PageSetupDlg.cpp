/*
 * Edits a printer's page layout, either in a small form of its own or, for a printer in native
 * format, in Qt's dialog. The form's constructor copies the current paper, orientation and margins
 * into the widgets. Nothing flows back until accept() builds one QPageLayout from them and hands
 * it to the printer, so Cancel leaves the printer as it was. The printer is held by reference and
 * must outlive the dialog.
 */
#include "workbench/ui/PageSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"

namespace plc {
namespace {

// The order here is the order in the combo box. Each id is also stored as its item's data, and
// accept() reads that data instead of the row, so entries can be moved or added without touching
// other code.
constexpr QPageSize::PageSizeId kPapers[] = {QPageSize::A4,     QPageSize::A3,    QPageSize::A5,
                                             QPageSize::B5,     QPageSize::Letter, QPageSize::Legal};
constexpr double kMaxMarginMm = 100.0;

}  // namespace

CPageSetupDlg::CPageSetupDlg(QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_printer(printer), m_pPaper(new QComboBox(this)),
      m_pPortrait(new QRadioButton(FromGbk("纵向(&P)"), this)),
      m_pLandscape(new QRadioButton(FromGbk("横向(&L)"), this)) {
    setWindowTitle(FromGbk("页面设置"));
    const QPageLayout layout = printer.pageLayout();
    m_pPaper->setObjectName(QStringLiteral("paper"));
    for (QPageSize::PageSizeId id : kPapers) m_pPaper->addItem(QPageSize::name(id), static_cast<int>(id));
    // findData() gives -1 for a paper that is not in the list; the combo box then stays on its
    // first entry, A4.
    if (int at = m_pPaper->findData(static_cast<int>(layout.pageSize().id())); at >= 0)
        m_pPaper->setCurrentIndex(at);
    m_pPortrait->setObjectName(QStringLiteral("portrait"));
    m_pLandscape->setObjectName(QStringLiteral("landscape"));
    (layout.orientation() == QPageLayout::Landscape ? m_pLandscape : m_pPortrait)->setChecked(true);

    auto* top = new QVBoxLayout(this);
    auto* paper = new QFormLayout;
    paper->addRow(FromGbk("纸张大小(&Z):"), m_pPaper);
    top->addLayout(paper);
    auto* orientation = new QGroupBox(FromGbk("方向"), this);
    auto* orientationRow = new QHBoxLayout(orientation);
    orientationRow->addWidget(m_pPortrait);
    orientationRow->addWidget(m_pLandscape);
    top->addWidget(orientation);

    auto* margins = new QGroupBox(FromGbk("页边距(毫米)"), this);
    auto* marginForm = new QFormLayout(margins);
    // The margins are asked for in millimetres whatever unit the printer's layout uses. The order
    // left, top, right, bottom is shared by the three arrays below and by m_pMargins; accept()
    // passes the boxes to QMarginsF by index and depends on it.
    const QMarginsF mm = layout.margins(QPageLayout::Millimeter);
    const double values[4] = {mm.left(), mm.top(), mm.right(), mm.bottom()};
    const char* const labels[4] = {"左(&F):", "上(&T):", "右(&R):", "下(&B):"};
    const char* const names[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        m_pMargins[i] = new QDoubleSpinBox(margins);
        m_pMargins[i]->setObjectName(QString::fromLatin1(names[i]));
        // Range and decimals come before the value because setValue() clamps and rounds to what is
        // set at that moment: 12.7 stays 12.7, while 120 becomes 100.0.
        m_pMargins[i]->setRange(0.0, kMaxMarginMm);
        m_pMargins[i]->setDecimals(1);
        m_pMargins[i]->setValue(values[i]);
        marginForm->addRow(FromGbk(labels[i]), m_pMargins[i]);
    }
    top->addWidget(margins);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(FromGbk("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(FromGbk("取消"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box);
}

void CPageSetupDlg::accept() {
    const auto paper = static_cast<QPageSize::PageSizeId>(m_pPaper->currentData().toInt());
    const QMarginsF margins(m_pMargins[0]->value(), m_pMargins[1]->value(), m_pMargins[2]->value(),
                            m_pMargins[3]->value());
    const QPageLayout layout(QPageSize(paper), m_pLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                             margins, QPageLayout::Millimeter);
    m_printer.setPageLayout(layout);
    QDialog::accept();
}

bool RunPageSetup(QPrinter& printer, QWidget* parent) {
    if (printer.outputFormat() == QPrinter::NativeFormat) return QPageSetupDialog(&printer, parent).exec() == QDialog::Accepted;
    return CPageSetupDlg(printer, parent).exec() == QDialog::Accepted;
}

}  // namespace plc
