/*
 * Checks the ladder document from the outside: what its operations return, which calls reach its
 * views, how names are resolved and what survives closing and reopening. The fixture holds a
 * document and a message recorder, while views and the fake services are created inside the tests,
 * so a test decides whether a service context exists. The fake is not handed to the document;
 * being alive is enough. A resolved name has scope 2 when local, 1 when global and 0 when unknown.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LadderFixture.h"
#include "editors/ladder/LadderEditorView.h"
#include "platform/Archive.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

// A view that counts what the document asks of it.
class CountingView : public CLadderEditorView {
public:
    using CLadderEditorView::CLadderEditorView;
    void Redraw() override { ++redraws; }
    void EnterMonitorMode() override { ++entered; }
    // The base still runs here, unlike in the other overrides, which replace it, so leaving
    // monitor mode keeps its effect on the view besides being counted.
    void LeaveMonitorMode() override {
        CLadderEditorView::LeaveMonitorMode();
        ++left;
    }
    void ActivateFrame() override { ++activated; }
    int redraws = 0, entered = 0, left = 0, activated = 0;
};

class LadderDocumentTest : public ::testing::Test {
protected:
    CLadderEditorDoc doc;
    RecordingMessages messages;
};

TEST_F(LadderDocumentTest, TheEightOperations) {
    FakeLadderServices services;
    CountingView first(doc);
    CountingView second(doc);
    doc.SetNodeInfo(6, 12);
    doc.SetOwnerName("prog");
    doc.GetRungs().push_back(Coil("t001", Chain({"c001"})));
    services.locals = {MakePort("c001", "BOOL")};
    services.globals = {MakePort("t001", "BOOL")};
    // c001 is local, so its value is filed under the owner name: prog and c001 give prog.c001.
    services.values = {{"prog.c001", "1"}};

    EXPECT_EQ(doc.RefreshOnlineValues(), 0);
    EXPECT_EQ(first.redraws, 1);
    EXPECT_EQ(second.redraws, 1);

    doc.ToggleBreakpoint(0);
    EXPECT_TRUE(doc.ClearBreakpoints());
    EXPECT_TRUE(doc.GetBreakpointList().empty());

    EXPECT_TRUE(doc.SetOnlineDisplay(true));
    EXPECT_EQ(first.entered, 1);
    // Going online resolves the scopes: t001 is in the global list (1), c001 in the local list
    // (2).
    EXPECT_EQ(doc.GetRungs()[0]->m_nScope, 1);
    EXPECT_EQ(doc.GetRungs()[0]->m_pA->m_nScope, 2);

    // Text is accepted and dropped: the one rung stays.
    EXPECT_TRUE(doc.SetText("ignored"));
    EXPECT_TRUE(doc.GetRungs().size() == 1);

    std::string value;
    EXPECT_TRUE(doc.GetValueText("prog.c001", value));
    EXPECT_EQ(value, "1");

    EXPECT_TRUE(doc.ShowDebugPosition(0));
    EXPECT_TRUE(first.GetStepMarker());
    EXPECT_EQ(first.GetStepRung(), 0);
    EXPECT_EQ(first.activated, 1);
    EXPECT_EQ(second.activated, 1);
    // One redraw came from the refresh above, and exactly one more from everything since.
    EXPECT_EQ(first.redraws, 2);

    EXPECT_TRUE(doc.SetOnlineDisplay(false));
    EXPECT_EQ(first.left, 1);
    EXPECT_FALSE(first.GetStepMarker());

    EXPECT_EQ(doc.GetSourceText(), "t001 := c001;\r\n");
    // The 6 and 12 given to SetNodeInfo come back as the first and third numbers of the prefix.
    EXPECT_EQ(doc.GetDebugSourceText(), "@EBP,6,1,12,0\tt001 := c001;\r\n");
}

TEST_F(LadderDocumentTest, WithoutAServiceContextNothingIsResolvedOrShown) {
    CLadderEditorView view(doc);
    doc.GetRungs().push_back(Coil("t001", Chain({"c001"})));
    // One entry is put in beforehand, so a cleared list and a list that was added to would both
    // show in the size.
    std::vector<CVarDef> list{MakePort("keep", "BOOL")};
    doc.GetLocalVars(list);
    doc.GetGlobalVars(list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(doc.SetOnlineDisplay(true));
    EXPECT_EQ(doc.GetRungs()[0]->m_nScope, 0);
    std::string value = "old";
    EXPECT_FALSE(doc.GetValueText("t001", value));
    EXPECT_EQ(value, "old");
    EXPECT_FALSE(view.IsEditAllowed());
    EXPECT_EQ(view.ValueText(view.ValueName(1, "t001")), "");
    doc.RegisterTempVars();  // no declaration service: nothing, no crash
}

TEST_F(LadderDocumentTest, ScopesReachEveryElementLocalFirst) {
    FakeLadderServices services;
    services.locals = {MakePort("a", "BOOL"), MakePort("p", "BOOL")};
    services.globals = {MakePort("a", "BOOL"), MakePort("b", "BOOL"), MakePort("q", "BOOL"), MakePort("fb", "T")};
    // Contents of a parallel group below a branch: reached as well.
    auto block = Block("fb", "T", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "p")},
                       {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "q"), MakePort("R", "BOOL", "zz")},
                       SeriesGroup(Contact("a", 2, 0, nullptr, ParallelGroup(Chain({"b", "zz"})))));
    doc.GetRungs().push_back(Coil("b", std::move(block)));
    doc.GetRungs().push_back(Comment("a"));
    doc.UpdateScopes();
    CLadderNode* root = doc.GetRungs()[0].get();
    auto* b = static_cast<CBlock*>(root->m_pA.get());
    CLadderNode* a = b->m_pA->m_pB.get();
    CLadderNode* inner = a->m_pB->m_pA.get();
    EXPECT_EQ(root->m_nScope, 1);
    EXPECT_EQ(b->m_nScope, 1);
    EXPECT_EQ(a->m_nScope, 2);
    EXPECT_EQ(inner->m_nScope, 1);
    // zz is in neither list and stays 0; as a port connection it gives an empty scope string.
    EXPECT_EQ(inner->m_pA->m_nScope, 0);
    EXPECT_EQ(b->m_define.m_inputs[1].m_strScope, "LOCAL");
    EXPECT_EQ(b->m_define.m_outputs[1].m_strScope, "GLOBAL");
    EXPECT_EQ(b->m_define.m_outputs[2].m_strScope, "");
}

TEST(LadderDocumentLifeTest, AViewMayOutliveItsDocument) {
    auto doc = std::make_unique<CLadderEditorDoc>();
    auto view = std::make_unique<CLadderEditorView>(*doc);
    auto closed = std::make_unique<CLadderEditorDoc>();
    auto other = std::make_unique<CLadderEditorView>(*closed);
    closed->OnCloseDocument();
    EXPECT_TRUE(closed->GetViews().empty());
    // The first document dies with its view still attached; the second was closed before, which
    // emptied its view list. In both cases the view goes last.
    doc.reset();
    view.reset();   // must not reach the deleted document
    closed.reset();
    other.reset();
}

TEST_F(LadderDocumentTest, NamesStartAgainAfterReopening) {
    TempFolder folder("ladder-doc");
    doc.GetRungs().push_back(Coil(doc.NextCoilName()));
    doc.GetRungs().push_back(Coil(doc.NextCoilName()));
    EXPECT_EQ(doc.GetRungs()[1]->GetName(), "t002");
    CMemFile file;
    {
        CArchive ar(file, CArchive::store);
        doc.Serialize(ar);
    }
    std::string path = (folder.Path() / "p.lad").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is opened below.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.GetBytes().data()), static_cast<std::streamsize>(file.GetLength()));
    CLadderEditorDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.GetRungs().size(), 2u);
    // The counters are not taken from the file: t001 is offered again although a rung of that name
    // was loaded.
    EXPECT_EQ(reopened.NextCoilName(), "t001");
    EXPECT_EQ(reopened.NextContactName(), "c001");
    EXPECT_EQ(reopened.GetSelected(), nullptr);
}

}  // namespace
}  // namespace plc::test
