// Printing of the text view: the lines in a fixed-pitch font, wrapped
// without cutting a double-byte character, a fixed number of rows a page and
// the page number at the top of each.

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "editors/text/ui/ILandSTEditView.h"
#include "editors/text/ui/TextCells.h"
#include "platform/Gbk.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/SharedPrinter.h"

namespace plc {

namespace {

// Sizes of one character cell in the printer's device pixels, the unit in which the page rectangle
// is also taken.
struct PrintMetrics {
    double rowHeight = 1;
    double charWidth = 1;
    double ascent = 0;
};

// Measuring against the printer rather than the screen makes the wrap width and row count fit its
// resolution. The floor of 1 keeps both cell sizes positive whatever the font reports.
PrintMetrics MeasurePrinter(const QFont& font, QPrinter& printer) {
    const QFontMetricsF fm(font, &printer);
    PrintMetrics m;
    m.rowHeight = std::max(1.0, fm.height() + fm.leading());
    m.charWidth = std::max(1.0, fm.averageCharWidth());
    m.ascent = fm.ascent();
    return m;
}

}  // namespace

QFont CILandSTEditView::PrintFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFontInfo describes the font the system really matched, so a substitute with proportional
    // characters is caught here; columns need a fixed pitch.
    if (!QFontInfo(font).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(10);
        return fixed;
    }
    return font;
}

QString CILandSTEditView::PageNumberText(int page) {
    char text[32];
    std::snprintf(text, sizeof text, "第%d页", page);
    return FromGbk(text);
}

int CILandSTEditView::PrintDocument(QPrinter& printer) {
    const QFont font = PrintFont();
    const PrintMetrics m = MeasurePrinter(font, printer);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // PrintPage reads its rows from this stored layout, so it has to be made before the first page
    // is drawn.
    m_pagination.Paginate(m_doc.GetLineArray(), CTextPagination::RowsPerPage(page.height(), m.rowHeight),
                          CTextPagination::WrapWidth(page.width(), m.charWidth));
    const int pages = m_pagination.GetPageCount();
    // Qt gives 0 for a range that is not set, which here means from the first page or to the last.
    int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int to = printer.toPage() > 0 ? printer.toPage() : pages;
    from = std::clamp(from, 1, pages);
    // The lower bound is the clamped start, so at least one page prints: with 5 pages, a range of
    // 7 to 9 becomes 5 to 5.
    to = std::clamp(to, from, pages);
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    for (int p = from; p <= to; ++p) {
        // The painter already starts on a fresh page, so only later pages need a break.
        if (p > from) printer.newPage();
        PrintPage(painter, font, p);
    }
    painter.end();
    // Printing leaves the caret at the start of the text.
    m_engine.SetCaret(0, 0);
    Redraw();
    return pages;
}

void CILandSTEditView::PrintPage(QPainter& painter, const QFont& font, int page) {
    painter.setFont(font);
    painter.setPen(Qt::black);
    // These measures must match MeasurePrinter's, or the rows would no longer fit the layout.
    const QFontMetricsF fm(font, painter.device());
    const double h = std::max(1.0, fm.height() + fm.leading());
    const double w = std::max(1.0, fm.averageCharWidth());
    const double ascent = fm.ascent();
    painter.drawText(QPointF(w, h + ascent), PageNumberText(page));
    // The step comes before drawing, so with a height of 20 the number's row starts at 20 and the
    // text rows at 80, 100 and so on.
    double y = 3 * h;
    const TextLines& lines = m_doc.GetLineArray();
    for (const CTextPagination::Row& row : m_pagination.RowsOfPage(lines, page)) {
        y += h;
        // A wrapped row is a slice of its line, with the end excluded, so columns restart at 0 on
        // each row.
        const std::string_view text = std::string_view(lines[static_cast<size_t>(row.line)])
                                          .substr(static_cast<size_t>(row.start), static_cast<size_t>(row.end - row.start));
        // Each character at its column, a double-byte one over two.
        ForEachChar(text, 0, text.size(), [&](int column, const QString& ch, int) {
            painter.drawText(QPointF(3 * w + column * w, y + ascent), ch);
        });
    }
}

void CILandSTEditView::Print(bool withDialog) {
    QPrinter& printer = SharedPrinter();
    if (withDialog) {
        QPrintDialog dialog(&printer, this);
        // The page count is unknown until the dialog settles the paper, so the limits are wide and
        // PrintDocument clamps the choice.
        dialog.setMinMax(1, 9999);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    PrintDocument(printer);
}

void CILandSTEditView::Preview() {
    QPrinter& printer = SharedPrinter();
    QPrintPreviewDialog preview(&printer, this);
    // The preview may repaint for another printer set-up: lay out each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        // Clears a range left on the shared printer by an earlier print, so the preview shows the
        // whole document.
        target->setFromTo(0, 0);
        PrintDocument(*target);
    });
    preview.exec();
}

}  // namespace plc
