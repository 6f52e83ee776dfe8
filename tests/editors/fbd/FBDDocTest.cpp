// The FBD document: breakpoints across stores and undo, scopes, the eight
// operations as its views see them, open and save.
#include "editors/fbd/FBDDoc.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDVar.h"
#include "support/FakeEditorServices.h"
#include "support/TempFolder.h"
#include "DiagramBuilder.h"
#include "StreamBytes.h"

using namespace plc;

namespace {

using fbdtest::DiagramBuilder;

// Records what the document asks of its view.
class RecordingFBDView : public IFBDDocView {
public:
    // Each recorded call becomes one string with its argument appended, in order of arrival, so a
    // test can compare the whole conversation with a single vector.
    void Redraw() override { calls.push_back("Redraw"); }
    void EnterMonitorMode() override { calls.push_back("Enter"); }
    void LeaveMonitorMode() override { calls.push_back("Leave"); }
    void SetStopLine(int position) override { calls.push_back("Stop " + std::to_string(position)); }
    void GetCaret(int& line, int& column) const override { line = column = 0; }
    void SetCaret(int, int) override {}
    void GetSavedCaret(int& line, int& column) const override { line = column = 0; }
    void ClampToDocument() override {}
    void OnDocumentUpdate() override { calls.push_back("Update"); }
    void RedrawOnlineValues(const std::string& owner) override { calls.push_back("Values " + owner); }
    void EndRenameForOnline() override { calls.push_back("EndRename"); }
    void ActivateFrame() override { calls.push_back("Activate"); }
    std::vector<std::string> calls;
};

// Moves the builder's elements into a document and takes its first snapshot.
void Fill(CFBDDoc& doc, DiagramBuilder& d) {
    // Moving the owner leaves the element itself in place, so raw pointers handed out by the
    // builder stay usable after the move. The emptied owners left in the builder are cleared next.
    for (auto& element : d.elements) doc.GetElements().push_back(std::move(element));
    d.elements.clear();
    // This snapshot is the state that a later Undo returns to. With it alone there is nothing to
    // undo; the second snapshot makes Undo possible.
    doc.GetUndo().TakeSnapshot();
}

// Removes an unconnected element as the view does, with its snapshot.
void RemoveElement(CFBDDoc& doc, size_t index) {
    // Erasing destroys the element and moves the later ones down by one index. The breakpoint
    // tests depend on that shift, because an entry made afterwards remembers the lower index. The
    // element must have no links, since none are cut here.
    doc.GetElements().erase(doc.GetElements().begin() + static_cast<std::ptrdiff_t>(index));
    doc.GetUndo().TakeSnapshot();
}

// Sets a breakpoint on a variable or a block's input pin as the view does.
void SetBreakpoint(CFBDDoc& doc, CFBDObject* object, int debugId, int pin) {
    // The third value is the object's index and is only a placeholder 0. PrepareStore works out
    // the real one from the element array, so it must run after the entry is written.
    doc.GetBreakpoints()[static_cast<uint32_t>(debugId)] = {debugId, object, 0, 1, pin};
    doc.PrepareStore();
}

CFBDVar* VarAt(CFBDDoc& doc, size_t index) { return AsVar(doc.GetElements()[index].get()); }

TEST(FBDDocBreakpointTest, VariableEntryIsNotKeptOnABlockAfterUndo) {
    // Elements B1, B2, V with V driven by B2; B1 deleted, a breakpoint on V
    // (then at index 1), undo: index 1 is B2 again.
    CFBDDoc doc;
    DiagramBuilder d;
    // B1 is left unconnected so that it can be erased later without touching the link between B2
    // and V.
    d.FunctionBlock("FB", "B1", {{"X", "INT"}}, {{"Q", "INT"}}, 0, 0);
    CFBDBlock* b2 = d.FunctionBlock("FB", "B2", {{"X", "INT"}}, {{"Q", "INT"}}, 0, 100);
    CFBDVar* v = d.Output("v", 200, 100);
    d.Connect(b2, 1, v, 1);
    Fill(doc, d);
    RemoveElement(doc, 0);
    SetBreakpoint(doc, v, v->GetDebugId(), 0);
    // The entry was written with index 0. PrepareStore has replaced it by V's real place, which is
    // 1 now that B1 is gone.
    ASSERT_EQ(doc.GetBreakpoints().at(static_cast<uint32_t>(v->GetDebugId())).objectIndex, 1);
    ASSERT_TRUE(doc.GetUndo().Undo());
    // Undo looks at the remembered index. Index 1 now holds a block, which cannot carry a
    // variable's entry with pin 0, so the entry is dropped and not moved to V at index 2.
    EXPECT_TRUE(doc.GetBreakpoints().empty());
}

// v1 and v2 start at indexes 0 and 1. With v1 removed, v2 sits at 0 and its entry remembers 0.
// Undo puts v1 back at 0, so the entry lands on v1 while still carrying the id of v2.
TEST(FBDDocBreakpointTest, EntryFollowsTheIndexToAnotherOutputVariable) {
    CFBDDoc doc;
    DiagramBuilder d;
    d.Output("v1", 0, 0);
    d.Output("v2", 0, 50);
    Fill(doc, d);
    RemoveElement(doc, 0);
    CFBDVar* v2 = VarAt(doc, 0);
    // The id is copied out before Undo, so the checks below need not go through the v2 pointer
    // once the elements have been restored.
    const int key = v2->GetDebugId();
    SetBreakpoint(doc, v2, key, 0);
    ASSERT_TRUE(doc.GetUndo().Undo());
    ASSERT_EQ(doc.GetBreakpoints().size(), 1u);
    // This reference is read only before the next snapshot. The checks after it look the key up
    // again and so do not depend on the entry staying where it was.
    const FBDBreakpoint& entry = doc.GetBreakpoints().at(static_cast<uint32_t>(key));
    EXPECT_EQ(entry.pObject, doc.GetElements()[0].get());  // v1 now
    EXPECT_EQ(entry.debugId, key);
    // The next store decodes the key again: it points at the object carrying it.
    doc.GetUndo().TakeSnapshot();
    // The key belongs to v2, which is at index 1 again, so resolving by id corrects both the
    // pointer and the index that Undo had taken from the old position.
    EXPECT_EQ(doc.GetBreakpoints().at(static_cast<uint32_t>(key)).pObject, doc.GetElements()[1].get());
    EXPECT_EQ(doc.GetBreakpoints().at(static_cast<uint32_t>(key)).objectIndex, 1);
}

// Taking an element out of the array does not touch the breakpoint map. The entry stays until the
// next snapshot resolves its id and finds no element that carries it.
TEST(FBDDocBreakpointTest, VanishedIdIsDroppedAtTheNextSnapshot) {
    CFBDDoc doc;
    DiagramBuilder d;
    d.Output("v1", 0, 0);
    d.Output("v2", 0, 50);
    Fill(doc, d);
    SetBreakpoint(doc, VarAt(doc, 1), VarAt(doc, 1)->GetDebugId(), 0);
    doc.GetElements().pop_back();
    // Only the number of entries is read here. The object behind the entry went with pop_back, so
    // its pointer must not be followed.
    EXPECT_EQ(doc.GetBreakpoints().size(), 1u);
    doc.GetUndo().TakeSnapshot();
    EXPECT_TRUE(doc.GetBreakpoints().empty());
}

// Ids run through the inputs, then the outputs, then the block: IN 1, PT 2, Q 3, block 4. The PT
// entry thus has key 2 with kind 1 and pin 2, and the block's own entry has key 4 with kind 3.
TEST(FBDDocBreakpointTest, BlockPinAndBlockEntriesSurviveUndoAndRedo) {
    CFBDDoc doc;
    DiagramBuilder d;
    CFBDBlock* fb = d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 0, 0);
    Fill(doc, d);
    const int pinId = fb->GetInputPin(2)->debugId;
    const int blockId = fb->GetDebugId();  // IN, PT, Q, then the block
    ASSERT_EQ(blockId, 4);
    SetBreakpoint(doc, fb, pinId, 2);
    // No PrepareStore follows this entry. The block is at index 0, which the placeholder already
    // says, and the snapshot below resolves the ids anyway.
    doc.GetBreakpoints()[static_cast<uint32_t>(blockId)] = {blockId, fb, 0, 3, 0};
    // The new variable goes to the end, so the block keeps index 0 in both states and both entries
    // can be matched after Undo and after Redo.
    doc.GetElements().push_back(std::make_unique<CFBDVar>(10, 10));
    doc.GetUndo().TakeSnapshot();
    ASSERT_TRUE(doc.GetUndo().Undo());
    ASSERT_TRUE(doc.GetUndo().Redo());
    ASSERT_EQ(doc.GetBreakpoints().size(), 2u);
    const FBDBreakpoint& pin = doc.GetBreakpoints().at(static_cast<uint32_t>(pinId));
    // The pointer is compared with the element now in the array, not with the fb pointer from
    // before Undo and Redo.
    EXPECT_EQ(pin.pObject, doc.GetElements()[0].get());
    EXPECT_EQ(pin.kind, 1);
    EXPECT_EQ(pin.pin, 2);
    EXPECT_EQ(doc.GetBreakpoints().at(static_cast<uint32_t>(blockId)).kind, 3);
}

// A large map shows that each entry gets its own index. If the placeholder 0 were kept, the
// entries would gather on the first variable and the id check at the end would fail for the
// others.
TEST(FBDDocBreakpointTest, ThousandEntriesFollowUndo) {
    CFBDDoc doc;
    DiagramBuilder d;
    for (int i = 0; i < 1000; ++i) d.Output("q" + std::to_string(i), 0, 30 * i);
    Fill(doc, d);
    for (size_t i = 0; i < 1000; ++i) {
        CFBDVar* var = VarAt(doc, i);
        // Entries are written directly because SetBreakpoint would run PrepareStore once for each
        // of them. The one snapshot after the loop resolves the whole map.
        doc.GetBreakpoints()[static_cast<uint32_t>(var->GetDebugId())] = {var->GetDebugId(), var, 0, 1, 0};
    }
    doc.GetElements().push_back(std::make_unique<CFBDVar>(0, 0));
    doc.GetUndo().TakeSnapshot();
    ASSERT_TRUE(doc.GetUndo().Undo());
    ASSERT_EQ(doc.GetBreakpoints().size(), 1000u);
    // Undo restores the same order of variables, so the object at each remembered index must carry
    // the id that is the entry's key.
    for (const auto& [key, entry] : doc.GetBreakpoints())
        EXPECT_EQ(AsVar(entry.pObject)->GetDebugId(), static_cast<int>(key));
}

// The entry is a default one under key 1 in a document without elements, so clearing cannot depend
// on finding the object. The view must hear exactly one Redraw.
TEST(FBDDocBreakpointTest, ClearBreakpointsEmptiesTheMapAndRedraws) {
    CFBDDoc doc;
    RecordingFBDView view;
    doc.AddView(&view);
    doc.GetBreakpoints()[1] = {};
    EXPECT_TRUE(doc.ClearBreakpoints());
    EXPECT_TRUE(doc.GetBreakpoints().empty());
    EXPECT_EQ(view.calls, std::vector<std::string>{"Redraw"});
    // The view is declared after the document and is therefore destroyed first. Taking it out here
    // keeps the document from holding a pointer to a dead view.
    doc.RemoveView(&view);
}

// One element for each scope case: two variables, two function block instances and a function. The
// tests differ in what the compile service reports, and so in which of these count as local.
class FBDDocScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two numbers return as the first two of each text request: {6, 4, 6} when asking for
        // locals and {6, 4, 3} when asking for globals.
        doc.SetNodeInfo(6, 4);
        a = d.Input("a");
        b = d.Output("b");
        local = d.FunctionBlock("TON", "T1", {}, {}, 0, 0);
        global = d.FunctionBlock("TON", "T2", {}, {}, 0, 0);
        function = d.Function("ABS", {{"IN", "INT"}}, "INT", 0, 0);
        Fill(doc, d);
    }
    CFBDDoc doc;
    DiagramBuilder d;
    // These pointers do not own anything. The elements belong to the document once SetUp has
    // filled it.
    CFBDVar* a = nullptr;
    CFBDVar* b = nullptr;
    CFBDBlock* local = nullptr;
    CFBDBlock* global = nullptr;
    CFBDBlock* function = nullptr;
};

// Going online fetches the declaration text, has it listed as variables and compares the names.
// The list has a and T1, so a gets mark 6 and T1 is local; b gets mark 3 and T2 is global. A
// function has no instance and is not marked global.
TEST_F(FBDDocScopeTest, LocalNamesAreMarkedFromTheCompileService) {
    // The fake services can be reached while this object lives. The next test leaves it out and
    // gets the fallback.
    test::FakeServiceContext context;
    // The closing \x7f is part of the text and must reach the lister unchanged, as the comparison
    // further down requires.
    context.compileService.declarationTexts[6] = "VAR a : BOOL; T1 : TON; END_VAR\x7f";
    context.compileService.localVariables = {{"a", "BOOL", ""}, {"T1", "TON", ""}};
    EXPECT_TRUE(doc.SetOnlineDisplay(true));
    EXPECT_TRUE(doc.IsOnline());
    EXPECT_EQ(a->GetScopeMark(), 6);
    EXPECT_EQ(b->GetScopeMark(), 3);
    EXPECT_FALSE(local->IsGlobalInstance());
    EXPECT_TRUE(global->IsGlobalInstance());
    EXPECT_FALSE(function->IsGlobalInstance());
    // One request and one listing serve the whole diagram; the names are not asked for one by one.
    ASSERT_EQ(context.compileService.textRequests.size(), 1u);
    EXPECT_EQ(context.compileService.textRequests[0], (std::array<int, 3>{6, 4, 6}));
    ASSERT_EQ(context.compileService.listings.size(), 1u);
    EXPECT_EQ(context.compileService.listings[0].text, "VAR a : BOOL; T1 : TON; END_VAR\x7f");
    EXPECT_FALSE(context.compileService.listings[0].globals);

    // Display off keeps the marks.
    context.compileService.localVariables.clear();
    // The service's list was emptied just before, so working the marks out again here would turn a
    // into 3 and T1 into a global instance.
    EXPECT_TRUE(doc.SetOnlineDisplay(false));
    EXPECT_FALSE(doc.IsOnline());
    EXPECT_EQ(a->GetScopeMark(), 6);
    EXPECT_FALSE(local->IsGlobalInstance());
}

// With no service to ask, no name can be shown to be local, so variables get mark 3 and instances
// count as global. Going online still succeeds, while the list and look-up calls report failure.
TEST_F(FBDDocScopeTest, WithoutAContextEverythingIsGlobal) {
    EXPECT_TRUE(doc.SetOnlineDisplay(true));
    EXPECT_EQ(a->GetScopeMark(), 3);
    EXPECT_EQ(b->GetScopeMark(), 3);
    EXPECT_TRUE(local->IsGlobalInstance());
    EXPECT_TRUE(global->IsGlobalInstance());
    std::vector<DeclaredVariable> list;
    EXPECT_FALSE(doc.ListLocalVariables(list));
    EXPECT_FALSE(doc.ListGlobalVariables(list));
    DeclaredVariable entry;
    EXPECT_FALSE(doc.LookUpLocalVariable("a", entry));
}

TEST_F(FBDDocScopeTest, ListsAndLookUp) {
    test::FakeServiceContext context;
    context.compileService.localVariables = {{"a", "BOOL", "TRUE"}, {"启动", "INT", "3"}};
    context.compileService.globalVariables = {{"g", "REAL", ""}};
    std::vector<DeclaredVariable> list;
    ASSERT_TRUE(doc.ListGlobalVariables(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "g");
    // The last number selects the scope and uses the same values as the scope marks: 3 for global,
    // 6 for local.
    EXPECT_EQ(context.compileService.textRequests.back(), (std::array<int, 3>{6, 4, 3}));
    EXPECT_TRUE(context.compileService.listings.back().globals);
    DeclaredVariable entry;
    // A name outside ASCII is found by the same byte comparison as any other.
    ASSERT_TRUE(doc.LookUpLocalVariable("启动", entry));
    EXPECT_EQ(entry.type, "INT");
    EXPECT_EQ(entry.initialValue, "3");
    EXPECT_FALSE(doc.LookUpLocalVariable("A", entry));  // bytes, not case-blind
}

// Three views are attached, one of another kind. Both FBD views must record the same calls in the
// same order, and the text view must record none.
TEST(FBDDocOperationTest, TheEightOperationsReachEveryView) {
    CFBDDoc doc;
    doc.SetNodeInfo(6, 4);
    doc.SetOwnerName("Main");
    DiagramBuilder d;
    CFBDVar* a = d.Input("a");
    CFBDVar* q = d.Output("q");
    d.Connect(a, 1, q, 1);
    Fill(doc, d);
    RecordingFBDView first, second;
    test::RecordingPouView textView;  // not an FBD view: asked nothing of the FBD kind
    doc.AddView(&first);
    doc.AddView(&textView);
    doc.AddView(&second);

    EXPECT_EQ(doc.RefreshOnlineValues(), 0);
    EXPECT_TRUE(doc.SetOnlineDisplay(true));
    EXPECT_TRUE(doc.SetOnlineDisplay(false));
    EXPECT_TRUE(doc.ShowDebugPosition(7));
    EXPECT_TRUE(doc.ClearBreakpoints());
    EXPECT_TRUE(doc.SetText("ignored"));
    // The preset text shows that a failed GetValueText leaves the caller's string as it was.
    std::string value = "kept";
    EXPECT_FALSE(doc.GetValueText("a", value));
    EXPECT_EQ(value, "kept");
    // The refresh gives "Values Main", the two display switches give the next four entries,
    // ShowDebugPosition gives "Stop 7" and "Activate", and ClearBreakpoints gives the last
    // "Redraw". SetText and GetValueText reach no view.
    const std::vector<std::string> expected{"Values Main", "EndRename", "Update", "Redraw", "Update",
                                            "Stop 7",      "Activate",  "Redraw"};
    EXPECT_EQ(first.calls, expected);
    EXPECT_EQ(second.calls, expected);
    EXPECT_EQ(textView.calls, std::vector<std::string>{});

    // The source is generated from the diagram, so the earlier SetText has left no trace in it.
    EXPECT_EQ(doc.GetSourceText(), "VAR\r\nEND_VAR\r\nq := a;\r\n");
    // In the debug form the statement is preceded by a mark and a tab. The 6 and 4 in it match the
    // numbers given to SetNodeInfo, and the last number is the debug id of q, the variable being
    // written.
    EXPECT_EQ(doc.GetDebugSourceText(),
              "VAR\r\nEND_VAR\r\n@EBP,6,1,4," + std::to_string(q->GetDebugId()) + "\tq := a;\r\n");
    EXPECT_EQ(doc.GetVarText(), "VAR\r\n");
    EXPECT_EQ(doc.CountVariables(), 2);
    int kind = 0, pin = 0;
    EXPECT_TRUE(doc.FindDebugID(q->GetDebugId(), kind, pin));
    EXPECT_FALSE(doc.FindDebugID(99, kind, pin));
    // The casts give the list one common element type. The views die before the document, so they
    // have to be taken out first.
    for (IDocumentView* view : {static_cast<IDocumentView*>(&first), static_cast<IDocumentView*>(&textView),
                                static_cast<IDocumentView*>(&second)})
        doc.RemoveView(view);
}

class FBDDocFileTest : public ::testing::Test {
protected:
    // The stream is a temporary and closes at the end of its statement, so the file is complete on
    // disk before the path is returned.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder.Path().string() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Title and text are joined with a bar so that one vector comparison covers the number, order
    // and wording of the boxes. The icon is checked on the way.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> shown;
        for (const MessageBoxRequest& box : boxes.asked) {
            EXPECT_EQ(box.icon, MessageBoxIcon::Error);
            shown.push_back(box.title + "|" + box.text);
        }
        return shown;
    }
    // A document holding something, so a failed open shows it was emptied.
    void Fill(CFBDDoc& doc) {
        // This member hides the free function of the same name, which is why that one is called
        // with a leading ::.
        DiagramBuilder d;
        d.Input("old");
        ::Fill(doc, d);
    }
    test::TempFolder folder{"fbd-doc"};
    test::RecordingMessageBox boxes;
};

// A header of 100 bytes followed by two zero counts, 104 bytes in total. The parameter is the last
// of the four version numbers; 1 is accepted and 2 is refused as too new.
fbdtest::StreamBytes EmptyDiagram(uint8_t last = 1) {
    fbdtest::StreamBytes s;
    s.Header(1, 0, 0, last).U16(0).U16(0);
    return s;
}

TEST_F(FBDDocFileTest, OpenTakesTheFirstSnapshot) {
    fbdtest::StreamBytes s;
    // One unconnected variable. Its right end is 10 + 6 * 1 + 20 = 36 for a name of one byte, and
    // the pin below stores -1 for both missing links.
    s.Header().U16(0).U16(1).NewClass("CFBDVar").I32s({10, 20, 0}).Str("x").I32s({36, 20});
    s.Pin(0, 0, -1, -1, 0, 0, 1).Str("BOOL");
    const std::string path = Write("one.fbd", s.bytes);
    CFBDDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.CountVariables(), 1);
    EXPECT_FALSE(doc.IsModified());
    // The opened state counts as one snapshot, yet CanUndo is false because there is no earlier
    // state to go back to.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 1u);
    EXPECT_FALSE(doc.GetUndo().CanUndo());
    ASSERT_NE(doc.GetUndo().GetCurrent(), nullptr);
    EXPECT_EQ(*doc.GetUndo().GetCurrent(), s.bytes);  // the snapshot holds the same stream
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(FBDDocFileTest, OpenFailuresShowOneBoxAndLeaveTheDocumentEmpty) {
    std::vector<uint8_t> ninetyNine = EmptyDiagram().bytes;
    // One byte short of the 100-byte header. This length has its own message, different from that
    // of a file which fails while being read.
    ninetyNine.resize(99);
    std::vector<uint8_t> hundred = EmptyDiagram().bytes;
    // The header is complete but both counts are missing, so the failure comes later, during
    // loading.
    hundred.resize(100);
    std::vector<uint8_t> notFbd = EmptyDiagram().bytes;
    notFbd[0] = 'G';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string box;  // with %s for the path
    };
    const Case cases[] = {
        {"short.fbd", ninetyNine, "Pelago错误|不能打开文档:\n%s"},
        {"header-only.fbd", hundred, "错误|打开文件失败：%s"},
        {"other.fbd", notFbd, "错误|打开文件失败：%s"},
        {"newer.fbd", EmptyDiagram(2).bytes,
         "Pelago错误!|此FBD文件的版本为:\n1.0.0.2,\n用此编辑器无法正打开.请与我们联系!"},
    };
    for (const Case& c : cases) {
        // The recorder is shared by the whole test, so it is emptied before each case to keep the
        // boxes apart.
        boxes.asked.clear();
        const std::string path = Write(c.name, c.bytes);
        CFBDDoc doc;
        Fill(doc);
        doc.GetBreakpoints()[1] = {};
        EXPECT_FALSE(doc.OnOpenDocument(path)) << c.name;
        EXPECT_TRUE(doc.GetElements().empty()) << c.name;
        std::string box = c.box;
        // The version message names no path, so the replacement happens only where the marker is
        // present.
        if (const size_t at = box.find("%s"); at != std::string::npos) box.replace(at, 2, path);
        EXPECT_EQ(Boxes(), std::vector<std::string>{box}) << c.name;
    }
    boxes.asked.clear();
    CFBDDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(folder.Path().string() + "/missing.fbd"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"错误|打开文件失败：" + folder.Path().string() + "/missing.fbd"});
}

TEST_F(FBDDocFileTest, NewDocumentTakesTheFirstSnapshot) {
    CFBDDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_NE(doc.GetUndo().GetCurrent(), nullptr);
    EXPECT_EQ(*doc.GetUndo().GetCurrent(), EmptyDiagram().bytes);
    EXPECT_FALSE(doc.GetUndo().CanUndo());
}

TEST_F(FBDDocFileTest, SaveWritesTheStreamAndOpenReadsItBack) {
    CFBDDoc doc;
    DiagramBuilder d;
    d.withLines = true;
    CFBDVar* a = d.Input("a", 10, 100);
    CFBDBlock* fb = d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 100, 80);
    d.Connect(a, 1, fb, 1);
    ::Fill(doc, d);
    doc.SetModifiedFlag(true);
    const std::string path = folder.Path().string() + "/body.fbd";
    // The streamed text is evaluated only if the assertion fails and then shows the first box, if
    // there was one.
    ASSERT_TRUE(doc.OnSaveDocument(path)) << (Boxes().empty() ? "" : Boxes()[0]);
    EXPECT_FALSE(doc.IsModified());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The saved file and the current snapshot hold the same bytes, since both are the document's
    // stream.
    EXPECT_EQ(onDisk, *doc.GetUndo().GetCurrent());

    CFBDDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(*again.GetUndo().GetCurrent(), onDisk);
    EXPECT_EQ(again.GetSourceText(), doc.GetSourceText());
}

// Files of this process may grow to a limit only while it lives.
class FileSizeLimit {
public:
    // Writing beyond RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and that is the failure the test
    // needs. The signal is silenced before the limit is lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again,
        // so changing that would make the restore fail.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal handler, so at no point is the low limit in force with
    // the default action.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

TEST_F(FBDDocFileTest, FailedWriteKeepsTheOldFile) {
    const std::vector<uint8_t> old = EmptyDiagram().bytes;
    const std::string path = Write("body.fbd", old);
    CFBDDoc doc;
    DiagramBuilder d;
    // The header takes 100 bytes and each variable well over five, so twenty variables are sure to
    // pass the limit of 200.
    for (int i = 0; i < 20; ++i) d.Output("q" + std::to_string(i), 0, 30 * i);
    ::Fill(doc, d);
    doc.SetModifiedFlag(true);
    {
        // The limit applies to every file this process writes, so the scope covers the save alone.
        FileSizeLimit limit(200);  // the new stream is larger
        EXPECT_FALSE(doc.OnSaveDocument(path));
    }
    EXPECT_TRUE(doc.IsModified());
    std::ifstream in(path, std::ios::binary);
    // The earlier 104 bytes must be intact, which rules out a save that empties the target before
    // the new stream is known to fit.
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), old);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"错误|保存文件失败：" + path});
}

TEST_F(FBDDocFileTest, FailedSaveKeepsTheModifiedFlagAndShowsTheBox) {
    CFBDDoc doc;
    Fill(doc);
    doc.SetModifiedFlag(true);
    // The parent folder does not exist, so the file cannot be created. The edit must survive: flag
    // still set, variable still there, one box shown.
    const std::string path = folder.Path().string() + "/no-such-folder/body.fbd";
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.CountVariables(), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"错误|保存文件失败：" + path});
}

}  // namespace
