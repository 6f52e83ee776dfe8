/*
 * Tests the about box from its sources up to the finished dialog. The system name is read from an
 * os-release file and collected with owner, organisation and version into one set of texts, each
 * cut to its buffer. The dialog then shows that set for either of two products, which differ in
 * product line and picture. Texts are GBK until they reach Qt, so the expected labels are
 * converted with FromGbk.
 */
#include "workbench/about/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/OffscreenApp.h"
#include "platform/Gbk.h"
#include "support/TestScope.h"
#include "qtsupport/QtGbk.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

class OsReleaseTest : public ::testing::Test {
protected:
    // Each call overwrites the same file, so a returned path holds the content of the latest call
    // only.
    fs::path File(const std::string& content) {
        std::ofstream(dir / "os-release", std::ios::binary) << content;
        return dir / "os-release";
    }
    test::TempRuntimeScope scope;
    const fs::path dir = scope.Root();
};

TEST_F(OsReleaseTest, TheSystemNameComesFromTheFile) {
    // PRETTY_NAME wins when present. Otherwise NAME and VERSION are joined with a space, or NAME
    // stands alone. Single and double quotes around a value are removed, escaped quotes are
    // restored, and carriage returns do not end up in the name.
    struct Case {
        const char* content;
        const char* name;  // GBK
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION='39 (Workstation)'\n", "Fedora 39 (Workstation)"},
        {"# a comment\r\nNAME=Alpine\r\n", "Alpine"},
        {"PRETTY_NAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
        {"PRETTY_NAME=\"深度操作系统 23\"\n", "深度操作系统 23"},
        {"ID=debian\n", ""},
        // A name that GBK cannot show is left out rather than shown wrong.
        {"PRETTY_NAME=\"\xF0\x9F\x90\xA7 Linux\"\n", ""},
    };
    for (const Case& c : cases) {
        // The row with the 0xF0 byte is written in UTF-8 already and must reach the file
        // unchanged, so it is kept out of the conversion.
        std::string content = c.content;
        // The file is UTF-8; the literals of this source are GBK.
        if (auto utf8 = GbkToUtf8(content); utf8 && content.find("\xF0") == std::string::npos) content = *utf8;
        EXPECT_EQ(ReadOsName(File(content)), c.name) << c.content;
    }
    EXPECT_EQ(ReadOsName(dir / "missing"), "");
    EXPECT_EQ(ReadOsName(File("PRETTY_NAME=" + std::string(400, 'x') + "\n")).size(), kAboutTextBytes);
}

TEST(AboutInfoTest, VersionTextAndSystemLine) {
    EXPECT_EQ(AboutVersionText("1.0", "1.0.0.1"), "1.0(内部版本：1.0.0.1)");
    // Without the internal version the whole text is empty, while a missing first part still
    // leaves the bracketed part.
    EXPECT_EQ(AboutVersionText("1.0", ""), "");
    EXPECT_EQ(AboutVersionText("", "2.3"), "(内部版本：2.3)");
    EXPECT_NE(CompiledVersionText(), "");

    AboutTexts t;
    t.osName = "Windows XP";
    EXPECT_EQ(AboutSystemLine(t), "Windows XP");
    t.servicePack = "Service Pack 2";
    EXPECT_EQ(AboutSystemLine(t), "Windows XP (Service Pack 2)");
}

TEST_F(OsReleaseTest, CollectedTextsKeepOwnerAndOrganisationApart) {
    AboutTexts t = CollectAboutTexts("张三", "华", File("PRETTY_NAME=Debian\n"));
    EXPECT_EQ(t.owner, "张三");
    EXPECT_EQ(t.organisation, "华");
    EXPECT_EQ(t.osName, "Debian");
    EXPECT_EQ(t.servicePack, "");
    EXPECT_EQ(t.version, CompiledVersionText());
    // Cut to the box's buffers on a whole character.
    t = CollectAboutTexts(std::string(240, 'a') + std::string(30, '\xD6') + "x", "", File(""));
    // The 30 bytes after the letters form 15 two-byte characters. 240 letters and seven of those
    // make 254 bytes, and one byte more would split the eighth.
    EXPECT_EQ(t.owner.size(), 254u);
    EXPECT_EQ(t.osName, "");
}

// The marker text keeps an absent label apart from an empty one. The organisation check needs
// this, because it expects an empty text.
QString LabelText(const QDialog& d, const char* name) {
    auto* label = d.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

TEST(AboutDlgTest, BothProgramsShowTheSameBoxWithTheirOwnProductLine) {
    // Qt needs its application object before the first widget or pixmap is made.
    test::OffscreenApp();
    AboutTexts texts;
    texts.version = "1.0(内部版本：1.0.0.1)";
    texts.owner = "张三";
    texts.organisation = "";
    texts.osName = "Debian GNU/Linux 12 (bookworm)";
    CAboutDlg workbench(AboutProduct::kWorkbench, texts);
    CAboutDlg runtime(AboutProduct::kRuntime, texts);
    for (const CAboutDlg* d : {&workbench, &runtime}) {
        EXPECT_EQ(d->windowTitle(), FromGbk("关于"));
        EXPECT_EQ(LabelText(*d, "version"), FromGbk(texts.version));
        EXPECT_EQ(LabelText(*d, "owner"), FromGbk("张三"));
        EXPECT_EQ(LabelText(*d, "organisation"), QString());
        EXPECT_EQ(LabelText(*d, "system"), FromGbk(texts.osName));
        auto* ok = d->findChild<QPushButton*>("ok");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), FromGbk("确定"));
        EXPECT_FALSE(d->findChild<QLabel*>("picture")->pixmap().isNull());
    }
    EXPECT_EQ(LabelText(workbench, "product"), FromGbk("Pelago 开发系统"));
    EXPECT_EQ(LabelText(runtime, "product"), FromGbk("Pelago 运行目标机"));
    // QPixmap has no comparison operator, so the pictures are compared as images.
    EXPECT_NE(CAboutDlg::Picture(AboutProduct::kWorkbench).toImage(), CAboutDlg::Picture(AboutProduct::kRuntime).toImage());

    // OK closes the box.
    runtime.show();
    // The click goes through the button's own signal, so this also covers its connection to the
    // dialog, which hides the box and sets the result.
    runtime.findChild<QPushButton*>("ok")->click();
    EXPECT_FALSE(runtime.isVisible());
    EXPECT_EQ(runtime.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace plc
