#pragma once
// A text view on its own document, shown offscreen at a fixed size, with
// the fake service context (gate open, offline), recorded boxes and counted
// beeps; pixels of the view's paint classified by colour.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

#include "editors/text/ui/ILandSTEditView.h"
#include "support/FakeEditorServices.h"
#include "support/OffscreenApp.h"

namespace plc::test {

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApp();
        doc = std::make_unique<CILandSTEditDoc>();
        doc->OnNewDocument();
        doc->SetNodeInfo(ntProgramPart, 7);
        doc->SetOwnerName("P");
    }
    // Opens the view on these lines.
    void Open(const TextLines& lines, int width = 640, int height = 400) {
        doc->GetLineArray() = lines;
        doc->GetUndo().ResetHistory();
        view = std::make_unique<CILandSTEditView>(*doc);
        view->SetBeeper([this] { ++beeps; });
        view->resize(width, height);
        view->show();
        view->activateWindow();
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        view.reset();
        doc.reset();
    }
    QImage Grab() { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The cell of (line, column) in the viewport.
    QRect Cell(int line, int column, int columns = 1) const {
        const TextGeometry& g = view->Geometry();
        return QRect(g.XOfColumn(column), g.YOfLine(line), columns * g.charWidth, g.lineHeight);
    }
    // How many pixels in the rectangle pass the test.
    template <typename Fn>
    static int Count(const QImage& image, const QRect& r, Fn&& test) {
        int n = 0;
        for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
            for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
                if (test(QColor(image.pixel(x, y)))) ++n;
        return n;
    }
    static bool Blue(const QColor& c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; }
    static bool Red(const QColor& c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
    static bool Green(const QColor& c) { return c.green() > 70 && c.red() < 60 && c.blue() < 60; }
    static bool Dark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
    static bool White(const QColor& c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }

    FakeServiceContext context;
    RecordingMessageBox boxes;
    std::unique_ptr<CILandSTEditDoc> doc;
    std::unique_ptr<CILandSTEditView> view;
    int beeps = 0;
};

}  // namespace plc::test
