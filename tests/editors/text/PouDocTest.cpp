/*
 * Checks the base document class through a subclass whose overrides return fixed answers: node
 * keys, the default SetText, value lookup with no service context, and the choice of POU views
 * among the attached ones. Views are attached by address and reported in the order they were
 * added, so each one has to outlive its time in the document or be removed.
 */
#include "editors/text/PouDoc.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

// The smallest POU document: the pure operations answered, nothing else.
struct BareDoc : CPouDoc {
    int RefreshOnlineValues() override { return 0; }
    bool ClearBreakpoints() override { return true; }
    bool SetOnlineDisplay(bool) override { return true; }
    bool ShowDebugPosition(int) override { return true; }
    std::string GetSourceText() override { return {}; }
    std::string GetDebugSourceText() override { return {}; }
};

struct NullView : IPouDocView {
    void Redraw() override {}
    void EnterMonitorMode() override {}
    void LeaveMonitorMode() override {}
    void SetStopLine(int) override {}
    void GetCaret(int& line, int& column) const override { line = column = 0; }
    void SetCaret(int, int) override {}
    void GetSavedCaret(int& line, int& column) const override { line = column = 0; }
    void ClampToDocument() override {}
};

// Answers the plain view interface and nothing more, so the document has to pass over it when it
// looks for POU views.
struct OtherView : IDocumentView {};

TEST(PouDocTest, KeysStartUnsetAndAreSetOnce) {
    BareDoc doc;
    EXPECT_EQ(doc.GetNodeType(), -1);
    EXPECT_EQ(doc.GetPouId(), -1);
    EXPECT_EQ(doc.GetOwnerName(), "");
    EXPECT_EQ(doc.SetNodeInfo(ntProgramPart, 3, 77), 1);
    EXPECT_EQ(doc.GetNodeType(), 6);
    EXPECT_EQ(doc.GetPouId(), 3);
    EXPECT_EQ(doc.SetPartKind(pkLadderBody), 1);
    EXPECT_EQ(doc.GetPartKind(), 4);
    doc.SetOwnerName("Main");
    EXPECT_EQ(doc.GetOwnerName(), "Main");
}

TEST(PouDocTest, BaseSetTextTakesNothingAndSucceeds) {
    BareDoc doc;
    EXPECT_TRUE(doc.SetText("anything"));
}

TEST(PouDocTest, ValueTextWithoutAServiceContextIsRefusedAndLeftAlone) {
    BareDoc doc;
    std::string value = "kept";
    // With no service context the lookup ends before it writes, so the caller's string must
    // survive; a lookup that runs and finds nothing empties it instead.
    EXPECT_FALSE(doc.GetValueText("x", value));
    EXPECT_EQ(value, "kept");
}

TEST(PouDocTest, PouViewsAreThePeersThatAnswerTheViewInterfaceInOrder) {
    BareDoc doc;
    EXPECT_EQ(doc.GetFirstPouView(), nullptr);
    OtherView other;
    NullView first, second;
    doc.AddView(&other);
    doc.AddView(&first);
    doc.AddView(&second);
    // The plain view was added first, so getting &first here shows that views are chosen by
    // interface and not by position.
    EXPECT_EQ(doc.GetFirstPouView(), &first);
    EXPECT_EQ(doc.GetPouViews(), (std::vector<IPouDocView*>{&first, &second}));
    doc.RemoveView(&first);
    EXPECT_EQ(doc.GetFirstPouView(), &second);
}

}  // namespace
}  // namespace plc
