/*
 * Checks the ladder element model: the cell sizes that CalcSize reports, the child indices that
 * Flatten writes, the defaults of new elements, and the grid that maps cells to elements. Sizes
 * are worked out over a tree of coils, contacts, blocks and groups, so the size tests build small
 * rungs and compare one result. An element with a bad relation reports to a shared message sink,
 * which the tests read through a recorder. The last test sends such messages through an adapter to
 * workbench message boxes.
 */
#include <gtest/gtest.h>

#include "LadderFixture.h"
#include "workspace/MessageBoxService.h"

namespace plc::test {
namespace {

std::vector<CVarDef> Ports(int n) {
    std::vector<CVarDef> ports;
    for (int i = 0; i < n; ++i) ports.push_back(MakePort("P" + std::to_string(i), "BOOL"));
    return ports;
}

// The longer of the two port lists decides the height. The expected values fit half that length,
// rounded down, plus one, and at least 2: 5 inputs and 1 output give 5 / 2 + 1 = 3, 2 inputs and 7
// outputs give 7 / 2 + 1 = 4, and a block without ports gets the minimum of 2.
TEST(LadderSizeTest, BlockHeightFollowsItsPorts) {
    struct Case {
        int inputs, outputs, height;
    } cases[] = {{1, 1, 2}, {4, 0, 3}, {5, 1, 3}, {6, 0, 4}, {0, 0, 2}, {2, 7, 4}};
    for (const Case& c : cases) {
        auto b = Block("fb", "T", Ports(c.inputs), Ports(c.outputs));
        EXPECT_EQ(b->CalcSize(), (CellSize{2, c.height})) << c.inputs << " in, " << c.outputs << " out";
    }
}

TEST(LadderSizeTest, RungsAndBranches) {
    EXPECT_EQ(Coil("t001")->CalcSize(), (CellSize{1, 1}));
    // Elements in series add up their widths: one cell for the coil plus three for the contacts.
    EXPECT_EQ(Coil("t001", Chain({"c1", "c2", "c3"}))->CalcSize(), (CellSize{4, 1}));
    // A contact in parallel mode over a branch two cells wide.
    auto p = Contact("c1", 2, 0, nullptr, ParallelGroup(Chain({"c2", "c3"})));
    // The contact is one cell wide and the branch below it two, so the larger width counts, while
    // the heights add up to 1 + 1 rows.
    EXPECT_EQ(p->CalcSize(), (CellSize{2, 2}));
    // A comment counts two cells wide whatever its text.
    EXPECT_EQ(Comment(std::string(500, 'x'))->CalcSize(), (CellSize{2, 1}));
    // Coil over a block fed by a series group of two branches and a contact.
    auto rung = Coil("t1", Block("fb", "T", Ports(1), Ports(1),
                                 SeriesGroup(Contact("a", 2, 0, nullptr, Contact("b", 2)), Chain({"c"}))));
    // The width is 1 for the coil, 2 for the block and 2 for the group with its following contact,
    // 5 in all. The height is the larger of block and group, both 2.
    EXPECT_EQ(rung->CalcSize(), (CellSize{5, 2}));
}

// The relations set here are ones CalcSize does not accept: 3 on a contact, 2 on a coil, 0 on a
// block and 5 on a group. The result is an empty size plus one message per element, in the order
// of the calls.
TEST(LadderSizeTest, BadRelationsGiveNothingAndSayWhich) {
    RecordingMessages messages;
    auto contact = Contact("c9", 3);
    auto coil = Coil("t9");
    coil->SetRelation(2);
    auto block = Block("fb", "T", {}, {});
    block->SetRelation(0);
    auto group = std::make_unique<CLogicNode>(5);
    EXPECT_EQ(contact->CalcSize(), (CellSize{0, 0}));
    EXPECT_EQ(coil->CalcSize(), (CellSize{0, 0}));
    EXPECT_EQ(block->CalcSize(), (CellSize{0, 0}));
    EXPECT_EQ(group->CalcSize(), (CellSize{0, 0}));
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[0].text, "这个开关结点  c9  计算尺寸时出错！");
    EXPECT_EQ(messages.shown[1].text, "这个线圈结点  t9   计算尺寸失败！");
    EXPECT_EQ(messages.shown[2].text, "这个块结点在计算尺寸时失败！");
    EXPECT_EQ(messages.shown[2].icon, LadderIcon::Question);
    EXPECT_EQ(messages.shown[3].text, "逻辑结点在计算尺寸时出错！");
}

TEST(LadderFlattenTest, PreOrderWithChildIndices) {
    // coil -> series group (branches b1, b2) -> contact after the group.
    auto rung = Coil("t001", SeriesGroup(Contact("b1", 2, 0, nullptr, Contact("b2", 2)), Chain({"after"})));
    std::vector<CLadderNode*> array;
    rung->Flatten(array);
    std::vector<std::string> order;
    for (CLadderNode* n : array) order.push_back(n->GetType() == CLadderNode::TypeGroup ? "group" : n->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"t001", "group", "after", "b1", "b2"}));
    // A subtree is numbered in full, A before B, and -1 stands for no child. The group at 1
    // therefore has its A child at 2 and its B child at 3, and b2 follows at 4 as the B child of
    // b1.
    EXPECT_EQ(array[0]->m_nChildA, 1);
    EXPECT_EQ(array[0]->m_nChildB, -1);
    EXPECT_EQ(array[1]->m_nChildA, 2);
    EXPECT_EQ(array[1]->m_nChildB, 3);
    EXPECT_EQ(array[3]->m_nChildB, 4);
    EXPECT_EQ(array[4]->m_nChildA, -1);
}

TEST(LadderNodeTest, AddUniqueKeepsOneOfEach) {
    std::vector<std::string> decls{"a : BOOL;\r\n", "b : BOOL;\r\n"};
    CLadderNode::AddUnique("a : BOOL;\r\n", decls);
    EXPECT_EQ(decls.size(), 2u);
    CLadderNode::AddUnique("c : BOOL;\r\n", decls);
    EXPECT_EQ(decls.back(), "c : BOOL;\r\n");
}

TEST(LadderNodeTest, DefaultsOfNewElements) {
    CCoil coil;
    CContact contact;
    CBlock block;
    CComment comment;
    EXPECT_EQ(coil.GetName(), "Coil");
    EXPECT_EQ(contact.GetName(), "Contact");
    EXPECT_EQ(coil.m_crLine, 0x00404080u);
    EXPECT_EQ(coil.m_nChildA, -1);
    EXPECT_EQ(block.m_nWidth, 2);
    EXPECT_EQ(comment.m_crText, 0x00FF00u);
    EXPECT_EQ(comment.m_font.face, "宋体");
    EXPECT_EQ(comment.m_font.height, -16);
    EXPECT_EQ(comment.m_font.charSet, 134);
    EXPECT_EQ(comment.GetType(), CLadderNode::TypeComment);
}

TEST(LadderGridTest, CellsOutsideTheTableAreKeptAndFoundByRange) {
    CLadderGrid grid;
    CCoil a;
    CCoil b;
    // Covers columns 19 to 21 and rows 129 to 130. The end is exclusive, so column 22 is empty.
    grid.SetRange(19, 129, 3, 2, &a);  // partly outside
    EXPECT_EQ(grid.Get(19, 129), &a);
    EXPECT_EQ(grid.Get(21, 130), &a);
    EXPECT_EQ(grid.Get(22, 130), nullptr);
    EXPECT_EQ(grid.Get(-1, 0), nullptr);
    grid.SetRange(20, 0, 1000000, 1, &b);  // a very wide comment costs one entry
    // A range that leaves the table costs one entry, not one per cell, so the two calls give 2.
    EXPECT_EQ(grid.OverflowCount(), 2u);
    EXPECT_EQ(grid.Get(500000, 0), &b);
    grid.Clear();
    EXPECT_EQ(grid.Get(19, 129), nullptr);
    EXPECT_EQ(grid.Get(500000, 0), nullptr);
}

}  // namespace
}  // namespace plc::test

namespace plc::test {
namespace {

class RecordingBoxes : public IMessageBoxService {
public:
    MessageBoxAnswer Ask(const MessageBoxRequest& request) override {
        asked.push_back(request);
        return MessageBoxAnswer::Ok;
    }
    std::vector<MessageBoxRequest> asked;
};

TEST(LadderMessagesTest, TheModelsMessagesBecomeWorkbenchBoxes) {
    RecordingBoxes boxes;
    CLadderMessageBoxes adapter(boxes);
    // The sink is global and gets a pointer to a local object, so it has to be reset before the
    // adapter goes out of scope.
    SetLadderMessages(&adapter);
    Contact("c9", 3)->CalcSize();
    auto block = Block("fb", "T", {}, {});
    block->SetRelation(2);
    block->CalcSize();
    SetLadderMessages(nullptr);
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].text, "这个开关结点  c9  计算尺寸时出错！");
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxIcon::Warning);
    // The model sends the block's message with the Question icon; the adapter turns it into
    // Information.
    EXPECT_EQ(boxes.asked[1].icon, MessageBoxIcon::Information);
    LadderMessage("dropped");  // no sink: nothing, no crash
    EXPECT_EQ(boxes.asked.size(), 2u);
}

}  // namespace
}  // namespace plc::test
