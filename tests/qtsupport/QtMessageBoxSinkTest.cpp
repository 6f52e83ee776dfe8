/*
 * Checks that a message box posted to the sink opens on the GUI thread whichever thread posts it.
 * A post from a worker shows nothing until the GUI thread processes events, while one from the GUI
 * thread is visible as soon as Post returns. Both tests find the box among the top-level widgets,
 * click a button to close it and then flush deferred deletions.
 */
#include "qtsupport/QtMessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/OffscreenApp.h"
#include "qtsupport/QtGbk.h"

namespace plc::tarvo {
namespace {

QMessageBox* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
    return nullptr;
}

TEST(QtMessageBoxSinkTest, BoxesFromAnyThreadShowOnTheGuiThread) {
    test::OffscreenApp();
    CQtMessageBoxSink sink;
    // 0 while the callback has not run, 1 when it ran on the GUI thread, 2 when it ran on another.
    std::atomic<int> closedOn{0};
    std::thread worker([&] {
        sink.Post({"读取数据失败", "read Zelvane demo", MessageBoxIcon::Warning, MessageBoxButtons::Ok},
                  [&] { closedOn = QThread::currentThread() == qApp->thread() ? 1 : 2; });
    });
    worker.join();
    EXPECT_EQ(OpenBox(), nullptr);  // not shown on the worker
    QCoreApplication::processEvents();
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), FromGbk("读取数据失败"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("read Zelvane demo"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->parent(), nullptr);
    // Closing it while the main window is hidden does not end the program.
    EXPECT_FALSE(box->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(closedOn.load(), 0);
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(closedOn.load(), 1);
    // Deferred deletions wait for an event loop, and the test runs none, so they are delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST(QtMessageBoxSinkTest, ABoxFromTheGuiThreadShowsAtOnceWithItsButtons) {
    test::OffscreenApp();
    CQtMessageBoxSink sink;
    int closed = 0;
    sink.Post({"确认?", "", MessageBoxIcon::None, MessageBoxButtons::OkCancel}, [&] { ++closed; });
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
    box->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace plc::tarvo
