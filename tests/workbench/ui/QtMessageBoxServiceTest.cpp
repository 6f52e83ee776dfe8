/*
 * Checks the message box service in its two modes: real modal boxes, and a log file that replaces
 * them. For real boxes a polling timer is armed first and clicks a button from inside the event
 * loop, since Ask() returns only once the box is answered. This also covers a call from a worker
 * thread, whose box appears on the user interface thread.
 */
#include "workbench/ui/QtMessageBoxService.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TempFolder.h"
#include "support/OffscreenApp.h"
#include "qtsupport/QtGbk.h"

namespace plc {
namespace {

// Clicks the button of the given role in the next modal box, once it shows.
void AnswerNextBox(QMessageBox::StandardButton button, std::string* seenText) {
    // The timer must outlive this function, as it fires later, during Ask(). It therefore lives on
    // the heap and deletes itself once it has clicked.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Text and title are read before the click, because the click ends the box.
        if (seenText) *seenText = ToGbk(box->text()).value_or("?") + "|" + ToGbk(box->windowTitle()).value_or("?");
        poll->stop();
        poll->deleteLater();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    poll->start(10);
}

TEST(QtMessageBoxServiceTest, AModalBoxGivesTheAnswerClicked) {
    test::OffscreenApp();
    QWidget owner;
    owner.show();
    CQtMessageBoxService service;
    service.SetOwner(&owner);
    std::string seen;
    AnswerNextBox(QMessageBox::No, &seen);
    EXPECT_EQ(service.Ask({"是否保存?", "PELAGO", MessageBoxIcon::Question, MessageBoxButtons::YesNoCancel}),
              MessageBoxAnswer::No);
    EXPECT_EQ(seen, "是否保存?|PELAGO");
    AnswerNextBox(QMessageBox::Cancel, nullptr);
    EXPECT_EQ(service.Ask({"t", "c", MessageBoxIcon::Warning, MessageBoxButtons::OkCancel}), MessageBoxAnswer::Cancel);
}

TEST(QtMessageBoxServiceTest, AWorkerWaitsUntilTheBoxIsAnsweredOnTheUserInterfaceThread) {
    test::OffscreenApp();
    CQtMessageBoxService service;
    std::atomic<bool> done{false};
    MessageBoxAnswer answer = MessageBoxAnswer::Cancel;
    AnswerNextBox(QMessageBox::Yes, nullptr);
    std::thread worker([&] {
        answer = service.Ask({"下载?", "Pelago", MessageBoxIcon::Question, MessageBoxButtons::YesNo});
        done = true;
    });
    // The main thread has to keep processing events here, or the box could neither show nor be
    // clicked. Calling join() straight away would block both threads for good.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(answer, MessageBoxAnswer::Yes);
}

TEST(QtMessageBoxServiceTest, WithALogTheBoxIsWrittenAndAnsweredWithItsFirstButton) {
    test::OffscreenApp();
    test::TempFolder folder("plc-wb-boxes");
    const auto log = folder.Path() / "boxes.log";
    CQtMessageBoxService service(log.string());
    EXPECT_EQ(service.Ask({"现在有工作还没有完成，请稍后再关闭！", "警告", MessageBoxIcon::Warning, MessageBoxButtons::Ok}),
              MessageBoxAnswer::Ok);
    EXPECT_EQ(service.Ask({"q", "t", MessageBoxIcon::Question, MessageBoxButtons::YesNoCancel}), MessageBoxAnswer::Yes);
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A line is title, bar, text, the reverse of the order in AnswerNextBox. The service is still
    // alive, so each line must reach the file by the time Ask() returns.
    EXPECT_EQ(text.str(), "警告|现在有工作还没有完成，请稍后再关闭！\nt|q\n");
}

}  // namespace
}  // namespace plc
