#pragma once
// "页面设置": the paper, orientation and margins of the shared printer, for a
// printer that Qt's own page set-up cannot take (without a print system Qt
// prints into PDF files, and its page set-up serves only system printers).

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QRadioButton;

namespace plc {

class CPageSetupDlg : public QDialog {
public:
    explicit CPageSetupDlg(QPrinter& printer, QWidget* parent = nullptr);

    // The printer's page layout becomes what the dialog shows.
    void accept() override;

private:
    QPrinter& m_printer;
    QComboBox* m_pPaper;
    QRadioButton* m_pPortrait;
    QRadioButton* m_pLandscape;
    QDoubleSpinBox* m_pMargins[4];  // left, top, right, bottom in millimetres
};

// The page set-up of the printer: Qt's dialog for a system printer, ours for
// any other. True when it was accepted.
bool RunPageSetup(QPrinter& printer, QWidget* parent);

}  // namespace plc
