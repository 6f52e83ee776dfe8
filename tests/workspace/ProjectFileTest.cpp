/*
 * Checks the project file format from both sides: what a new project writes, and which byte
 * sequences opening accepts or refuses. Most inputs are built with NodeStream, written to disk and
 * opened through the document, so the checks cover the tree, the message boxes and the project
 * state together. A refused file must give one error box and leave no project open. Parameter
 * storage and image choice are tested directly on the node and the document class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "platform/Archive.h"

namespace plc::test {
namespace {

class ProjectFileTest : public ProjectFixture {
protected:
    // Writes bytes as a project file and opens it.
    bool OpenBytes(const Bytes& bytes, const std::string& name = "Q") {
        // The result is not checked because repeated calls use the same name, and the folder is
        // then already there.
        MakeDirectory(base + name + "/");
        WriteBytes(ProjectFile(name), bytes);
        return doc.OpenProject(ProjectFile(name));
    }
    // Clears the boxes first, so it can be called repeatedly in a loop and still demand exactly
    // one box per refusal.
    void ExpectInvalid(const Bytes& bytes) {
        boxes.asked.clear();
        EXPECT_FALSE(OpenBytes(bytes));
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0].text, "打开了一个无效的工程文件！");
        EXPECT_EQ(boxes.asked[0].title, "错误");
        EXPECT_EQ(boxes.asked[0].icon, MessageBoxIcon::Error);
        ExpectNoProject();
    }
};

// The smallest valid project: a root and one folder.
NodeStream SmallProject() {
    NodeStream s;
    // Every Open needs its own Close, innermost first. The folder of type 4 carries one stored
    // parameter, here -1.
    s.Open("工程", 0, "").Open("程序", 4, "", {-1}).Close().Close();
    return s;
}

TEST_F(ProjectFileTest, NewProjectMatchesTheGoldenFile) {
    NewProject("P1");
    Bytes golden = ReadBytes(std::string(PLC_SOURCE_DIR) + "/tests/workspace/data/NewProjectP1.qvp");
    // Checked separately so that a missing or cut golden file is reported as such and not as a
    // difference in the new project.
    ASSERT_EQ(golden.size(), 316u);
    EXPECT_EQ(ReadBytes(ProjectFile("P1")), golden);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), ProjectFile("P1"));
    EXPECT_EQ(doc.m_strProjectDir, base + "P1/");
    EXPECT_EQ(services.menu, std::optional<bool>(true));
    EXPECT_EQ(services.recent, std::vector<std::string>{ProjectFile("P1")});
    // The global-variable file exists, empty, from the first moment.
    ASSERT_EQ(services.created.size(), 1u);
    EXPECT_EQ(services.created[0].path, base + "P1/P1_GV.st");
    EXPECT_EQ(services.created[0].nodeType, 18);
    EXPECT_EQ(services.created[0].pouId, 0);
    EXPECT_EQ(services.created[0].partKind, 1);
    EXPECT_FALSE(services.created[0].visible);
    EXPECT_TRUE(ReadBytes(base + "P1/P1_GV.st").empty());
    EXPECT_EQ(ReadBytes(base + "P1/P1_TCI.cif"), Bytes(4, 0));
    // Labels lists the tree from the top down with two spaces per level, so this fixes nesting and
    // order as well as wording.
    const std::vector<std::string> expected = {
        "工程 : P1", "  数据类型", "  程序",     "  功能块",   "    系统库",   "  功能",
        "  工程配置", "    IO配置", "      映射IO标签", "    资源", "      任务", "      全局变量",
    };
    EXPECT_EQ(Labels(), expected);
    EXPECT_TRUE(doc.m_pTree->IsExpanded(doc.m_pTree->GetRootItem()));
}

TEST_F(ProjectFileTest, NewProjectOpensAgainAsItWasWritten) {
    NewProject("P1");
    std::vector<std::string> labels = Labels();
    // NewProject has made service calls too. Clearing them ensures that the refresh found below
    // comes from opening.
    services.calls.clear();
    ASSERT_TRUE(doc.OpenProject(ProjectFile("P1")));
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(doc.m_strProjectName, "P1");
    EXPECT_EQ(doc.m_strProjectDir, base + "P1/");
    EXPECT_EQ(doc.m_pTree->GetItemImage(doc.FindNodeByName(kNoItem, "系统库")), 28);
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "RefreshVariableWorksheet"),
              services.calls.end());
}

TEST_F(ProjectFileTest, ParametersRoundTripByNodeType) {
    struct Case {
        int32_t type;
        std::string file;
        int32_t p[4];
        Bytes stored;      // the parameter bytes behind the file name
        int32_t read[4];   // what comes back
    };
    // Writes each value as four bytes, low byte first: le({5, 1}) gives 5 0 0 0 1 0 0 0. The cast
    // to unsigned keeps the shift well defined for -1.
    auto le = [](std::initializer_list<int32_t> values) {
        Bytes out;
        for (int32_t v : values)
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return out;
    };
    // The node type decides which parameters are stored and in what order. Type 8 writes the
    // second before the first, so {1, 5} is stored as 5, 1 and read back as 1, 5. Type 6 keeps
    // only the low byte, turning 0x1256 into 0x56. Type 17 stores just the second, and types 11,
    // 18 and 19 store none. Parameters that are not stored come back as 0.
    const Case cases[] = {
        {1, "", {7, 8, 9, 10}, le({7}), {7, 0, 0, 0}},
        {2, "a_D.st", {1, 4, 9, 9}, le({1, 4}), {1, 4, 0, 0}},
        {5, "", {3, 6, 9, 9}, le({3, 6}), {3, 6, 0, 0}},
        {6, "M_PV.st", {0x1256, 6, 9, 9}, Bytes{0x56}, {0x56, 0, 0, 0}},
        {8, "x_B.st", {1, 5, 9, 9}, le({5, 1}), {1, 5, 0, 0}},
        {10, "/lib/f.fnl", {-1, 3, 9, 9}, le({3, -1}), {-1, 3, 0, 0}},
        {15, "T_TCI.cif", {2, 9, 9, 9}, le({2}), {2, 0, 0, 0}},
        {16, "", {50, 3, 2, 1}, le({50, 3, 2, 1}), {50, 3, 2, 1}},
        {17, "", {4, 2, 9, 9}, le({2}), {0, 2, 0, 0}},
        {11, "", {1, 2, 3, 4}, Bytes{}, {0, 0, 0, 0}},
        {18, "T_GV.st", {1, 2, 3, 4}, Bytes{}, {0, 0, 0, 0}},
        {19, "", {1, 2, 3, 4}, Bytes{}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CProjNode node;
        node.m_strName = "n";
        node.m_nType = c.type;
        node.m_strFile = c.file;
        node.m_nParam1 = c.p[0];
        node.m_nParam2 = c.p[1];
        node.m_nParam3 = c.p[2];
        node.m_nParam4 = c.p[3];
        CMemFile mem;
        {
            // The inner block ends the storing archive before the bytes are compared and read
            // again.
            CArchive ar(mem, CArchive::store);
            node.Serialize(ar);
        }
        NodeStream expected;
        expected.String("n").I32(c.type).String(c.file);
        // NodeStream begins with the file signature, which a single serialized node does not have,
        // so those bytes are skipped.
        Bytes want(expected.bytes().begin() + kProjectSignatureBytes, expected.bytes().end());
        want.insert(want.end(), c.stored.begin(), c.stored.end());
        EXPECT_EQ(mem.GetBytes(), want);
        CArchive ar(mem, CArchive::load);
        CProjNode read;
        read.Serialize(ar);
        // Nothing may be left over: a node that read too little would shift every node after it.
        EXPECT_EQ(ar.GetRemaining(), 0u);
        EXPECT_EQ(read.m_strFile, c.file);
        EXPECT_EQ((std::vector<int32_t>{read.m_nParam1, read.m_nParam2, read.m_nParam3, read.m_nParam4}),
                  (std::vector<int32_t>{c.read[0], c.read[1], c.read[2], c.read[3]}));
    }
}

TEST_F(ProjectFileTest, OldIoLeafNameOpensAsTheMappingName) {
    NodeStream s;
    s.Open("工程", 0, "").Open("工程配置", 11, "").Open("IO配置", 12, "");
    // The leaf carries the old name. Opening must replace it in both the tree label and the node,
    // since later lookups and saves use the node's name.
    s.Open("建立连接", 13, "Q.cxt").Close().Close().Close().Close();
    ASSERT_TRUE(OpenBytes(s.bytes()));
    HTREEITEM io = doc.FindNodeByName(kNoItem, "映射IO标签", NODE_IO_MAPPING);
    ASSERT_NE(io, kNoItem);
    EXPECT_EQ(doc.m_pTree->GetItemText(io), "映射IO标签");
    EXPECT_EQ(doc.GetNode(io)->m_strName, "映射IO标签");
    // The stored root is plain "工程"; the project name after the colon comes from the file name Q.
    EXPECT_EQ(doc.m_pTree->GetItemText(doc.m_pTree->GetRootItem()), "工程 : Q");
}

TEST_F(ProjectFileTest, BytesAfterTheRootsCloseAreIgnored) {
    Bytes bytes = SmallProject().bytes();
    bytes.push_back(0x42);
    bytes.push_back(0xFF);
    ASSERT_TRUE(OpenBytes(bytes));
    // Two items, the root and its folder: the extra bytes produced no node.
    EXPECT_EQ(doc.m_pTree->GetCount(), 2u);
}

TEST_F(ProjectFileTest, InvalidFilesAreRefusedAndLeaveNoProject) {
    const Bytes good = SmallProject().bytes();
    // The unchanged bytes must open first, otherwise the refusals below could have a cause other
    // than the damage made to them.
    ASSERT_TRUE(OpenBytes(good));
    ASSERT_TRUE(doc.CloseProject());

    // The signature alone.
    ExpectInvalid(Bytes(kProjectSignature, kProjectSignature + kProjectSignatureBytes));
    // Each signature byte changed.
    for (size_t i = 0; i < kProjectSignatureBytes; ++i) {
        SCOPED_TRACE(i);
        Bytes bytes = good;
        // Flipping one bit guarantees a different value whatever the byte was.
        bytes[i] ^= 0x20;
        ExpectInvalid(bytes);
    }
    // A stray marker after the first node.
    {
        NodeStream s;
        s.Open("工程", 0, "").Byte(0x05).Open("程序", 4, "", {-1}).Close().Close();
        ExpectInvalid(s.bytes());
    }
    // A stream closed before its first node.
    {
        NodeStream s;
        s.Close().Close();
        ExpectInvalid(s.bytes());
    }
    // A cut stream, at every length past the signature.
    for (size_t cut = kProjectSignatureBytes + 1; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The longest cut lacks just the last byte, so even a missing end of the root is refused.
        ExpectInvalid(Bytes(good.begin(), good.begin() + cut));
    }
}

// 32 nested nodes, the root included, are the deepest accepted; 33 are refused. The limit has to
// act during reading, because a recursive reader without it could exhaust the stack at 200000
// levels.
TEST_F(ProjectFileTest, NestingDeeperThanAnyProjectIsRefused) {
    auto nested = [](int depth) {
        NodeStream s;
        for (int i = 0; i < depth; ++i) s.Open("n", 4, "", {-1});
        for (int i = 0; i < depth; ++i) s.Close();
        return s.bytes();
    };
    EXPECT_TRUE(OpenBytes(nested(32)));
    ExpectInvalid(nested(33));
    ExpectInvalid(nested(200000));
}

TEST_F(ProjectFileTest, StoredNamesOfOurOwnNodesMustBeBare) {
    struct Case {
        int32_t type;
        std::string file;
        std::vector<int32_t> params;
        bool valid;
    };
    // Parameters are in stored order, so for types 8 and 10 the second value is the node's first
    // parameter. With 1 there the name must be bare, and with -1 it must be an absolute path. With
    // 0 only type 8 passes, and only with the one fixed library path. The other types listed take
    // a bare name without separators, colon, control characters or "..", and not an empty one.
    const std::vector<Case> cases = {
        {18, "Q_GV.st", {}, true},
        {18, "..\\x", {}, false},
        {18, "/etc/x", {}, false},
        {18, "a\\b", {}, false},
        {18, "..", {}, false},
        {18, "", {}, false},
        {18, "a:b", {}, false},
        {2, "x\ty", {1, 0}, false},
        {6, "../M_PV.st", {'V'}, false},
        {13, "a/Q.cxt", {}, false},
        {15, "\\Q_TCI.cif", {0}, false},
        {8, "x_B.st", {0, 1}, true},
        {8, "../x_B.st", {0, 1}, false},
        {10, "/abs/lib/f.fnl", {0, -1}, true},
        {10, "relative.fnl", {0, -1}, false},
        {8, "\\library\\stStdLib.lib", {0, 0}, true},
        {8, "\\library\\other.lib", {0, 0}, false},
        {10, "\\library\\stStdLib.lib", {0, 0}, false},
    };
    for (const Case& c : cases) {
        // Names the type too, since the same file name is valid for one type and refused for
        // another.
        SCOPED_TRACE(c.file + " type " + std::to_string(c.type));
        NodeStream s;
        s.Open("工程", 0, "").Open("x", c.type, c.file, c.params).Close().Close();
        if (c.valid) {
            EXPECT_TRUE(OpenBytes(s.bytes()));
        } else {
            ExpectInvalid(s.bytes());
        }
    }
}

TEST_F(ProjectFileTest, MissingFileIsReportedWithItsPath) {
    // Neither the folder nor the file is created, so this takes a different route from a damaged
    // file and has its own text and title.
    std::string path = base + "none/none.qvp";
    EXPECT_FALSE(doc.OpenProject(path));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "没有找到工程文件:" + path + "。");
    EXPECT_EQ(boxes.asked[0].title, "系统错误");
    ExpectNoProject();
}

TEST_F(ProjectFileTest, FailedOpenAfterAnOpenProjectLeavesNoProject) {
    NewProject("P1");
    NodeStream s;
    // A valid root followed by a stray byte, so reading fails after a node has already been read
    // and the partial result has to be dropped.
    s.Open("工程", 0, "").Byte(0x07);
    ExpectInvalid(s.bytes());
    // A later tree command would find nothing to save over P1.
    EXPECT_FALSE(doc.SaveProject());
}

TEST_F(ProjectFileTest, NodeImagesByTypeAndLetter) {
    struct Case {
        int32_t type;
        char letter;
        int image;
    };
    // The letter matters only for types 5 and 6; the other rows pass 'N'. Type 40 stands for a
    // number without an image of its own and gets 2, the same as type 19.
    const Case cases[] = {
        {0, 'N', 0},  {1, 'N', 1},  {4, 'N', 1},  {7, 'N', 1},  {9, 'N', 1},  {11, 'N', 1}, {12, 'N', 1},
        {14, 'N', 1}, {2, 'N', 17}, {3, 'N', 18}, {5, 'S', 10}, {5, 'F', 8},  {5, 'L', 7},  {6, 'S', 13},
        {6, 'F', 12}, {6, 'L', 14}, {6, 'V', 11}, {8, 'N', 28}, {10, 'N', 29}, {13, 'N', 23}, {15, 'N', 9},
        {16, 'N', 22}, {17, 'N', 16}, {18, 'N', 33}, {19, 'N', 2}, {40, 'N', 2},
    };
    for (const Case& c : cases) EXPECT_EQ(CWkspTreeDoc::GetNodeImage(c.type, c.letter), c.image) << c.type;
}

}  // namespace
}  // namespace plc::test
