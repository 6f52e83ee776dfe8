/*
 * Checks how the text document reads and writes real files in a temporary folder, and which
 * message boxes a failure raises. Opening splits the bytes into lines and expands tabs; saving
 * writes each line with CR LF, so a file may change on its first save while its lines do not.
 * Failed opens and saves must leave the previous state usable. The last test ties opening to the
 * undo history, which starts only when a service context exists and no compile is running.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "TextDocFixture.h"
#include "support/FailingWrites.h"
#include "support/FakeEditorServices.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

class TextDocFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder.Path() / name).string(); }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a test opens it. Binary mode keeps CR and LF as given.
    void WriteBytes(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // GoogleTest builds a new fixture for each test, so neither files nor recorded boxes carry
    // over.
    TempFolder folder{"text-doc"};
    RecordingMessageBox boxes;
};

// CR LF, a lone LF and a lone CR each end a line, and a break at the end of the file adds no empty
// line. A tab becomes eight spaces wherever it stands, and zero or double-byte bytes pass
// unchanged. Saving ends the last line too, so the empty file is written back as two bytes.
TEST_F(TextDocFileTest, FileBytesToLinesToBytes) {
    struct Case {
        std::string bytes;
        TextLines lines;
    } cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\nB\r\n", {"A", "B"}},
        {"AB", {"AB"}},
        {"", {""}},
        {"A\rB", {"A", "B"}},
        {"abc\tz\r\n", {"abc        z"}},
        {"\x81\x40\xB1\x7E\r\n", {"\x81\x40\xB1\x7E"}},
        {std::string("\xFF\x81\r\n\0\x01", 6), {"\xFF\x81", std::string("\0\x01", 2)}},
        {std::string(300, 'q'), {std::string(300, 'q')}},
    };
    const std::string path = PathOf("a.st");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        WriteBytes(path, c.bytes);
        CILandSTEditDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetLineArray(), c.lines);
        EXPECT_FALSE(doc.IsModified());
        // Set by hand so that the check after saving proves the save cleared it.
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_FALSE(doc.IsModified());
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\r\n";
        EXPECT_EQ(ReadBytes(path), expected);
    }
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(TextDocFileTest, RandomFilesLoadSaveAndReloadToTheSameLines) {
    // The fixed seed gives the same files on every run, so a failing round number can be repeated.
    std::mt19937 random(7);
    const std::string path = PathOf("r.st");
    for (int round = 0; round < 50; ++round) {
        std::string bytes;
        for (size_t i = random() % 200; i > 0; --i) bytes.push_back(static_cast<char>(random()));
        WriteBytes(path, bytes);
        CILandSTEditDoc first;
        ASSERT_TRUE(first.OnOpenDocument(path));
        ASSERT_TRUE(first.OnSaveDocument(path));
        CILandSTEditDoc second;
        ASSERT_TRUE(second.OnOpenDocument(path));
        // Lines are compared, not bytes, because the save rewrites line ends and tabs.
        EXPECT_EQ(second.GetLineArray(), first.GetLineArray()) << round;
    }
}

TEST_F(TextDocFileTest, MissingOrOversizedFileOpensNothingWithTheBox) {
    CILandSTEditDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(PathOf("none.st")));
    EXPECT_EQ(doc.GetLineArray(), TextLines{""});
    const std::string big = PathOf("big.st");
    WriteBytes(big, "x");
    // One byte more than 64 MiB, which is enough to be refused.
    std::filesystem::resize_file(big, (size_t{64} << 20) + 1);  // sparse
    EXPECT_FALSE(doc.OnOpenDocument(big));
    EXPECT_EQ(doc.GetLineArray(), TextLines{""});
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].text, "打开文件失败：" + PathOf("none.st"));
    EXPECT_EQ(boxes.asked[0].title, "错误");
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxIcon::Error);
    EXPECT_EQ(boxes.asked[1].text, "打开文件失败：" + big);
}

TEST_F(TextDocFileTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    const std::string path = PathOf("keep.st");
    WriteBytes(path, "old\r\n");
    auto doc = MakeTextDoc({"a much longer new text than the limit allows"});
    doc->SetModifiedFlag(true);
    {
        // Kept in its own block so that it is destroyed before the old file is read back.
        FailingWrites failing;
        EXPECT_FALSE(doc->OnSaveDocument(path));
    }
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetLineArray(), TextLines{"a much longer new text than the limit allows"});
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "保存文件失败：" + path);
    EXPECT_EQ(boxes.asked[0].title, "错误");
    std::error_code ec;
    size_t leftovers = 0;
    // The error_code form does not throw if the folder cannot be read; the count then stays 0 and
    // the check below fails. keep.st itself is the one expected entry.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec)) {
        (void)entry;
        ++leftovers;
    }
    EXPECT_EQ(leftovers, 1u);  // no temporary file stays behind
}

TEST_F(TextDocFileTest, OpenTakesTheFirstSnapshotOnlyOutsideACompile) {
    const std::string path = PathOf("s.st");
    WriteBytes(path, "a\r\nb\r\n");
    {
        CILandSTEditDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), 0u);  // no context
    }
    // The context is not handed to the documents; constructing it is enough for them to find it,
    // which is why the block without one comes first.
    FakeServiceContext context;
    context.compiling = true;
    {
        CILandSTEditDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), 0u);
    }
    context.compiling = false;
    CILandSTEditDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 1u);
    EXPECT_FALSE(doc.GetUndo().CanUndo());
}

}  // namespace
}  // namespace plc::test
