// The ".fbd" stream: golden bytes with round trips, and the loads it refuses.
#include <gtest/gtest.h>

#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDDebugId.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"
#include "editors/fbd/FBDVar.h"
#include "editors/text/EditorServices.h"
#include "support/FakeEditorServices.h"
#include "platform/Archive.h"
#include "DiagramBuilder.h"
#include "StreamBytes.h"

using namespace plc;

namespace {

using fbdtest::StreamBytes;

// Storing and loading both go through Serialize, with the archive's mode deciding the direction.
// Working in memory leaves out the document's file handling and message boxes.
std::vector<uint8_t> Store(CFBDDoc& doc) {
    CMemFile file;
    CArchive ar(file, CArchive::store);
    doc.Serialize(ar);
    return file.GetBytes();
}

void Load(CFBDDoc& doc, const std::vector<uint8_t>& bytes) {
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    // The contents are cleared before reading, so what the document holds afterwards comes from
    // these bytes alone.
    doc.DeleteContents();
    doc.Serialize(ar);
}

// The first comparison checks the writer. The second loads the golden bytes into another document
// and stores them again, so a field lost or changed by the loader shows up as a different byte.
void ExpectRoundTrip(CFBDDoc& doc, const std::vector<uint8_t>& golden) {
    EXPECT_EQ(Store(doc), golden);
    CFBDDoc again;
    Load(again, golden);
    EXPECT_EQ(Store(again), golden);
}

// A read variable a at (10, 20) wired by one segment to an output variable q.
void TwoVariablesAndALine(CFBDDoc& doc, const std::string& name = "a") {
    auto a = std::make_unique<CFBDVar>(10, 20);
    a->SetText(name, 0, 0);
    a->SetKind(kFBDVarInput);
    a->SetTypeName("BOOL");
    a->SetDebugId(1);
    a->Layout();
    auto q = std::make_unique<CFBDVar>(100, 20);
    q->SetText("q", 0, 0);
    q->SetKind(kFBDVarOutput);
    q->SetTypeName("BOOL");
    q->SetDebugId(2);
    q->Layout();
    // The line starts at the right end of a, which is 10 + 6 * 1 + 20 = 36. Layout must have run
    // on a before this point is read.
    auto line = std::make_unique<CFBDLine>(a->GetRightEnd(), FBDPoint{100, 20});
    // Links are given as pointers with both indexes at -1. Storing turns them into positions in
    // the element array, so here the line is written as 2 and q as 1.
    a->GetPin() = {{}, line.get(), -1, q.get(), -1, 1, 1, 0, 1};
    q->GetPin() = {{}, line.get(), -1, a.get(), -1, 2, 1, 0, 2};
    line->GetStartPin() = {{}, a.get(), -1, a.get(), -1, 2, 1, 0, -1};
    line->GetBranches().push_back({{}, q.get(), -1, q.get(), -1, 1, 1, 0, -1});
    // The order fixes the stored indexes: a is 0, q is 1, the line is 2. The raw pointers in the
    // pins stay valid because moving an owner does not move its object.
    doc.GetElements().push_back(std::move(a));
    doc.GetElements().push_back(std::move(q));
    doc.GetElements().push_back(std::move(line));
}

// The right end is passed in because it grows with the name. The pin reads: far pin is input 1,
// attached to element 2, far element 1, point 0, 0 and debug id 1.
StreamBytes& VarA(StreamBytes& s, const std::string& name, int right) {
    return s.I32s({10, 20, 2}).Str(name).I32s({right, 20}).Pin(1, 1, 2, 1, 0, 0, 1).Str("BOOL");
}
StreamBytes& VarQ(StreamBytes& s) {
    return s.I32s({100, 20, 1}).Str("q").I32s({126, 20}).Pin(2, 1, 2, 0, 0, 0, 2).Str("BOOL");
}
// The third number is 1 for a horizontal segment. The start pin names element 0 for both links,
// the single branch names element 1, and ends of lines carry -1 as debug id.
StreamBytes& LineAQ(StreamBytes& s, int start) {
    return s.I32s({start, 20, 1, 100, 20}).Pin(2, 1, 0, 0, 0, 0, -1).I32(1).Pin(1, 1, 1, 1, 0, 0, -1);
}

// The size follows from a 100-byte header and two counts of two bytes, notes first and then
// elements.
TEST(FBDFileTest, EmptyDiagramIs104Bytes) {
    CFBDDoc doc;
    StreamBytes golden;
    golden.Header().U16(0).U16(0);
    ASSERT_EQ(golden.bytes.size(), 104u);
    ExpectRoundTrip(doc, golden.bytes);
}

TEST(FBDFileTest, TwoVariablesAndALine) {
    CFBDDoc doc;
    TwoVariablesAndALine(doc);
    StreamBytes golden;
    golden.Header().U16(0).U16(3).NewClass("CFBDVar");  // class #1, object #2
    VarA(golden, "a", 36);
    // Classes and objects share one numbering. The first use of a class writes its name and takes
    // a number; later objects refer back to that number, so q points to class 1 and takes 3 for
    // itself.
    golden.KnownClass(1);  // object #3
    VarQ(golden);
    golden.NewClass("CFBDLine");  // class #4, object #5
    LineAQ(golden, 36);
    ExpectRoundTrip(doc, golden.bytes);
}

TEST(FBDFileTest, LongAndGbkNames) {
    for (const std::string& name : {std::string(255, 'n'), std::string("启动按钮")}) {
        CFBDDoc doc;
        TwoVariablesAndALine(doc, name);
        // The width counts bytes, not characters, at 6 for each. A name of 255 bytes puts the
        // right end at 10 + 1530 + 20 = 1560, and the line must start there too.
        const int right = 10 + 6 * static_cast<int>(name.size()) + 20;
        StreamBytes golden;
        golden.Header().U16(0).U16(3).NewClass("CFBDVar");
        VarA(golden, name, right);
        golden.KnownClass(1);
        VarQ(golden);
        golden.NewClass("CFBDLine");
        LineAQ(golden, right);
        ExpectRoundTrip(doc, golden.bytes);
    }
}

// The fixture: a note, a function block, a read variable wired to its first
// input by a net of three segments, and an unconnected variable.
void Fixture(CFBDDoc& doc) {
    auto note = std::make_unique<CFBDNote>(300, 10);
    note->SetText("启动逻辑", 0, 0);
    doc.GetComments().push_back(std::move(note));

    auto fb = std::make_unique<CFBDBlock>(100, 50);
    fb->SetInterface(fbdtest::MakeInterface("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}},
                                            {{"Q", "BOOL"}, {"ET", "TIME"}}, true));
    // Numbering from 1 gives IN 1, PT 2, Q 3, ET 4 and the block 5. The variables below continue
    // with 6 and 7.
    fb->AssignDebugIds(1);
    fb->Layout();
    auto a = std::make_unique<CFBDVar>(10, 100);
    a->SetText("start", 0, 0);
    a->SetKind(kFBDVarInput);
    a->SetTypeName("BOOL");
    a->SetDebugId(6);
    a->Layout();
    auto b = std::make_unique<CFBDVar>(10, 200);
    b->SetText("spare", 0, 0);
    b->SetTypeName("BOOL");
    b->SetDebugId(7);
    b->Layout();
    // Right, up, right: (60, 100) to (70, 100), to (70, 68), to (82, 68). The start is the right
    // end of "start", 10 + 30 + 20, and the end is the outer end of IN.
    auto s1 = std::make_unique<CFBDLine>(FBDPoint{60, 100}, FBDPoint{70, 100});
    auto s2 = std::make_unique<CFBDLine>(FBDPoint{70, 100}, FBDPoint{70, 68});
    auto s3 = std::make_unique<CFBDLine>(FBDPoint{70, 68}, FBDPoint{82, 68});
    // Only the link fields are set one by one. Assigning a whole pin, as for the variables, would
    // overwrite the id and the point given by AssignDebugIds and Layout.
    FBDPin& in1 = *fb->GetInputPin(1);
    in1.pAttached = s3.get();
    in1.pFar = a.get();
    in1.farKind = 2;
    in1.farNumber = 1;
    a->GetPin() = {{}, s1.get(), -1, fb.get(), -1, 1, 1, 0, 6};
    s1->GetStartPin() = {{}, a.get(), -1, a.get(), -1, 2, 1, 0, -1};
    // Within a net, the attached link names the neighbouring segment or pin owner, while the far
    // link names the element at the net's end. So the branch of s1 is attached to s2 but has the
    // block as its far element.
    s1->GetBranches().push_back({{}, s2.get(), -1, fb.get(), -1, 1, 1, 0, -1});
    s2->GetStartPin() = {{}, s1.get(), -1, a.get(), -1, 2, 1, 0, -1};
    s2->GetBranches().push_back({{}, s3.get(), -1, fb.get(), -1, 1, 1, 0, -1});
    s3->GetStartPin() = {{}, s2.get(), -1, a.get(), -1, 2, 1, 0, -1};
    s3->GetBranches().push_back({{}, fb.get(), -1, fb.get(), -1, 1, 1, 0, -1});
    // FixtureBytes depends on this order: block 0, start 1, spare 2, then the segments 3, 4 and 5.
    doc.GetElements().push_back(std::move(fb));
    doc.GetElements().push_back(std::move(a));
    doc.GetElements().push_back(std::move(b));
    doc.GetElements().push_back(std::move(s1));
    doc.GetElements().push_back(std::move(s2));
    doc.GetElements().push_back(std::move(s3));
}

std::vector<uint8_t> FixtureBytes() {
    StreamBytes s;
    s.Header().U16(1).NewClass("CFBDNote").I32s({300, 10}).Str("启动逻辑");  // class #1, object #2
    s.U16(6).NewClass("CFBDBlock");                                        // class #3, object #4
    s.I32s({100, 50, 5, 2, 2}).Str("TON").Str("T1");
    s.I32(2).Str("IN").Str("BOOL").Str("PT").Str("TIME");
    s.I32(2).Str("Q").Str("BOOL").Str("ET").Str("TIME");
    s.I32s({1, 0});
    // IN is attached to element 5, the last segment, and its far element is 1, the variable. The
    // three free pins store -1 for both links but keep their points and ids.
    s.Pin(2, 1, 5, 1, 82, 68, 1).Pin(0, 0, -1, -1, 82, 92, 2);
    s.Pin(0, 0, -1, -1, 162, 68, 3).Pin(0, 0, -1, -1, 162, 92, 4);
    s.NewClass("CFBDVar");  // class #5, object #6
    s.I32s({10, 100, 2}).Str("start").I32s({60, 100}).Pin(1, 1, 3, 0, 0, 0, 6).Str("BOOL");
    s.KnownClass(5);  // object #7
    s.I32s({10, 200, 0}).Str("spare").I32s({60, 200}).Pin(0, 0, -1, -1, 0, 0, 7).Str("BOOL");
    s.NewClass("CFBDLine");  // class #8, object #9
    s.I32s({60, 100, 1, 70, 100}).Pin(2, 1, 1, 1, 0, 0, -1).I32(1).Pin(1, 1, 4, 0, 0, 0, -1);
    s.KnownClass(8);  // object #10
    // The third number is 0 because this segment is vertical.
    s.I32s({70, 100, 0, 70, 68}).Pin(2, 1, 3, 1, 0, 0, -1).I32(1).Pin(1, 1, 5, 0, 0, 0, -1);
    s.KnownClass(8);  // object #11
    s.I32s({70, 68, 1, 82, 68}).Pin(2, 1, 4, 1, 0, 0, -1).I32(1).Pin(1, 1, 0, 0, 0, 0, -1);
    return s.bytes;
}

TEST(FBDFileTest, NoteBlockVariablesAndAThreeSegmentNet) {
    CFBDDoc doc;
    Fixture(doc);
    ExpectRoundTrip(doc, FixtureBytes());
}

// The stream holds indexes, and loading has to turn them back into pointers into the new array. An
// index of -1 becomes a null pointer, as on the second input.
TEST(FBDFileTest, LoadedLinksPointAtTheirObjects) {
    CFBDDoc doc;
    Load(doc, FixtureBytes());
    const FBDObjectArray& e = doc.GetElements();
    ASSERT_EQ(e.size(), 6u);
    ASSERT_EQ(doc.GetComments().size(), 1u);
    const CFBDBlock* fb = AsBlock(e[0].get());
    ASSERT_NE(fb, nullptr);
    // Pin points are in the stream, yet a loaded block still asks for a layout.
    EXPECT_TRUE(fb->NeedsLayout());
    EXPECT_EQ(fb->GetInputPin(1)->pAttached, e[5].get());
    EXPECT_EQ(fb->GetInputPin(1)->pFar, e[1].get());
    EXPECT_EQ(fb->GetInputPin(2)->pFar, nullptr);
    const CFBDLine* s2 = AsLine(e[4].get());
    ASSERT_NE(s2, nullptr);
    EXPECT_FALSE(s2->IsHorizontal());
    EXPECT_EQ(s2->GetStartPin().pAttached, e[3].get());
    EXPECT_EQ(s2->GetBranches()[0].pAttached, e[5].get());
    EXPECT_EQ(fb->GetInterface().m_strInstanceName, "T1");
    std::string text;
    EXPECT_TRUE(doc.GetComments()[0]->GetText(text, 0, 0));
    EXPECT_EQ(text, "启动逻辑");
}

// What a load raised: "ok", "file <cause>" or "archive <cause>".
std::string LoadOutcome(const std::vector<uint8_t>& bytes, CFBDDoc& doc) {
    // Only the two expected exception types are caught; anything else escapes and fails the test.
    // In both handlers the document must be empty, so a failed load may not leave half a diagram
    // behind.
    try {
        Load(doc, bytes);
        return "ok";
    } catch (const CFileException& e) {
        EXPECT_TRUE(doc.GetElements().empty() && doc.GetComments().empty());
        return "file " + std::to_string(e.m_cause);
    } catch (const CArchiveException& e) {
        EXPECT_TRUE(doc.GetElements().empty() && doc.GetComments().empty());
        return "archive " + std::to_string(e.m_cause);
    }
}

std::vector<uint8_t> EmptyWithVersion(uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3) {
    StreamBytes s;
    s.Header(v0, v1, v2, v3).U16(0).U16(0);
    return s.bytes;
}

TEST(FBDFileLoadTest, HeaderAndVersion) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string outcome;
        std::string box;
    };
    std::vector<uint8_t> notFbd = EmptyWithVersion(1, 0, 0, 1);
    notFbd[2] = 'X';
    std::vector<uint8_t> noZeros = EmptyWithVersion(1, 0, 0, 1);
    // These three bytes follow the signature and are not checked: other values load just as well.
    // The four version bytes come after them, at offsets 6 to 9.
    for (size_t i = 3; i < 6; ++i) noZeros[i] = 'z';
    const std::string text = "此FBD文件的版本为:\n";
    const std::string rest = ",\n用此编辑器无法正打开.请与我们联系!";
    std::vector<uint8_t> headerOnly = EmptyWithVersion(1, 0, 0, 1);
    headerOnly.resize(100);
    // The version bytes are signed. Of the last number -1, 0 and 1 pass and 2 does not; of the
    // first, both 2 and 0x81, read as -127, are refused.
    const Case cases[] = {
        {notFbd, "file 6", ""},
        {headerOnly, "archive " + std::to_string(CArchiveException::endOfFile), ""},
        {EmptyWithVersion(1, 0, 0, 0), "ok", ""},
        {EmptyWithVersion(1, 0, 0, 1), "ok", ""},
        {EmptyWithVersion(1, 0, 0, 0xFF), "ok", ""},  // signed: -1
        {noZeros, "ok", ""},
        {EmptyWithVersion(1, 0, 0, 2), "file 6", "Pelago错误!|" + text + "1.0.0.2" + rest},
        {EmptyWithVersion(2, 0, 0, 1), "file 6", "Pelago错误!|" + text + "2.0.0.1" + rest},
        {EmptyWithVersion(0x81, 0, 0, 1), "file 6", "Pelago错误!|" + text + "-127.0.0.1" + rest},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the boxes apart. Only a refused version shows one
        // during loading; the other failures just raise.
        test::RecordingMessageBox boxes;
        CFBDDoc doc;
        EXPECT_EQ(LoadOutcome(c.bytes, doc), c.outcome) << c.box;
        std::vector<std::string> shown;
        for (const MessageBoxRequest& box : boxes.asked) {
            EXPECT_EQ(box.icon, MessageBoxIcon::Error);
            shown.push_back(box.title + "|" + box.text);
        }
        EXPECT_EQ(shown, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    }
}

// The fixture holds each class and both linked and free pins, so the cuts fall inside every kind
// of record. The loop stops one short of the full length, which would load.
TEST(FBDFileLoadTest, FixtureCutAtEveryOffsetFails) {
    const std::vector<uint8_t> bytes = FixtureBytes();
    for (size_t size = 0; size < bytes.size(); ++size) {
        CFBDDoc doc;
        const std::string outcome =
            LoadOutcome(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)), doc);
        EXPECT_NE(outcome, "ok") << size;
    }
}

// The two variables and the line with one thing changed.
struct Variant {
    uint16_t schema = 2;
    std::string varClass = "CFBDVar";
    // The line is element 2 and q is element 1, which makes these the valid links for a.
    int32_t attached = 2;
    int32_t far = 1;
    int32_t farKind = 1;
    int32_t x = 10;
    std::string name = "a";
    int32_t debugId = 1;
    bool varAmongNotes = false;
};

std::vector<uint8_t> VariantBytes(const Variant& v) {
    StreamBytes s;
    s.Header();
    // The variable goes into the list of notes and the element list stays empty. Its class is
    // known but does not belong there.
    if (v.varAmongNotes) {
        s.U16(1).NewClass("CFBDVar");
        VarQ(s);
        s.U16(0);
        return s.bytes;
    }
    s.U16(0).U16(3).NewClass(v.varClass, v.schema);
    // The right end stays 36 whatever x or the name is, and the case with x = -1000000 still loads
    // with it.
    s.I32s({v.x, 20, 2}).Str(v.name).I32s({36, 20}).Pin(v.farKind, 1, v.attached, v.far, 0, 0, v.debugId).Str("BOOL");
    s.KnownClass(1);
    VarQ(s);
    s.NewClass("CFBDLine");
    LineAQ(s, 36);
    return s.bytes;
}

TEST(FBDFileLoadTest, DamagedRecordsAndLinks) {
    struct Case {
        const char* what;
        Variant variant;
        std::string outcome;
    };
    const std::string badSchema = "archive " + std::to_string(CArchiveException::badSchema);
    const std::string badClass = "archive " + std::to_string(CArchiveException::badClass);
    const std::string invalid = "file " + std::to_string(CFileException::invalidFile);
    // With three elements the highest index is 2, so 3 is the first one outside. Attaching to
    // index 1 is in range but refused, since it is a variable and not a line. A coordinate of
    // exactly a million in size still passes, as the negative case shows.
    const Case cases[] = {
        {"as stored", {}, "ok"},
        {"schema 3", {.schema = 3}, badSchema},
        {"unknown class", {.varClass = "CFBDGate"}, badClass},
        {"bare object", {.varClass = "CFBDObject"}, badClass},
        {"note among the elements", {.varClass = "CFBDNote"}, badClass},
        {"variable among the notes", {.varAmongNotes = true}, badClass},
        {"index 7 of 3", {.attached = 7}, invalid},
        {"far index 3 of 3", {.far = 3}, invalid},
        {"index -2", {.far = -2}, invalid},
        {"pin attached to a variable", {.attached = 1}, invalid},
        {"far pin kind 3", {.farKind = 3}, invalid},
        {"far pin kind -2", {.farKind = -2}, invalid},
        {"coordinate beyond a million", {.x = 1000001}, invalid},
        {"coordinate of minus a million", {.x = -1000000}, "ok"},
        {"control byte in a name", {.name = "a\tb"}, invalid},
        {"127 in a name", {.name = "a\x7f"}, invalid},
    };
    for (const Case& c : cases) {
        CFBDDoc doc;
        EXPECT_EQ(LoadOutcome(VariantBytes(c.variant), doc), c.outcome) << c.what;
    }
}

TEST(FBDFileLoadTest, DebugIdsLoadAsStored) {
    CFBDDoc doc;
    // The id is too large for 16 bits, so this also shows that it is not shortened on the way in.
    ASSERT_EQ(LoadOutcome(VariantBytes({.debugId = 70000}), doc), "ok");
    int kind = 0, pin = 0;
    EXPECT_TRUE(doc.FindDebugID(70000, kind, pin));
    EXPECT_EQ(kind, 1);
    // The next free id is one above the highest in use, not the first gap: ids 2 and 70000 give
    // 70001.
    EXPECT_EQ(NextFreeDebugId(doc.GetElements()), 70001);
}

TEST(FBDFileLoadTest, SnapshotsAreVersionCheckedToo) {
    test::RecordingMessageBox boxes;
    CFBDDoc doc;
    TwoVariablesAndALine(doc);
    doc.GetUndo().TakeSnapshot();
    // The snapshot is copied before it is changed, because the untouched one is needed to bring
    // the document back.
    std::vector<uint8_t> newer = *doc.GetUndo().GetCurrent();
    newer[9] = 2;
    EXPECT_FALSE(doc.GetUndo().RestoreSnapshot(newer));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].title, "Pelago错误!");
    // The document is back at its current state.
    EXPECT_EQ(doc.CountVariables(), 2);
    EXPECT_EQ(Store(doc), *doc.GetUndo().GetCurrent());
}

TEST(FBDFileLoadTest, BlockCountsMustMatchItsInterface) {
    // The interface below declares two inputs and no outputs, so the only fitting input count is
    // 2. One too few, one too many and a negative count must each be refused.
    for (int32_t n : {1, 3, -1}) {
        StreamBytes s;
        s.Header().U16(0).U16(1).NewClass("CFBDBlock");
        s.I32s({0, 0, 3, n, 0}).Str("ABS").Str("").I32(2).Str("IN").Str("INT").Str("X").Str("INT").I32(0);
        s.I32s({0, 0}).Pin(0, 0, -1, -1, 0, 0, 1).Pin(0, 0, -1, -1, 0, 0, 2);
        CFBDDoc doc;
        EXPECT_EQ(LoadOutcome(s.bytes, doc), "file 6") << n;
    }
}

// Both streams announce far more items than their bytes could hold. Reserving room for such a
// count first would ask for gigabytes, so the count has to be held against the data. Either kind
// of exception is accepted.
TEST(FBDFileLoadTest, HugeCountsAreRefusedBeforeAllocating) {
    StreamBytes comments;
    // 0xFFFF in the short count is followed by a 32-bit count, here the largest possible, with
    // only a few bytes behind it.
    comments.Header().U16(0xFFFF).U32(0xFFFFFFFF);
    comments.bytes.resize(120);
    StreamBytes branches;
    branches.Header().U16(0).U16(1).NewClass("CFBDLine").I32s({0, 0, 1, 9, 0}).Pin(0, 0, -1, -1, 0, 0, -1);
    // The line claims 0x7FFFFFFF branches but only one pin follows.
    branches.I32(0x7FFFFFFF).Pin(0, 0, -1, -1, 0, 0, -1);
    for (const auto& bytes : {comments.bytes, branches.bytes}) {
        CFBDDoc doc;
        EXPECT_NE(LoadOutcome(bytes, doc), "ok");
    }
}

}  // namespace
