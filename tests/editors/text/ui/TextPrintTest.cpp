// Printing the text view: a PDF printer gets the pagination's pages, and
// each page draws its number and exactly its rows; the print preview shows
// the same pages.

#include <QApplication>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextItem>
#include <QTimer>

#include <chrono>

#include <string>
#include <vector>

#include "qtsupport/QtGbk.h"
#include "support/TempFolder.h"
#include "tests/editors/text/ui/TextViewFixture.h"

namespace plc {
namespace {

using test::TextViewTest;

// A paint device that keeps every text drawn on it.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        std::string gbk;
        QPointF at;
    };
    class Engine : public QPaintEngine {
    public:
        // Holds only a reference, so the recorder's list has to outlive the engine, and anything
        // drawn shows up there at once.
        explicit Engine(std::vector<Text>& texts) : m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // A text that has no GBK form is kept as "?", so it fails a comparison instead of
        // vanishing. The point is the text's baseline, which Rows() relies on.
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            m_texts.push_back({ToGbk(item.text()).value_or("?"), p});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        std::vector<Text>& m_texts;
    };
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // The texts joined row by row (a row is one baseline), spaces dropped;
    // font fallback may split one drawn text into several.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        double y = -1;
        for (const Text& t : texts) {
            if (rows.empty() || t.at.y() != y) rows.emplace_back();
            y = t.at.y();
            // Dropping single bytes cannot damage a Chinese character: the second byte of a GBK
            // pair is 0x40 or above, so it is never a space.
            for (char c : t.gbk)
                if (c != ' ') rows.back() += c;
        }
        return rows;
    }
    std::vector<Text> texts;

protected:
    // The sizes have to agree with each other: 2000 dots at 300 dpi are 6.67 inches or 169 mm, and
    // 3000 dots are 10 inches or 254 mm.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return 2000;
            case PdmHeight: return 3000;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 300;
            case PdmDevicePixelRatio: return 1;
            // Qt divides this value by the same scale, which gives a ratio of 1 as above.
            case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            case PdmDepth: return 32;
            case PdmNumColors: return 0;
            case PdmWidthMM: return 169;
            case PdmHeightMM: return 254;
        }
        return 0;
    }

private:
    // Mutable because paintEngine() is const but has to hand out a modifiable engine. It is bound
    // to the list declared above it, which is therefore constructed first and destroyed last.
    mutable Engine m_engine{texts};
};

// Counts the page objects by searching the raw bytes, so it needs their dictionaries uncompressed.
// The searched text is 11 bytes long; an "s" right behind it means "/Type /Pages", a node of the
// page tree, which is skipped. Answers -1 when the file cannot be opened, which no real page count
// equals.
int PdfPageCount(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++pages;
    return pages;
}

TEST_F(TextViewTest, APdfPrinterGetsThePaginationsPagesWithTheirNumbers) {
    TextLines lines;
    for (int i = 0; i < 150; ++i) lines.push_back("line " + std::to_string(i) + " 中文");
    Open(lines);
    // Moves the caret off the start, so that the check after printing can tell a reset caret from
    // one that never moved.
    view->SetCaret(5, 3);
    test::TempFolder folder("plc-textprint");
    const QString file = QString::fromStdString((folder.Path() / "text.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    const int pages = view->PrintDocument(printer);
    const CTextPagination& p = view->Pagination();
    EXPECT_EQ(pages, p.GetPageCount());
    EXPECT_GE(pages, 2);
    // Division rounded up: with 60 rows to a page, (150 + 59) / 60 gives 3 pages.
    EXPECT_EQ(pages, (150 + p.GetRowsPerPage() - 1) / p.GetRowsPerPage());  // short lines: a row each
    EXPECT_EQ(PdfPageCount(file), pages);
    EXPECT_EQ(view->Engine().GetCaret(), (TextPos{0, 0}));  // printing leaves the caret at the start
    // Each page draws its number and exactly its rows, in order.
    std::vector<std::string> printed;
    for (int page = 1; page <= pages; ++page) {
        TextRecorder recorder;
        QPainter painter(&recorder);
        view->PrintPage(painter, CILandSTEditView::PrintFont(), page);
        painter.end();
        const std::vector<std::string> rows = recorder.Rows();
        // Stops here on an empty page, since front() and begin() + 1 below need at least one row.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), "第" + std::to_string(page) + "页");
        // The page number takes one of the recorded rows, so it is left out of the count.
        EXPECT_LE(rows.size() - 1, static_cast<size_t>(p.GetRowsPerPage()));
        printed.insert(printed.end(), rows.begin() + 1, rows.end());
    }
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
        std::string compact;
        for (char c : line)
            if (c != ' ') compact += c;
        expected.push_back(compact);
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(ToGbk(CILandSTEditView::PageNumberText(12)), "第12页");
}

// The document holds one empty line, which still makes a page. Its row must draw no text at all:
// even a drawn space would add an empty string to the recorded rows.
TEST_F(TextViewTest, AnEmptyDocumentPrintsOnePageWithItsNumberOnly) {
    Open({""});
    TextRecorder recorder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    test::TempFolder folder("plc-textprint");
    printer.setOutputFileName(QString::fromStdString((folder.Path() / "empty.pdf").string()));
    EXPECT_EQ(view->PrintDocument(printer), 1);
    QPainter painter(&recorder);
    view->PrintPage(painter, CILandSTEditView::PrintFont(), 1);
    painter.end();
    EXPECT_EQ(recorder.Rows(), std::vector<std::string>{"第1页"});
}

TEST_F(TextViewTest, ThePrintPreviewShowsThePaginationsPages) {
    TextLines lines;
    for (int i = 0; i < 150; ++i) lines.push_back("preview " + std::to_string(i) + " 中文");
    Open(lines);
    // The preview is modal: a timer looks at it from inside its loop and closes it.
    int shown = -1;
    // Both counts start at -1, so a preview that closes without being measured fails the checks at
    // the end.
    int laidOut = -1;
    bool seen = false;
    // Past this time the timer closes the dialog even if it shows no pages; the test then fails
    // instead of hanging in the modal loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        const bool late = std::chrono::steady_clock::now() > deadline;
        // Ticks may come before the dialog is up, so the timer keeps trying until the deadline.
        if (!preview) {
            if (late) poll.stop();
            return;
        }
        seen = true;
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        // The preview may exist before its pages do; wait for a later tick until it counts at
        // least one.
        if (!late && (!pages || pages->pageCount() == 0)) return;
        shown = pages ? pages->pageCount() : -1;
        laidOut = view->Pagination().GetPageCount();
        preview->resize(900, 700);
        if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR")) {
            // Runs the event loop for a moment, so the resized dialog is painted before it is
            // grabbed.
            QTest::qWait(100);
            preview->grab().save(QString::fromUtf8(dir) + "/text-print-preview.png");
        }
        poll.stop();
        // Ends the modal loop, which lets RunCommand below return.
        preview->reject();
    });
    // Has to run before the command, which does not return while the dialog is open.
    poll.start();
    ASSERT_TRUE(view->IsCommandEnabled(textcmd::kPrintPreview));
    view->RunCommand(textcmd::kPrintPreview);
    ASSERT_TRUE(seen) << "no print preview came up";
    EXPECT_GE(laidOut, 2);
    EXPECT_EQ(shown, laidOut);
    EXPECT_EQ(laidOut, (150 + view->Pagination().GetRowsPerPage() - 1) / view->Pagination().GetRowsPerPage());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace plc
