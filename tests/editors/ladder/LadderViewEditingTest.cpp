/*
 * Drives the ladder editor view without a window: clicks, keys and commands go in, and the tests
 * read back the document, its undo lists, the painted calls and the boxes shown. A test usually
 * builds its rungs by hand, calls Start to snapshot and paint them, then clicks cells and runs
 * commands. Clicks read the grid that a paint has filled, so a test paints again before it clicks
 * cells that an edit has moved. Two derived fixtures add declaration files for double clicks and a
 * communication client for breakpoints. The last tests check the scaling of the printed drawing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "LadderViewFixture.h"
#include "support/FakeEditorServices.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

using namespace ladder_cmd;

// The document is declared before the view built on it, so it is constructed first and destroyed
// after the view. Row 0 of the grid holds no rung: while all rungs are one row high, rung i is
// clicked at row i + 1, and its first contact is in column 1.
class LadderViewTest : public ::testing::Test {
protected:
    // The dialogs are attached before any command can ask for one. The numbers 6 and 12 come back
    // in the declaration requests and, in the other order, in the breakpoint positions.
    void SetUp() override {
        view.SetDialogs(&dialogs);
        doc.SetNodeInfo(6, 12);
        ASSERT_TRUE(doc.OnNewDocument());
    }
    // Goes straight into the rung list, past the commands, so no limit check runs and no snapshot
    // is taken here.
    void Add(NodePtr rung) { doc.GetRungs().push_back(std::move(rung)); }
    // Rungs built by hand become the document's state before the test edits.
    void Start() {
        // The snapshot gives undo a state to come back to, and the paint fills the grid that the
        // clicks read.
        doc.TakeSnapshot();
        view.Paint();
    }
    // The pointer is borrowed: the document owns the rung, and the pointer is good only while that
    // rung stays in the list.
    CLadderNode* Rung(size_t i) { return doc.GetRungs()[i].get(); }
    // Puts a semicolon after each text, so one comparison checks the number, the order and the
    // wording of the boxes.
    std::string Texts() const {
        std::string out;
        for (const auto& m : messages.shown) out += m.text + ";";
        return out;
    }

    FakeLadderServices services;
    RecordingMessages messages;
    CLadderEditorDoc doc;
    RecordingLadderView view{doc};
    FakeLadderDialogs dialogs;
};

// Rungs start at y 40 and a row is 40 high, so the two-row rung lies between 80 and 160. The edges
// belong to no rung: 79 gives 0, 80 gives -1 and 81 gives 1. A comment row also gives -1, but the
// comment still takes index 2, so y 201 gives 3.
TEST_F(LadderViewTest, RungIndexByHeightWithBoundariesCommentsAndPastTheLast) {
    EXPECT_EQ(view.GetRungIndexAt({50, 60}), -1);  // no rungs
    Add(Coil("t1"));                                                          // rows 1
    Add(Coil("t2", SeriesGroup(Contact("a", 2, 0, nullptr, Contact("b", 2)))));  // rows 2-3
    Add(Comment("note"));                                                     // row 4
    Add(Coil("t3"));                                                          // row 5
    Start();
    struct Case {
        int y;
        int rung;
    };
    const Case cases[] = {{0, -1},  {39, -1}, {40, -1}, {41, 0},   {79, 0},   {80, -1},  {81, 1},
                          {159, 1}, {160, -1}, {170, -1}, {199, -1}, {200, -1}, {201, 3}, {239, 3},
                          {240, -1}, {400, -1}};
    for (const Case& c : cases) EXPECT_EQ(view.GetRungIndexAt({500, c.y}), c.rung) << "y " << c.y;
}

// Columns 1 and 2 hold c1 and c2, and column 3 holds the coil, which is the root node of the rung.
TEST_F(LadderViewTest, AClickSelectsByCellAndEmptySpaceOrAFarCellClears) {
    Add(Coil("t1", Chain({"c1", "c2"})));
    Start();
    view.Click(1, 1);
    ASSERT_EQ(doc.GetSelected(), Rung(0)->m_pA.get());
    EXPECT_TRUE(doc.IsSelectionShown());
    EXPECT_EQ(view.GetClickedRung(), 0);
    view.Paint();
    ASSERT_EQ(view.painter.Of(RecordingPainter::Op::FocusRect).size(), 1u);
    // Cell (1, 1) spans 100 to 200 across and 40 to 80 down; the focus rectangle lies 2 units
    // inside it on each side.
    EXPECT_EQ(view.painter.Of(RecordingPainter::Op::FocusRect)[0].rect, (PaintRect{102, 42, 198, 78}));
    view.Click(3, 1);
    EXPECT_EQ(doc.GetSelected(), Rung(0));
    // Row 4 is below the only rung, so the click must clear the selection, its shown state and the
    // clicked rung together.
    view.Click(2, 4);
    EXPECT_EQ(doc.GetSelected(), nullptr);
    EXPECT_FALSE(doc.IsSelectionShown());
    EXPECT_EQ(view.GetClickedRung(), -1);
    // Past the grid's columns, in a row that holds the rung: nothing.
    view.Click(1, 1);
    view.OnLButtonDown({2150, 60});
    EXPECT_EQ(doc.GetSelected(), nullptr);
    view.OnLButtonDown({-5, 60});
    EXPECT_EQ(doc.GetSelected(), nullptr);
}

TEST_F(LadderViewTest, AChangedDocumentIsLaidOutAgainBeforeAClickReadsTheGrid) {
    Add(Coil("t1", Chain({"c1"})));
    Start();
    view.Click(1, 1);
    ASSERT_EQ(doc.GetSelected()->GetName(), "c1");
    // The next click on a changed document must add exactly one layout to this count.
    const int before = view.layouts;
    view.RunCommand(kRightContact);
    // The grid forgot the old cells; the next click lays the rungs out first.
    EXPECT_EQ(doc.GetGrid().Get(1, 1), nullptr);
    // Before the edit column 2 held the coil. Only a fresh layout puts the new contact there, so a
    // click on stale cells could not return c001.
    view.Click(2, 1);
    EXPECT_EQ(view.layouts, before + 1);
    ASSERT_NE(doc.GetSelected(), nullptr);
    EXPECT_EQ(doc.GetSelected()->GetName(), "c001");
}

TEST_F(LadderViewTest, RightClickShowsTheMenuOnlyWhileTheGateIsOpen) {
    Add(Coil("t1", Chain({"c1"})));
    Start();
    // This point is column 5, row 7, below the single rung, so nothing is selected when the menu
    // is built.
    view.OnRButtonDown({500, 300});
    ASSERT_EQ(view.menus.size(), 1u);
    std::vector<int> disabled = view.menus[0].disabled;
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), kInsertRung), 0);
    // All items but one are disabled, and the check above shows that the one left is kInsertRung.
    EXPECT_EQ(disabled.size(), LadderContextMenuItems().size() - 1);
    view.OnRButtonDown({150, 60});
    ASSERT_EQ(view.menus.size(), 2u);
    EXPECT_EQ(view.menus[1].disabled, std::vector<int>{kInsertBlock});
    EXPECT_EQ(doc.GetSelected()->GetName(), "c1");

    services.runState = 1;
    // The point is in column 2, the coil's cell, so the selection moves away from c1 although no
    // third menu comes up.
    view.OnRButtonDown({250, 60});
    EXPECT_EQ(view.menus.size(), 2u);
    EXPECT_EQ(doc.GetSelected(), Rung(0));  // the click still selects
}

// Each flag must close the gate by itself, so a case sets one flag and resets it before the next.
// A flag left set would hide a missing check for the following ones.
TEST_F(LadderViewTest, TheGateClosesForRunDebugMonitoringCompilingAndWithoutContext) {
    EXPECT_TRUE(CLadderEditorView::IsEditingAllowed());
    struct Case {
        const char* what;
        int* flag;
    };
    // The table holds int pointers, so the compiling state goes through this local int and is
    // copied to the services inside the loop.
    int compiling = 0;
    const Case cases[] = {{"run", &services.runState},
                          {"debug", &services.debugState},
                          {"monitoring", &services.monitoring},
                          {"compiling", &compiling}};
    for (const Case& c : cases) {
        *c.flag = 1;
        services.compiling = compiling != 0;
        EXPECT_FALSE(CLadderEditorView::IsEditingAllowed()) << c.what;
        EXPECT_FALSE(view.CommandState().gate) << c.what;
        *c.flag = 0;
        services.compiling = false;
    }
    services.online = 1;  // online alone keeps it open
    EXPECT_TRUE(CLadderEditorView::IsEditingAllowed());
    // Without a context the gate counts as closed. The pointer is put back afterwards so that the
    // fixture ends with its services in place.
    SetEditorServiceContext(nullptr);
    EXPECT_FALSE(CLadderEditorView::IsEditingAllowed());
    SetEditorServiceContext(&services);
}

// The new rung goes to the clicked index plus one. Row 3 is rung 2, so t001 becomes rung 3 and t4
// moves from 3 to 4.
TEST_F(LadderViewTest, NewRungGoesAfterTheClickedRungOrAtTheEnd) {
    for (const char* name : {"t1", "t2", "t3", "t4"}) Add(Coil(name, Chain({std::string("c_") + name})));
    Start();
    view.Click(1, 3);  // the contact of rung 2
    ASSERT_EQ(view.GetClickedRung(), 2);
    view.RunCommand(kInsertRung);
    ASSERT_EQ(doc.GetRungs().size(), 5u);
    EXPECT_EQ(Rung(3)->GetName(), "t001");
    EXPECT_EQ(doc.GetSelected(), Rung(3));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 3u);

    // The last rung clicked: appended.
    view.Paint();
    // After the first insertion t4 is in row 5, the last of five rungs, so inserting after it is
    // the same as appending.
    view.Click(1, 5);
    ASSERT_EQ(view.GetClickedRung(), 4);
    view.RunCommand(kInsertRung);
    EXPECT_EQ(doc.GetRungs().back()->GetName(), "t002");

    // Nothing selected: appended.
    view.Paint();
    view.Click(1, 1);
    // x 1500 is column 15, empty in these short rungs. The y is still in the row of rung 0, yet
    // the new rung goes to the end, because the selection was cleared.
    view.OnLButtonDown({1500, 60});
    ASSERT_EQ(doc.GetSelected(), nullptr);
    view.RunCommand(kInsertRung);
    EXPECT_EQ(doc.GetRungs().back()->GetName(), "t003");
    EXPECT_EQ(doc.GetRungs().size(), 7u);
}

// Seventeen contacts and a coil, which then sits in column 18, still pass CheckLimits. Each case
// adds one element too many. The command must then bring back the bytes, both undo counts and the
// modified flag, drop the selection and show one box.
TEST_F(LadderViewTest, AdditionsBeyondTheLimitsRestoreTheDocumentAndItsUndoLists) {
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) names.push_back("k" + std::to_string(i));
    struct Case {
        const char* what;
        int id;
        int column;  // the element clicked in row 1
    };
    const Case cases[] = {{"right of a contact", kRightContact, 1},
                          {"left of a contact", kLeftContact, 5},
                          {"left of the coil", kLeftContact, 18},
                          {"a block before the coil", kInsertBlock, 18}};
    for (const Case& c : cases) {
        doc.DeleteContents();
        Add(Coil("t1", Chain(names)));
        Add(Coil("t2", Chain({"x"})));
        Start();
        // Only the block case asks for this answer. It is assigned anew for each case because
        // ChooseBlock removes what it hands out.
        dialogs.blocks = {BlockInterface("TON", "fb1", {"EN", "IN"}, {"ENO", "Q"})};
        // Proves that the starting rung is within the limits, so the refusal below comes from the
        // added element.
        ASSERT_TRUE(view.CheckLimits());
        view.Click(c.column, 1);
        ASSERT_NE(doc.GetSelected(), nullptr) << c.what;
        const auto bytes = LadderBytes(doc);
        const size_t undo = doc.GetUndo().GetUndoCount();
        const size_t redo = doc.GetUndo().GetRedoCount();
        const bool modified = doc.IsModified();
        // Emptied so that the count below covers this command's boxes and not those of earlier
        // cases.
        messages.shown.clear();
        view.RunCommand(c.id);
        EXPECT_EQ(LadderBytes(doc), bytes) << c.what;
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), undo) << c.what;
        EXPECT_EQ(doc.GetUndo().GetRedoCount(), redo) << c.what;
        EXPECT_EQ(doc.IsModified(), modified) << c.what;
        EXPECT_EQ(doc.GetSelected(), nullptr) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, "梯级中项或梯级数太多！");
        // The restored rungs draw and can be edited again.
        view.Paint();
        // Row 2 is the second rung, which was not edited. Finding x there shows that the grid was
        // filled from the restored rungs.
        view.Click(1, 2);
        ASSERT_NE(doc.GetSelected(), nullptr) << c.what;
        EXPECT_EQ(doc.GetSelected()->GetName(), "x") << c.what;
    }
}

// Two ways to hit the row limit: the parallel contact is carried out and taken back, while the new
// rung is turned down before anything changes.
TEST_F(LadderViewTest, RowsBeyondTheLimitAreTakenBackAndANewRungIsRefusedFirst) {
    for (int i = 0; i < 127; ++i) Add(Coil("t" + std::to_string(i), Chain({"c" + std::to_string(i)})));
    Start();
    view.Click(1, 1);
    const auto bytes = LadderBytes(doc);
    view.RunCommand(kParallelContact);  // 128 rows
    EXPECT_EQ(LadderBytes(doc), bytes);
    EXPECT_EQ(Texts(), "梯级中项或梯级数太多！;");
    // Added by hand, so no limit check stops it, and the document now stands at 128 rungs.
    Add(Coil("t127"));
    Start();
    messages.shown.clear();
    const size_t undo = doc.GetUndo().GetUndoCount();
    view.RunCommand(kInsertRung);
    EXPECT_EQ(doc.GetRungs().size(), 128u);
    // Start took its snapshot before this count was read, so an equal count means that the refused
    // command left none of its own.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), undo);
    EXPECT_EQ(Texts(), "梯级中项或梯级数太多！;");
}

TEST_F(LadderViewTest, DeleteKeyTakesARungByItsCoilAContactAloneAndNothingWhileRunning) {
    Add(Coil("t1", Chain({"c1", "c2"})));
    Add(Coil("t2", Chain({"c3"})));
    Start();
    // Column 2 of row 1 is c2. Only this contact goes, and c1 stays under the coil.
    view.Click(2, 1);
    view.OnKeyDown(kDeleteKey);
    EXPECT_EQ(Dump(Rung(0)), "coil t1/0 r1(c1/0 r1|-)");
    EXPECT_EQ(doc.GetSelected(), nullptr);
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 3u);

    view.Paint();
    view.Click(2, 2);  // the coil of rung 1: its rung goes, rung 0's root is selected
    view.OnKeyDown(kDeleteKey);
    ASSERT_EQ(doc.GetRungs().size(), 1u);
    EXPECT_EQ(doc.GetSelected(), Rung(0));

    view.Paint();
    view.Click(1, 1);
    // c1 is selected at this point, so it is the closed gate, not a missing selection, that stops
    // the key and both commands.
    services.monitoring = 1;
    const auto bytes = LadderBytes(doc);
    view.OnKeyDown(kDeleteKey);
    view.RunCommand(kDeleteElement);
    view.RunCommand(kDeleteRung);
    EXPECT_EQ(LadderBytes(doc), bytes);
    services.monitoring = 0;
    // The gate is open again, and still a key other than kDeleteKey must leave the rungs alone.
    view.OnKeyDown('A');
    EXPECT_EQ(LadderBytes(doc), bytes);
}

// A comment is the root of its own rung, so deleting the element takes the whole rung. In both
// deletions here there is no rung before the deleted one, and the selection ends up empty; with an
// earlier rung present, as in the test above, that rung's root gets selected.
TEST_F(LadderViewTest, DeletingACommentOrTheFirstRung) {
    Add(Comment("head"));
    Add(Coil("t1", Chain({"c1"})));
    Start();
    view.Click(1, 1);
    ASSERT_EQ(doc.GetSelected()->GetType(), CLadderNode::TypeComment);
    view.RunCommand(kDeleteElement);
    ASSERT_EQ(doc.GetRungs().size(), 1u);
    EXPECT_EQ(doc.GetSelected(), nullptr);
    view.Paint();
    view.Click(1, 1);
    view.RunCommand(kDeleteRung);
    EXPECT_TRUE(doc.GetRungs().empty());
    EXPECT_EQ(doc.GetSelected(), nullptr);
}

TEST_F(LadderViewTest, UndoAndRedoClearTheSelectionAndLeaveTheModifiedFlag) {
    Add(Coil("t1", Chain({"c1"})));
    Start();
    view.Click(1, 1);
    view.RunCommand(kRightContact);
    ASSERT_NE(doc.GetSelected(), nullptr);
    // Reset after the edit, so that an undo or redo that set the flag would show up.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(view.IsCommandEnabled(kUndo));
    view.RunCommand(kUndo);
    EXPECT_EQ(doc.GetSelected(), nullptr);
    EXPECT_EQ(Dump(Rung(0)), "coil t1/0 r1(c1/0 r1|-)");
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(view.IsCommandEnabled(kRedo));
    view.Paint();
    // Selects an element again, so that the redo has a selection to clear.
    view.Click(1, 1);
    view.RunCommand(kRedo);
    EXPECT_EQ(doc.GetSelected(), nullptr);
    // c001 stands inside the brackets of c1: a contact added on the right becomes a child of the
    // contact on its left.
    EXPECT_EQ(Dump(Rung(0)), "coil t1/0 r1(c1/0 r1(c001/0 r1|-)|-)");
    EXPECT_FALSE(doc.IsModified());
}

// The document has no rungs and no selection here, so the editing commands in the loop have
// nothing to work on.
TEST_F(LadderViewTest, GridToggleRepaintsWithoutErasingAndDisabledCommandsDoNothing) {
    Start();
    view.invalidated.clear();
    view.RunCommand(kShowGrid);
    EXPECT_TRUE(view.GetGrid());
    EXPECT_TRUE(view.IsCommandChecked(kShowGrid));
    // Exactly one repaint was asked for, with erase false.
    EXPECT_EQ(view.invalidated, std::vector<bool>{false});
    view.RunCommand(kPrint);
    view.RunCommand(kPrintPreview);
    EXPECT_EQ(view.prints, 1);
    EXPECT_EQ(view.previews, 1);
    const auto bytes = LadderBytes(doc);
    for (int id : {kRightContact, kLeftContact, kParallelContact, kInsertBlock, kDeleteElement, kDeleteRung,
                   kInsertComment, kProperties, kUndo, kRedo, kToggleBreakpoint})
        view.RunCommand(id);
    EXPECT_EQ(LadderBytes(doc), bytes);
    // The counters only grow, so a sum of 0 means that none of these three dialogs was run.
    EXPECT_EQ(dialogs.comments + dialogs.blockChoices + dialogs.contactCoils, 0);
}

TEST_F(LadderViewTest, AParallelContactDeclaresItsTemporary) {
    TempFolder folder("ladder-view-temps");
    FakeDeclarationHost host;
    host.localPath = (folder.Path() / "prog.st").string();
    // Starts with an empty VAR block. Binary mode keeps the CR LF line ends as written on every
    // platform.
    std::ofstream(host.localPath, std::ios::binary) << "VAR\r\nEND_VAR\r\n";
    Add(Coil("t1", Chain({"c1"})));
    Start();
    view.Click(1, 1);
    view.RunCommand(kParallelContact);
    std::ifstream in(host.localPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("TEMP1 : BOOL"), std::string::npos) << text;
    ASSERT_FALSE(host.opened.empty());
    // The first two numbers are those passed to SetNodeInfo in SetUp. The third is 6 for local
    // declarations; the global coil in the double-click tests gives 3.
    EXPECT_EQ(host.opened.back(), (std::array<int, 3>{6, 12, 6}));
}

// One insert command asks again after each refusal: ADD is turned down as a function, NOPORTS for
// its empty input list, and TON is taken. That makes three choices and two boxes.
TEST_F(LadderViewTest, BlocksComeFromTheAddBlockDialogFunctionsAndPortlessBlocksAreRefused) {
    Add(Coil("t1", Chain({"c1"})));
    Start();
    view.Click(2, 1);
    dialogs.blocks = {BlockInterface("ADD", "", {"IN1", "IN2"}, {"OUT"}, false),
                      BlockInterface("NOPORTS", "fb0", {}, {"Q"}),
                      BlockInterface("TON", "fb1", {"EN", "IN", "PT"}, {"ENO", "Q", "ET"})};
    view.RunCommand(kInsertBlock);
    EXPECT_EQ(dialogs.blockChoices, 3);
    EXPECT_EQ(Texts(), "不能插入功能！;该功能块没有输入或输出端口，不能插入！;");
    // The block now stands directly under the coil, and the contact that was there has moved into
    // the block's own m_pA.
    auto* block = dynamic_cast<CBlock*>(Rung(0)->m_pA.get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(doc.GetSelected(), block);
    EXPECT_EQ(block->m_define.m_strTypeName, "TON");
    EXPECT_EQ(block->m_define.m_strInstanceName, "fb1");
    ASSERT_EQ(block->m_define.m_inputs.size(), 3u);
    EXPECT_EQ(block->m_define.m_inputs[2].m_strName, "PT");
    EXPECT_EQ(block->m_define.m_outputs[1].m_strType, "BOOL");
    EXPECT_EQ(Dump(block->m_pA.get()), "c1/0 r1");

    // Closing without a choice is a cancel.
    view.Paint();
    view.Click(4, 1);
    const auto bytes = LadderBytes(doc);
    // The three answers given above are used up, so ChooseBlock returns nothing and the command
    // must leave the document as it is.
    view.RunCommand(kInsertBlock);
    EXPECT_EQ(LadderBytes(doc), bytes);
}

TEST_F(LadderViewTest, CommentsGoBeforeTheSelectedRungAndTheSelectionStays) {
    Add(Coil("t1"));
    Add(Coil("t2", Chain({"c1"})));
    Start();
    // Row 2 is rung 1, so the comment goes in at index 1 and pushes t2 to index 2.
    view.Click(1, 2);
    CLadderNode* selected = doc.GetSelected();
    // The presenter arrives with the default colour and font. The text and colour changed here
    // must reach the new comment.
    dialogs.comment = [](CCommentPresenter& p) {
        EXPECT_EQ(p.m_crText, 0x008000u);
        EXPECT_EQ(p.m_font, LadderFont());
        p.m_strText = "line 1\r\nline 2";
        p.m_crText = 0x0000FF;
        return true;
    };
    view.RunCommand(kInsertComment);
    ASSERT_EQ(doc.GetRungs().size(), 3u);
    auto* comment = dynamic_cast<CComment*>(Rung(1));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->m_strText, "line 1\r\nline 2");
    EXPECT_EQ(comment->m_crText, 0x0000FFu);
    // The same pointer as before: the rung moves within the list, but its nodes are not rebuilt.
    EXPECT_EQ(doc.GetSelected(), selected);
    dialogs.comment = nullptr;
    view.RunCommand(kInsertComment);
    EXPECT_EQ(doc.GetRungs().size(), 3u);
}

// Gives the host one local and one global declaration file, each with an empty block, so a test
// can tell from the file where a double click declared a variable.
class LadderDoubleClickTest : public LadderViewTest {
protected:
    void SetUp() override {
        // Must run first, as it attaches the dialogs and creates the document that the tests edit.
        LadderViewTest::SetUp();
        host.localPath = (folder.Path() / "prog.st").string();
        host.globalsPath = (folder.Path() / "globals.st").string();
        std::ofstream(host.localPath, std::ios::binary) << "VAR\r\nEND_VAR\r\n";
        std::ofstream(host.globalsPath, std::ios::binary) << "VAR_GLOBAL\r\nEND_VAR\r\n";
    }
    // Reads the bytes as stored, without line-end conversion. A file that cannot be opened gives
    // an empty string, so a search for a declaration in it fails.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Declared before the host, so the folder is destroyed after it.
    TempFolder folder{"ladder-dblclk"};
    FakeDeclarationHost host;
};

// motor is among the services' globals, which decides the scope the dialog opens in. Its name list
// then holds the globals only, and the local x stays out.
TEST_F(LadderDoubleClickTest, AGlobalCoilOpensInTheGlobalScopeAndIsDeclaredWithClassThree) {
    services.globals = {MakePort("motor", "BOOL")};
    services.locals = {MakePort("x", "INT")};
    Add(Coil("motor", Chain({"c1"})));
    Start();
    view.Click(2, 1);
    dialogs.contactCoil = [](CContactCoilPresenter& p) {
        EXPECT_EQ(p.m_nScope, CContactCoilPresenter::kGlobal);
        EXPECT_EQ(p.m_nMode, CContactCoilPresenter::kCoil);
        EXPECT_EQ(p.m_variableNames, std::vector<std::string>{"motor"});
        EXPECT_EQ(p.m_kinds.size(), 4u);
        // Index 2 of the four kinds turns the coil into CCoil::Set, and the third argument becomes
        // the initial value after := in the declaration.
        return p.OnOK(std::string("motor"), 2, std::string("TRUE"));
    };
    view.OnLButtonDblClk();
    EXPECT_EQ(dialogs.contactCoils, 1);
    auto* coil = static_cast<CCoil*>(Rung(0));
    EXPECT_EQ(coil->GetKind(), CCoil::Set);
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened[0], (std::array<int, 3>{6, 12, 3}));
    EXPECT_NE(Read(host.globalsPath).find("motor : BOOL := TRUE ;"), std::string::npos) << Read(host.globalsPath);
    // Looks in the other file as well, so that a declaration written to both would be caught.
    EXPECT_EQ(Read(host.localPath).find("motor"), std::string::npos);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(LadderDoubleClickTest, ALocalContactGetsItsOwnBoolEntryAndClassSix) {
    Add(Coil("t1", Chain({"c1"})));
    Start();
    view.Click(1, 1);
    dialogs.contactCoil = [](CContactCoilPresenter& p) {
        EXPECT_EQ(p.m_nScope, CContactCoilPresenter::kLocal);
        // The services list no c1, yet the dialog offers it: the name gets an entry of its own
        // with type BOOL in the local scope.
        EXPECT_EQ(p.m_variableNames, std::vector<std::string>{"c1"});
        EXPECT_NE(p.m_pRemembered, nullptr);
        EXPECT_EQ(p.m_pRemembered->m_strType, "BOOL");
        // Typed kind text without a list choice keeps the kind.
        return p.OnOK(std::string("start"), -1, std::string(""));
    };
    // Set directly on the node, so that there is a kind other than the default for the index -1 to
    // keep.
    static_cast<CContact*>(Rung(0)->m_pA.get())->SetKind(CContact::Negated);
    view.OnLButtonDblClk();
    auto* contact = static_cast<CContact*>(Rung(0)->m_pA.get());
    EXPECT_EQ(contact->GetName(), "start");
    EXPECT_EQ(contact->GetKind(), CContact::Negated);
    // The empty initial value leaves out the := part.
    EXPECT_NE(Read(host.localPath).find("start : BOOL ;"), std::string::npos) << Read(host.localPath);
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened[0], (std::array<int, 3>{6, 12, 6}));
}

// Two dialogs are nested here: the double click runs the call dialog, and its answer runs the
// variable dialog for one parameter.
TEST_F(LadderDoubleClickTest, ABlockTakesTheWiringAndDeclaresItsInstanceAndNewVariables) {
    services.globals = {MakePort("g_in", "BOOL")};
    Add(Coil("t1", Block("fb1", "TON", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL"), MakePort("PT", "TIME")},
                         {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL")}, Chain({"c1"}))));
    Start();
    view.Click(3, 1);
    ASSERT_EQ(doc.GetSelected()->GetType(), CLadderNode::TypeBlock);
    dialogs.variable = [](CVariablePresenter& p) {
        p.OnScopeChange(CVariablePresenter::kLocal);
        return p.OnOK(std::string("delay"), 5, std::string("T#1s"));
    };
    dialogs.call = [this](CFBCallPresenter& p) {
        EXPECT_EQ(p.m_strInstanceName, "fb1");
        // Parameters count from zero, so 2 is PT, the third input. Passing the same dialogs object
        // makes the variable answer above the one that is used.
        EXPECT_TRUE(p.OnParameterDblClk(2, dialogs));
        return true;
    };
    view.OnLButtonDblClk();
    auto* block = static_cast<CBlock*>(doc.GetSelected());
    EXPECT_EQ(block->m_define.m_inputs[2].m_strConnection, "delay");
    const std::string locals = Read(host.localPath);
    // The instance is declared along with the new variable, although only the wiring of PT was
    // edited.
    EXPECT_NE(locals.find("fb1 : TON ;"), std::string::npos) << locals;
    EXPECT_NE(locals.find("delay : TIME := T#1s ;"), std::string::npos) << locals;
    EXPECT_EQ(Read(host.globalsPath).find("delay"), std::string::npos);
}

TEST_F(LadderDoubleClickTest, CommentsCancelsAClosedGateAndNoSelection) {
    Add(Comment("old"));
    Add(Coil("t1"));
    Start();
    view.Click(1, 1);
    dialogs.comment = [](CCommentPresenter& p) {
        EXPECT_EQ(p.m_strText, "old");
        p.m_strText = "new";
        p.m_font.face = "Courier";
        return true;
    };
    view.OnLButtonDblClk();
    auto* comment = static_cast<CComment*>(Rung(0));
    EXPECT_EQ(comment->m_strText, "new");
    EXPECT_EQ(comment->m_font.face, "Courier");
    // A comment names no variable, so no declaration is asked for.
    EXPECT_TRUE(host.opened.empty());

    // Cancelled: nothing changes, no snapshot.
    view.Paint();
    view.Click(2, 2);
    const size_t undo = doc.GetUndo().GetUndoCount();
    view.OnLButtonDblClk();
    // The dialog was run and counted, but with no contactCoil function set it answers false, which
    // is a cancel.
    EXPECT_EQ(dialogs.contactCoils, 1);
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), undo);

    // Gate closed: a repaint with erasing, no dialog.
    services.debugState = 1;
    view.invalidated.clear();
    view.OnLButtonDblClk();
    EXPECT_EQ(dialogs.contactCoils, 1);
    EXPECT_EQ(view.invalidated, std::vector<bool>{true});
    services.debugState = 0;
    doc.ClearSelection();
    view.OnLButtonDblClk();
    // One coil dialog from the cancelled case and one comment dialog from the start: neither the
    // closed gate nor the missing selection added another.
    EXPECT_EQ(dialogs.contactCoils + dialogs.comments, 2);
}

// Adds a client and the online state that sending a breakpoint needs. Rungs 0 to 3 are in rows 1
// to 4, and the comment takes index 2 like any other rung.
class LadderBreakpointTest : public LadderViewTest {
protected:
    void SetUp() override {
        LadderViewTest::SetUp();
        services.client = &client;
        services.online = 1;
        Add(Coil("t1", Chain({"a"})));
        Add(Coil("t2", Chain({"b", "c"})));
        Add(Comment("note"));
        Add(Coil("t1", Chain({"d"})));  // shares the first rung's coil name
        Start();
    }
    FakeCommClient client;
};

// The first toggle marks the rung and the second finds the mark and sends a clear, so the list is
// empty after the pair.
TEST_F(LadderBreakpointTest, TwiceSendsSetThenClearForTheSelectedElementsOwnRung) {
    view.Click(2, 2);
    view.RunCommand(kToggleBreakpoint);
    view.RunCommand(kToggleBreakpoint);
    ASSERT_EQ(client.calls.size(), 2u);
    EXPECT_TRUE(client.calls[0].set);
    EXPECT_FALSE(client.calls[1].set);
    for (const auto& call : client.calls) {
        // Row 2 is rung 1. After the rung index come the two SetNodeInfo numbers, the second one
        // first.
        EXPECT_EQ(call.position[0], 1);
        EXPECT_EQ(call.position[1], 12);
        EXPECT_EQ(call.position[2], 6);
    }
    EXPECT_TRUE(doc.GetBreakpointList().empty());
    // A contact of the last rung, whose coil shares rung 0's name: its own rung.
    view.Click(1, 4);
    ASSERT_NE(doc.GetSelected(), nullptr);
    ASSERT_EQ(doc.GetSelected()->GetName(), "d");
    view.RunCommand(kToggleBreakpoint);
    ASSERT_EQ(client.calls.size(), 3u);
    // The index of the rung that holds d. A lookup by coil name would have stopped at rung 0,
    // which is also called t1.
    EXPECT_EQ(client.calls[2].position[0], 3);
    EXPECT_EQ(doc.GetBreakpointList(), std::list<int>{3});
    view.Paint();
    const auto icons = view.painter.Of(RecordingPainter::Op::Icon);
    ASSERT_EQ(icons.size(), 1u);
    // The icon's y is the middle of row 4, 4 * 40 + 20 = 180.
    EXPECT_EQ(icons[0].p1, (PaintPoint{87, 4 * 40 + 20}));
}

// The handler is called directly and not through RunCommand, so it has to turn each case down by
// itself.
TEST_F(LadderBreakpointTest, OfflineRunningOrACommentSendNothing) {
    view.Click(1, 1);
    services.online = 0;
    view.OnToggleBreakpoint();
    services.online = 1;
    services.runState = 1;
    view.OnToggleBreakpoint();
    services.runState = 0;
    view.Click(1, 3);
    ASSERT_NE(doc.GetSelected(), nullptr);
    ASSERT_EQ(doc.GetSelected()->GetType(), CLadderNode::TypeComment);
    view.OnToggleBreakpoint();
    SetEditorServiceContext(nullptr);
    view.Click(1, 1);
    view.OnToggleBreakpoint();
    SetEditorServiceContext(&services);
    EXPECT_TRUE(client.calls.empty());
    EXPECT_TRUE(doc.GetBreakpointList().empty());
}

TEST_F(LadderBreakpointTest, AFailedSetOrClearLeavesTheMarksAsTheyWere) {
    view.Click(1, 1);
    // An answer of 0 is a failure. The mark may only change once the client has accepted the
    // request, and the view beeps instead.
    client.answer = 0;
    view.RunCommand(kToggleBreakpoint);
    EXPECT_TRUE(doc.GetBreakpointList().empty());
    EXPECT_EQ(view.beeps, 1);
    client.answer = 1;
    view.RunCommand(kToggleBreakpoint);
    EXPECT_EQ(doc.GetBreakpointList(), std::list<int>{0});
    client.answer = 0;
    view.RunCommand(kToggleBreakpoint);
    EXPECT_EQ(doc.GetBreakpointList(), std::list<int>{0});
    EXPECT_EQ(view.beeps, 2);
    ASSERT_EQ(client.calls.size(), 3u);
    // Rung 0 was marked by then, so the third call was a clear. As it failed, the mark stays.
    EXPECT_FALSE(client.calls[2].set);
}

// The position is a rung index: rung 2 is drawn in row 3, which puts the icon at y 3 * 40 + 20 =
// 140.
TEST_F(LadderViewTest, StepIconOnTheHaltedRungAndTheFrameActivated) {
    for (const char* name : {"t1", "t2", "t3"}) Add(Coil(name));
    Start();
    EXPECT_TRUE(doc.ShowDebugPosition(2));
    EXPECT_EQ(view.activated, 1);
    view.Paint();
    const auto icons = view.painter.Of(RecordingPainter::Op::Icon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].id, CLadderEditorView::kStepIcon);
    EXPECT_EQ(icons[0].p1, (PaintPoint{87, 140}));
    doc.SetOnlineDisplay(false);
    view.Paint();
    EXPECT_TRUE(view.painter.Of(RecordingPainter::Op::Icon).empty());
}

// Whatever its shape, the printed drawing, rails and coils included, lies
// on the printable area of the page, portrait or landscape.
TEST_F(LadderViewTest, ThePrintedDrawingFitsThePage) {
    struct Case {
        const char* what;
        int contacts;  // in series before each coil
        int rungs;
    };
    // Covers both ends of the width, from no contact to the 17 that still pass the limits, and a
    // tall ladder of 120 rows.
    const Case cases[] = {
        {"a lone coil", 0, 1},
        {"two contacts", 2, 2},
        {"the widest rung", 17, 1},
        {"a tall body", 1, 120},
    };
    struct Page {
        int hres, vres;
    };
    const Page pages[] = {{4800, 6600}, {6600, 4800}};
    for (const Case& c : cases) {
        // The rungs are swapped without a snapshot, since only the paint below matters here.
        doc.GetRungs().clear();
        for (int r = 0; r < c.rungs; ++r) {
            std::vector<std::string> names;
            for (int i = 0; i < c.contacts; ++i) names.push_back("k" + std::to_string(i));
            Add(names.empty() ? Coil("t" + std::to_string(r)) : Coil("t" + std::to_string(r), Chain(names)));
        }
        view.Paint();
        // The farthest points that the painted lines reach, in the view's own units.
        int right = 0, bottom = 0;
        for (const auto& line : view.painter.Of(RecordingPainter::Op::Line)) {
            right = std::max({right, line.p1.x, line.p2.x});
            bottom = std::max({bottom, line.p1.y, line.p2.y});
        }
        // Without this check a frame with no lines would have size 0 and fit on every page.
        ASSERT_GT(right, 0) << c.what;
        for (const Page& page : pages) {
            const LadderPrintMapping m = view.PrintMapping(page.hres, page.vres, 600, 600);
            // Turns view units into device units: with a viewport of 1280 over a window of 640, a
            // line ending at x 1900 lands on 3800. The product is taken in 64 bits so that it
            // cannot overflow before the division.
            const int64_t x = int64_t{right} * m.viewport.cx / m.window.cx;
            const int64_t y = int64_t{bottom} * m.viewport.cy / m.window.cy;
            EXPECT_LE(x, page.hres) << c.what << " on " << page.hres << " x " << page.vres;
            EXPECT_LE(y, page.vres) << c.what << " on " << page.hres << " x " << page.vres;
        }
    }
}

// The window stays 640 x 480, and the viewport carries the scale 640 / cx times the resolution of
// each axis. cx is the width of the drawing, raised to cy * hres / vres when the page is wider in
// proportion than the drawing.
TEST(LadderPrintTest, ExtentsForWideTallAndEmptyLaddersAtEqualAndUnequalResolutions) {
    struct Case {
        const char* what;
        PaintSize total;
        int hres, vres, ppiX, ppiY;
        PaintSize viewport;
    };
    // Results are cut, not rounded: in the case beyond 32 bits 600 * 0.016 * 6.667 comes out just
    // under 64 and gives 63. With hres and vres 0 no page ratio can be formed, and the result
    // equals that of the empty ladder at equal resolutions.
    const Case cases[] = {
        // 640 / 2000 = 0.32: 600 * 0.32 * 6.667 = 1280, 600 * 0.32 * 5 = 960.
        {"wide, page taller than wide", {2000, 80}, 4800, 6600, 600, 600, {1280, 960}},
        {"wide, equal resolutions", {2000, 80}, 6000, 6000, 600, 600, {1280, 960}},
        // 300 x 4000 on a square page: cx becomes 4000; 0.16 scale.
        {"tall, equal resolutions", {300, 4000}, 5000, 5000, 600, 600, {640, 480}},
        // 300 x 4000, hres / vres = 0.5 > 300 / 4000: cx = 2000.
        {"tall, unequal resolutions", {300, 4000}, 3000, 6000, 300, 600, {640, 960}},
        // Empty: 2 columns by 1 row, 200 x 40; the factor 6.666666666666666
        // truncates 12800 to 12799.
        {"empty, equal resolutions", {0, 0}, 4000, 4000, 600, 600, {12799, 9600}},
        // 9 > 200 / 40: cx = 40 * 9 = 360.
        {"empty, wide page", {0, 0}, 9000, 1000, 600, 600, {7111, 5333}},
        // hres * cy beyond 32 bits: cx = 40000, scale 0.016.
        {"products beyond 32 bits", {200, 40000}, 60000, 60000, 600, 600, {63, 48}},
        {"no resolution reported", {0, 0}, 0, 0, 600, 600, {12799, 9600}},
    };
    for (const Case& c : cases) {
        LadderPrintMapping m = LadderPrintExtents(c.total, c.hres, c.vres, c.ppiX, c.ppiY);
        EXPECT_EQ(m.window, (PaintSize{640, 480})) << c.what;
        EXPECT_EQ(m.viewport, c.viewport) << c.what;
    }
}

}  // namespace
}  // namespace plc::test
