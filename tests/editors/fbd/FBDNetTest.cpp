// Connections drawn in connect mode: the segments and links they become,
// refused clicks, taps, removal, drag permissions and moves.
#include "editors/fbd/FBDNet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "support/RecordingPainter.h"
#include "ViewFixture.h"

using namespace plc;
using namespace plc::fbdtest;

namespace {

// Two unconnected variables A (left, a source once read) and B (right, a
// sink once assigned): A's right end is (76, 100), B's left pin (300, 200).
class FBDNetTest : public FBDViewFixture {
protected:
    FBDNetTest() {
        a = built.Var("A", kFBDVarUnconnected, 50, 100);
        b = built.Var("B", kFBDVarUnconnected, 300, 200);
    }
    void Start() {
        Fill();
        view.OnConnectMode();
        ASSERT_TRUE(view.IsConnectMode());
    }
    void Paint() {
        test::RecordingPainter painter;
        view.OnDraw(painter);
    }
    // The diagram again from nothing, in connect mode: A, B and, when asked,
    // C below them with its left pin at (200, 300).
    CFBDVar* StartAgain(bool withC) {
        doc.GetElements().clear();
        built = DiagramBuilder{};
        a = built.Var("A", kFBDVarUnconnected, 50, 100);
        b = built.Var("B", kFBDVarUnconnected, 300, 200);
        CFBDVar* c = withC ? built.Var("C", kFBDVarUnconnected, 200, 300) : nullptr;
        Fill();
        if (!view.IsConnectMode()) view.OnConnectMode();
        return c;
    }
    // A to B with one corner at x 150.
    void ConnectAB() {
        Click({70, 100});
        Click({150, 150});
        Click({305, 200});
    }
    std::vector<CFBDLine*> Lines() {
        std::vector<CFBDLine*> lines;
        for (const auto& e : doc.GetElements())
            if (CFBDLine* l = AsLine(e.get())) lines.push_back(l);
        return lines;
    }
    std::vector<uint8_t> Golden(const std::string& name) {
        std::ifstream in(std::string(PLC_SOURCE_DIR) + "/tests/editors/fbd/data/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    CFBDVar* a;
    CFBDVar* b;
};

TEST_F(FBDNetTest, OutputPinThenInputPinIsRefused) {
    Start();
    Click({70, 100});
    ASSERT_TRUE(view.GetConnection().inProgress);
    Click({305, 200});
    EXPECT_EQ(Count(kFBDTypeLine), 0u);
    EXPECT_TRUE(view.GetConnection().inProgress);
    EXPECT_EQ(view.GetConnection().points.size(), 1u);
    EXPECT_EQ(b->GetKind(), kFBDVarUnconnected);
}

TEST_F(FBDNetTest, OneCornerGivesThreeLinkedSegmentsStoredAsTheGoldenFile) {
    Start();
    ConnectAB();
    ASSERT_EQ(Count(kFBDTypeLine), 3u);
    const auto lines = Lines();
    EXPECT_EQ(lines[0]->GetPosition(), (FBDPoint{76, 100}));
    EXPECT_EQ(lines[0]->GetEnd(), (FBDPoint{150, 100}));
    EXPECT_EQ(lines[1]->GetEnd(), (FBDPoint{150, 200}));
    EXPECT_EQ(lines[2]->GetEnd(), (FBDPoint{300, 200}));
    EXPECT_TRUE(lines[0]->IsHorizontal());
    EXPECT_FALSE(lines[1]->IsHorizontal());
    EXPECT_TRUE(lines[2]->IsHorizontal());
    EXPECT_EQ(a->GetKind(), kFBDVarInput);
    EXPECT_EQ(b->GetKind(), kFBDVarOutput);
    EXPECT_EQ(a->GetPin().pAttached, lines[0]);
    EXPECT_EQ(b->GetPin().pAttached, lines[2]);
    EXPECT_EQ(b->GetPin().pFar, a);
    EXPECT_EQ(lines[2]->GetBranches().back().pAttached, b);
    EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
    EXPECT_FALSE(view.GetConnection().inProgress);
    EXPECT_TRUE(view.IsConnectMode());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);
    EXPECT_EQ(Stored(), Golden("OneCorner.fbd"));
}

TEST_F(FBDNetTest, DrawingFromTheInputStoresTheSameBytes) {
    Start();
    Click({305, 200});
    Click({150, 150});
    Click({70, 100});
    ASSERT_EQ(Count(kFBDTypeLine), 3u);
    EXPECT_EQ(Stored(), Golden("OneCorner.fbd"));
}

TEST_F(FBDNetTest, TapsAddTheirPathPlusTheSplitSegment) {
    struct Case {
        const char* name;
        std::vector<FBDPoint> clicks;
        size_t added;
    };
    // C below: its left pin at (200, 300).
    const std::vector<Case> cases{
        // From the first (horizontal) segment down to C: a tap point, then C.
        {"tap first", {{100, 100}, {205, 300}}, 3},
        // From C, two corners, finishing on the first segment.
        {"tap last", {{205, 300}, {120, 250}, {110, 150}, {110, 100}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFBDVar* cVar = StartAgain(true);
        ConnectAB();
        Paint();
        const size_t before = Count(kFBDTypeLine);
        for (FBDPoint p : c.clicks) Click(p);
        EXPECT_EQ(Count(kFBDTypeLine), before + c.added);
        EXPECT_EQ(cVar->GetKind(), kFBDVarOutput);
        EXPECT_EQ(cVar->GetPin().pFar, a);
        EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
        // The split point carries a junction.
        int junctions = 0;
        for (CFBDLine* l : Lines()) junctions += l->HasJunction() ? 1 : 0;
        EXPECT_EQ(junctions, 1);
    }
}

TEST_F(FBDNetTest, RefusedClicksChangeNothing) {
    doc.GetComments().push_back(std::make_unique<CFBDNote>(400, 400));
    built.Var("R", kFBDVarInput, 50, 400);                 // read already
    built.Var("S", kFBDVarUnconnected, 500, 300);          // a free sink and source
    CFBDBlock* fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}}, {{"Q", "BOOL"}}, 400, 100);
    Start();
    Paint();
    ConnectAB();
    Paint();
    const FBDPoint q = fb->GetPinPoint(2, 1);
    const FBDPoint in = fb->GetPinPoint(1, 1);
    struct Case {
        const char* name;
        std::vector<FBDPoint> before;  // accepted clicks
        FBDPoint refused;
    };
    const std::vector<Case> cases{
        {"start on a connected variable", {}, {70, 100}},
        {"start on a variable of kind 2", {}, {70, 400}},
        {"start on a note", {}, {405, 405}},
        {"start on empty canvas", {}, {600, 600}},
        {"sink then sink", {{in.x + 2, in.y}, {300, 350}}, {505, 300}},
        {"source then source", {{q.x - 2, q.y}, {480, 150}}, {q.x - 2, q.y}},
        {"finish on a connected pin", {{q.x - 2, q.y}, {480, 150}}, {305, 200}},
        {"tap finish, wrong orientation", {{in.x + 2, in.y}, {110, in.y + 1}}, {110, 100}},
        {"finish on a note", {{q.x - 2, q.y}, {480, 150}}, {405, 405}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.OnRButtonDown({0, 0});  // abandons and leaves connect mode
        view.OnConnectMode();
        for (FBDPoint p : c.before) Click(p);
        const std::vector<uint8_t> before = Stored();
        const FBDConnectionState state = view.GetConnection();
        Click(c.refused);
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(view.GetConnection().inProgress, state.inProgress);
        EXPECT_EQ(view.GetConnection().points, state.points);
    }
}

TEST_F(FBDNetTest, DeletingOneSegmentOfATwoSinkNetFreesEveryEnd) {
    CFBDVar* c = built.Var("C", kFBDVarUnconnected, 200, 300);
    Start();
    ConnectAB();
    Paint();
    Click({100, 100});
    Click({205, 300});
    ASSERT_EQ(c->GetKind(), kFBDVarOutput);
    view.OnConnectMode();  // off
    Paint();
    Click({150, 150});  // the vertical segment of the first path
    ASSERT_TRUE(view.HasSelection());
    boxes.answers.push_back(MessageBoxAnswer::Yes);
    view.OnDelete();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(Count(kFBDTypeLine), 0u);
    for (CFBDVar* v : {a, b, c}) {
        EXPECT_EQ(v->GetKind(), kFBDVarUnconnected) << v->GetName();
        EXPECT_EQ(v->GetPin().pAttached, nullptr);
        EXPECT_EQ(v->GetPin().farKind, -1);
        EXPECT_EQ(v->GetPin().farNumber, -1);
    }
}

TEST_F(FBDNetTest, DragPermissionsOfSelectedSegments) {
    Start();
    ConnectAB();
    const auto lines = Lines();
    struct Case {
        const char* name;
        std::vector<CFBDObject*> selected;
        FBDDragPermissions expected;
    };
    const std::vector<Case> cases{
        {"middle vertical alone", {lines[1]}, {true, false}},
        {"horizontal at a variable", {lines[0]}, {false, false}},
        {"whole net", {lines[0], lines[1], lines[2]}, {false, false}},
        {"whole net with its ends", {lines[0], lines[1], lines[2], a, b}, {true, true}},
        {"nothing", {}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : doc.GetElements()) e->Select(false);
        for (CFBDObject* o : c.selected) o->Select(true);
        EXPECT_EQ(ComputeDragPermissions(doc.GetElements()), c.expected);
    }
}

TEST_F(FBDNetTest, HorizontalBetweenTwoVerticalsMovesOnlyVertically) {
    // A to B with three corners: H V H V H; the middle H lies between two verticals.
    Start();
    Click({70, 100});
    Click({120, 150});
    Click({200, 150});
    Click({250, 200});
    Click({305, 200});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& e : doc.GetElements()) e->Select(false);
    lines[2]->Select(true);
    EXPECT_EQ(ComputeDragPermissions(doc.GetElements()), (FBDDragPermissions{false, true}));
}

// A corner clicked straight above or below a pin leaves a segment of no
// length there: it takes the orientation its place in the path calls for, so
// the pin can move either way and the net stays orthogonal and attached.
TEST_F(FBDNetTest, ZeroLengthSegmentsKeepTheirPlacesOrientation) {
    struct Case {
        const char* name;
        std::vector<FBDPoint> clicks;  // from A's right side to B's left pin
        FBDPoint moveB;
    };
    const std::vector<Case> cases{
        // The corner at B's x: the last segment, at B, has no length.
        {"corner above the sink, sink moves right", {{70, 100}, {300, 150}, {305, 200}}, {40, 0}},
        {"corner above the sink, sink moves down", {{70, 100}, {300, 150}, {305, 200}}, {0, 30}},
        // The corner at A's x: the first segment, at A, has no length.
        {"corner below the source, sink moves right", {{70, 100}, {76, 150}, {305, 200}}, {40, 0}},
        {"corner below the source, sink moves up", {{70, 100}, {76, 150}, {305, 200}}, {0, -30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAgain(false);
        for (FBDPoint p : c.clicks) Click(p);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 3u);
        // Horizontal at both pins, vertical between, whatever the lengths.
        EXPECT_TRUE(lines[0]->IsHorizontal());
        EXPECT_FALSE(lines[1]->IsHorizontal());
        EXPECT_TRUE(lines[2]->IsHorizontal());
        ASSERT_TRUE(IsNetConsistent(doc.GetElements()));
        // Moving B drags the net along; and A afterwards, the other way.
        for (CFBDObject* moved : std::initializer_list<CFBDObject*>{b, a}) {
            for (const auto& e : doc.GetElements()) {
                e->Select(e.get() == moved);
                e->ClearMarks();
            }
            const int sign = moved == a ? -1 : 1;
            moved->MoveBy(sign * c.moveB.x, sign * c.moveB.y);
            EXPECT_TRUE(IsNetConsistent(doc.GetElements())) << (moved == a ? "A" : "B");
        }
        EXPECT_EQ(b->GetPin().pAttached, lines[2]);
        EXPECT_EQ(lines[2]->GetEnd(), b->GetPosition());
        EXPECT_EQ(lines[0]->GetPosition(), a->GetRightEnd());
    }
}

// A tap's first segment continues the tapped one's orientation, and the new
// path alternates from it, also when its first piece has no length.
TEST_F(FBDNetTest, ATapsFirstSegmentTakesTheTappedOnesOrientation) {
    struct Case {
        const char* name;
        FBDPoint corner;
    };
    for (const Case& c : {Case{"corner to the right", {175, 250}}, Case{"corner straight below", {150, 250}}}) {
        SCOPED_TRACE(c.name);
        CFBDVar* sink = StartAgain(true);
        ConnectAB();  // H (76,100)-(150,100), V down to 200, H to B
        Paint();
        const size_t before = Lines().size();
        Click({150, 160});  // on the vertical segment
        Click(c.corner);
        Click({205, 300});  // C's left pin
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), before + 4);
        EXPECT_EQ(sink->GetKind(), kFBDVarOutput);
        // The split-off piece stays vertical, then H, V, H down to C.
        EXPECT_FALSE(lines[before]->IsHorizontal());
        EXPECT_TRUE(lines[before + 1]->IsHorizontal());
        EXPECT_FALSE(lines[before + 2]->IsHorizontal());
        EXPECT_TRUE(lines[before + 3]->IsHorizontal());
        EXPECT_EQ(lines.back()->GetEnd(), sink->GetPosition());
        ASSERT_TRUE(IsNetConsistent(doc.GetElements()));
        for (const auto& e : doc.GetElements()) {
            e->Select(e.get() == sink);
            e->ClearMarks();
        }
        sink->MoveBy(25, 15);
        EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
    }
}

// A net whose links run in a circle (a damaged file or a fault elsewhere):
// every walk over it still ends, and removing it takes each segment once.
TEST_F(FBDNetTest, WalksOverACircularNetEnd) {
    Start();
    ConnectAB();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    lines[2]->GetBranches().push_back(lines[2]->GetBranches().back());
    lines[2]->GetBranches().back().pAttached = lines[0];  // the last segment leads back to the first
    lines[0]->GetStartPin().pAttached = lines[2];
    lines[1]->GetBranches().push_back(lines[1]->GetBranches().back());
    lines[1]->GetBranches().back().pAttached = lines[1];  // and one segment to itself

    for (const auto& e : doc.GetElements()) e->Select(AsLine(e.get()) != nullptr);
    (void)ComputeDragPermissions(doc.GetElements());
    for (CFBDLine* l : lines) SetStretchedOutlines(*l, true);
    for (const auto& e : doc.GetElements()) e->ClearMarks();
    for (const auto& e : doc.GetElements())
        if (e->IsSelected()) e->MoveBy(5, 5);
    Paint();
    (void)doc.GetSourceText();

    EXPECT_EQ(RemoveNet(doc.GetElements(), *lines[1]), 3);
    EXPECT_EQ(Count(kFBDTypeLine), 0u);
    for (CFBDVar* v : {a, b}) {
        EXPECT_EQ(v->GetPin().pAttached, nullptr) << v->GetName();
        EXPECT_EQ(v->GetKind(), kFBDVarUnconnected) << v->GetName();
    }
}

TEST_F(FBDNetTest, RandomDragsOfRandomSelectionsKeepNetsOrthogonalAndAttached) {
    CFBDBlock* fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 150, 300);
    CFBDVar* c = built.Var("C", kFBDVarUnconnected, 20, 330);
    CFBDVar* d = built.Var("D", kFBDVarUnconnected, 400, 330);
    Start();
    ConnectAB();
    Paint();
    const FBDPoint in = fb->GetPinPoint(1, 1);
    const FBDPoint q = fb->GetPinPoint(2, 1);
    Click({45, 330});           // C's right side
    Click({90, 300});           // corner
    Click({in.x + 2, in.y});    // T1.IN
    Click({q.x - 2, q.y});      // T1.Q
    Click({360, 300});          // corner
    Click({404, 330});          // D's left side
    Paint();
    Click({100, 100});          // tap A's first segment
    Click({in.x + 2, fb->GetPinPoint(1, 2).y});  // T1.PT
    ASSERT_TRUE(IsPinConnected(fb, 1, 2));
    ASSERT_EQ(c->GetKind(), kFBDVarInput);
    ASSERT_EQ(d->GetKind(), kFBDVarOutput);
    ASSERT_TRUE(IsNetConsistent(doc.GetElements()));
    view.OnConnectMode();

    std::mt19937 random(20261219);
    auto& elements = doc.GetElements();
    for (int round = 0; round < 400; ++round) {
        for (const auto& e : elements) e->Select(random() % 3 == 0);
        const FBDDragPermissions allowed = ComputeDragPermissions(elements);
        for (int step = 0; step < 3; ++step) {
            const int dx = allowed.horizontal ? static_cast<int>(random() % 41) - 20 : 0;
            const int dy = allowed.vertical ? static_cast<int>(random() % 41) - 20 : 0;
            for (const auto& e : elements) e->ClearMarks();
            for (const auto& e : elements)
                if (e->IsSelected()) e->MoveBy(dx, dy);
            ASSERT_TRUE(IsNetConsistent(elements)) << "round " << round << " step " << step;
        }
    }
}

}  // namespace
