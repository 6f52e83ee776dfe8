/*
 * Pins down the bytes of a ladder file and what a document does when it opens or saves one.
 * Expected files are put together by hand from small byte writers and compared with what Serialize
 * produces in memory, so a mistake made alike in storing and loading still shows up. The second
 * fixture goes through real files in a temporary folder and records two separate channels: ladder
 * messages from the base fixture and message box requests in its own list. One fixture object
 * serves a whole test, so loops that count messages clear the recorders before a case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <algorithm>
#include <cstring>

#include "LadderFixture.h"
#include "platform/Archive.h"
#include "editors/ladder/LadderEditorView.h"
#include "support/FailingWrites.h"
#include "support/RecordingPainter.h"
#include "support/TempFolder.h"
#include "workspace/MessageBoxService.h"

namespace plc::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Store(CLadderEditorDoc& doc) {
    CMemFile file;
    CArchive ar(file, CArchive::store);
    doc.Serialize(ar);
    return file.GetBytes();
}

// Loads into a fresh document; false when the archive refused it.
bool Load(const Bytes& bytes, CLadderEditorDoc& doc) {
    // Only a CArchiveException counts as a refusal. Another exception type passes through and
    // fails the calling test instead of looking like a damaged file.
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    try {
        doc.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

// Builds the 100 fixed bytes and then the rung count, low byte first, 104 bytes in all. Three
// rungs end in 03 00 00 00. The count is made unsigned before shifting so that a negative one
// would also give its plain bit pattern.
Bytes Header(int32_t rungs) {
    Bytes b(100, 0);
    std::memcpy(b.data(), "LADDER", 6);
    b[6] = 1;
    b[9] = 1;
    // Copies 24 characters without a terminator; bytes 34 to 99 stay zero from the constructor.
    std::memcpy(b.data() + 10, "Vorna Automation Co. Ltd", 24);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(rungs) >> (8 * i)));
    return b;
}

void I32(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void U16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes the one-byte length form, which fits strings of up to 254 characters. From 255 on the
// format uses a longer prefix that this helper does not produce.
void Str(Bytes& b, const std::string& s) {
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// A new class's tag: 0xFFFF, schema, name.
void NewClass(Bytes& b, const std::string& name, uint16_t schema = 1) {
    U16(b, 0xFFFF);
    U16(b, schema);
    U16(b, static_cast<uint16_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
}
// A coil record after its tag.
void CoilRecord(Bytes& b, const std::string& name, int32_t a = -1, int32_t kind = 0, int32_t relation = 1,
                int32_t width = 1, int32_t height = 1) {
    I32(b, a);
    I32(b, -1);
    Str(b, name);
    I32(b, kind);
    I32(b, 0);
    I32(b, relation);
    I32(b, width);
    I32(b, height);
}
void ContactRecord(Bytes& b, const std::string& name, int32_t a, int32_t bLink, int32_t relation, int32_t kind = 0,
                   int32_t width = 1) {
    I32(b, a);
    I32(b, bLink);
    Str(b, name);
    I32(b, kind);
    I32(b, 1);
    I32(b, relation);
    I32(b, width);
    I32(b, 1);
}

// Adds up to 150 bytes: 104 of header and rung count, 2 for the element count, 11 for the class
// tag (three 16-bit values and five letters) and 33 for the record (two links, a 5-byte name and
// five integers).
Bytes OneCoilFile() {
    Bytes b = Header(1);
    U16(b, 1);
    NewClass(b, "CCoil");
    CoilRecord(b, "t001");
    return b;
}

class LadderFileTest : public ::testing::Test {
protected:
    // Registers itself as the ladder message sink when constructed and unregisters when destroyed,
    // so a test starts with an empty list.
    RecordingMessages messages;
};

TEST_F(LadderFileTest, NewDocumentIsTheHeaderAndNoRungs) {
    CLadderEditorDoc doc;
    Bytes bytes = Store(doc);
    EXPECT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes, Header(0));
}

TEST_F(LadderFileTest, OneCoilByteForByte) {
    CLadderEditorDoc doc;
    doc.GetRungs().push_back(Coil("t001"));
    Bytes bytes = Store(doc);
    EXPECT_EQ(bytes.size(), 150u);
    EXPECT_EQ(bytes, OneCoilFile());
    CLadderEditorDoc again;
    ASSERT_TRUE(Load(bytes, again));
    EXPECT_EQ(Store(again), bytes);
}

// Classes and objects share one numbering that runs on across rungs, and a class seen before is
// written as 0x8000 plus its number. The first coil takes 1 for the class and 2 for the object, so
// later coils are tagged 0x8001 and the first contact's class gets number 5.
TEST_F(LadderFileTest, ASecondRungNamesTheClassByIndex) {
    CLadderEditorDoc doc;
    doc.GetRungs().push_back(Coil("t001"));
    doc.GetRungs().push_back(Coil("t002"));
    doc.GetRungs().push_back(Coil("t003", Chain({"c001"})));
    Bytes expected = Header(3);
    U16(expected, 1);
    NewClass(expected, "CCoil");  // class 1, object 2
    CoilRecord(expected, "t001");
    U16(expected, 1);
    U16(expected, 0x8001);  // object 3
    CoilRecord(expected, "t002");
    U16(expected, 2);
    U16(expected, 0x8001);  // object 4
    // The link 1 is the contact's position inside this rung's array and has nothing to do with the
    // archive's object numbers.
    CoilRecord(expected, "t003", 1);
    NewClass(expected, "CContact");  // class 5, object 6
    ContactRecord(expected, "c001", -1, -1, 1);
    EXPECT_EQ(Store(doc), expected);
}

TEST_F(LadderFileTest, EveryClassRoundTrips) {
    CLadderEditorDoc doc;
    // Nests a parallel group inside a series group so that both group relations, links in A and B,
    // and a contact following the group are stored.
    auto block = Block("fb1", "TON", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "x"), MakePort("PT", "TIME", "t")},
                       {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "q")},
                       SeriesGroup(Contact("c1", 2, 1, nullptr, ParallelGroup(Chain({"c2", "c3"}))), Chain({"c4"})));
    // Fills port fields that MakePort is not given here, so that a field dropped on the way shows
    // up when the definitions are compared.
    block->m_define.m_inputs[1].m_strScope = "LOCAL";
    block->m_define.m_inputs[1].m_strReserved7 = "kept";
    block->m_define.m_inputs[2].m_nReserved = 7;
    block->m_define.m_others = {MakePort("X", "INT")};
    // The move leaves the local block pointer null; further down the block is reached through the
    // rung's m_pA.
    doc.GetRungs().push_back(Coil("t001", std::move(block), CCoil::Set));
    // Comment text may hold bytes above 127 and a line break, while a name with a control
    // character is refused in DamagedTreesAreRefused.
    auto comment = Comment("\xD6\xD0\xCE\xC4 text\r\nline two");
    // The raw pointer stays valid after the move into the document, because moving a unique_ptr
    // hands over ownership and leaves the object where it is.
    auto* c = static_cast<CComment*>(comment.get());
    c->m_font.face = "Courier New";
    c->m_font.italic = 1;
    c->m_font.weight = 700;
    c->m_font.height = -20;
    c->m_crText = 0x123456;
    doc.GetRungs().push_back(std::move(comment));
    Bytes bytes = Store(doc);
    CLadderEditorDoc again;
    ASSERT_TRUE(Load(bytes, again));
    EXPECT_EQ(Store(again), bytes);
    ASSERT_EQ(again.GetRungs().size(), 2u);
    // Equal bytes alone would miss a field that both store and load leave out, so the trees and
    // fields are compared directly as well.
    EXPECT_EQ(Dump(again.GetRungs()[0].get()), Dump(doc.GetRungs()[0].get()));
    auto* loaded = static_cast<CBlock*>(again.GetRungs()[0]->m_pA.get());
    EXPECT_EQ(loaded->m_define, static_cast<CBlock*>(doc.GetRungs()[0]->m_pA.get())->m_define);
    EXPECT_EQ(loaded->m_nHeight, 2);
    auto* text = static_cast<CComment*>(again.GetRungs()[1].get());
    EXPECT_EQ(text->m_strText, c->m_strText);
    EXPECT_EQ(text->m_font, c->m_font);
    EXPECT_EQ(text->m_crText, 0x123456u);
    EXPECT_EQ(again.GetSourceText(), doc.GetSourceText());
    // The parents are linked too.
    EXPECT_EQ(loaded->m_pParent, again.GetRungs()[0].get());
}

// Sets nothing but the text, so the expected bytes fix the default colour and font along with the
// field order. The record goes from the text straight to the colour, without the kind, relation
// and size fields of a coil.
TEST_F(LadderFileTest, CommentRecordFieldOrder) {
    CLadderEditorDoc doc;
    doc.GetRungs().push_back(Comment("hi"));
    Bytes expected = Header(1);
    U16(expected, 1);
    NewClass(expected, "CComment");
    I32(expected, -1);
    I32(expected, -1);
    Str(expected, "hi");
    I32(expected, 0x00FF00);
    expected.insert(expected.end(), {134, 2});  // character set, clipping
    I32(expected, 0);                           // escapement
    I32(expected, -16);                         // height
    expected.push_back(0);                      // italic
    I32(expected, 0);                           // orientation
    expected.insert(expected.end(), {3, 2, 1, 0, 0});  // output, pitch, quality, strike-out, underline
    I32(expected, 400);
    I32(expected, 0);
    Str(expected, "宋体");
    EXPECT_EQ(Store(doc), expected);
}

// Checks both sides of the switch: 254 is still a single length byte, while 255 becomes the marker
// 0xFF followed by a 16-bit length, stored as FF 00.
TEST_F(LadderFileTest, LongNamesTakeTheLongerPrefix) {
    for (size_t length : {254u, 255u}) {
        CLadderEditorDoc doc;
        doc.GetRungs().push_back(Coil(std::string(length, 'n')));
        Bytes bytes = Store(doc);
        // Position of the name's length prefix, 125: header and rung count, element count, 0xFFFF,
        // schema, class name length, the five letters of the class name and two 4-byte links.
        size_t at = 104 + 2 + 2 + 2 + 2 + 5 + 8;
        if (length == 254) {
            EXPECT_EQ(bytes[at], 254);
        } else {
            EXPECT_EQ(bytes[at], 0xFF);
            EXPECT_EQ(bytes[at + 1], 0xFF);
            EXPECT_EQ(bytes[at + 2], 0x00);
        }
        CLadderEditorDoc again;
        ASSERT_TRUE(Load(bytes, again));
        EXPECT_EQ(again.GetRungs()[0]->GetName().size(), length);
        EXPECT_EQ(Store(again), bytes);
    }
}

// Opening from files: a refused file is a failed open that changes nothing.
class LadderOpenTest : public LadderFileTest, public IMessageBoxService {
protected:
    // The fixture itself is the message box service, so failed opens and saves end up in errors.
    // It unregisters in TearDown, before the object is destroyed.
    void SetUp() override { SetEditorMessageBox(this); }
    void TearDown() override { SetEditorMessageBox(nullptr); }
    // Answers at once, so an open or save under test does not wait for a user.
    MessageBoxAnswer Ask(const MessageBoxRequest& request) override {
        errors.push_back(request.title + ": " + request.text);
        return MessageBoxAnswer::Ok;
    }

    // Replaces an earlier file of the same name, so a loop sees just the bytes of its current
    // case. The stream is a temporary that closes at the end of the statement; the data is written
    // out before the path is returned.
    std::string Write(const Bytes& bytes, const std::string& name = "prog_PD.lad") {
        std::string path = (folder.Path() / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators do not skip whitespace, so bytes such as 0x0A and 0x20 are kept.
        // A file that cannot be opened reads as empty.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Opens the bytes from a file; expects a refusal that leaves the file and
    // an empty document.
    void ExpectRefused(const Bytes& bytes, const std::string& what) {
        std::string path = Write(bytes);
        CLadderEditorDoc doc;
        // Starts with a rung so that the empty document afterwards shows that the failed open
        // cleared it.
        doc.GetRungs().push_back(Coil("old"));
        EXPECT_FALSE(doc.OnOpenDocument(path)) << what;
        EXPECT_TRUE(doc.GetRungs().empty()) << what;
        EXPECT_EQ(doc.GetPathName(), "") << what;
        EXPECT_EQ(ReadFile(path), bytes) << what;
    }

    TempFolder folder{"ladder-file"};
    std::vector<std::string> errors;
};

TEST_F(LadderOpenTest, TheOneCoilFileOpens) {
    std::string path = Write(OneCoilFile());
    CLadderEditorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetRungs().size(), 1u);
    EXPECT_EQ(doc.GetRungs()[0]->GetName(), "t001");
    EXPECT_TRUE(errors.empty());
}

TEST_F(LadderOpenTest, HeaderFaultsSayWhichAndOpenNothing) {
    for (int at = 0; at < 6; ++at) {
        Bytes b = OneCoilFile();
        // Flipping bit 0x20 turns a capital into its small letter, such as L into l, so the
        // signature check has to be case-sensitive at each of its six bytes.
        b[static_cast<size_t>(at)] ^= 0x20;
        messages.shown.clear();
        ExpectRefused(b, "byte " + std::to_string(at));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "不能打开该文件类型！");
    }
    // Byte 6 goes from 1 to 2 and byte 7 from 0 to 1. With the signature intact, this gives the
    // version message instead of the file type message.
    for (auto [at, value] : {std::pair{6, 2}, std::pair{7, 1}}) {
        Bytes b = OneCoilFile();
        b[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
        messages.shown.clear();
        ExpectRefused(b, "byte " + std::to_string(at));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "打开文件版本不正确！");
    }
    EXPECT_TRUE(errors.empty());  // the header message is the only one
    // Bytes 8 to 99 are not looked at.
    Bytes b = OneCoilFile();
    b[8] = 0x55;
    b[50] = 0x66;
    CLadderEditorDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(Write(b)));
}

TEST_F(LadderOpenTest, ACutFileIsAFailedOpenAtEveryLength) {
    Bytes full;
    {
        CLadderEditorDoc doc;
        doc.GetRungs().push_back(Coil("t001", Block("fb", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")},
                                                    SeriesGroup(Contact("a", 2, 0, nullptr, Contact("b", 2))))));
        doc.GetRungs().push_back(Comment("c"));
        full = Store(doc);
    }
    // Tries each proper prefix, from the empty file to one byte short of the full one, so cuts
    // fall inside tags, strings and integers as well as between records.
    for (size_t length = 0; length < full.size(); ++length) {
        errors.clear();
        messages.shown.clear();
        ExpectRefused(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)), "cut at " + std::to_string(length));
        // A cut file is reported exactly once through the message box, unlike the header faults
        // above, which leave errors empty.
        ASSERT_EQ(errors.size(), 1u) << length;
        EXPECT_EQ(errors[0], "错误: 打开文件失败：" + (folder.Path() / "prog_PD.lad").string());
    }
}

TEST_F(LadderOpenTest, AnotherSchemaIsRefusedPerClass) {
    struct Case {
        const char* cls;
        // Tells whether a ladder message is expected. A comment with another schema is refused
        // too, but without that message.
        bool message;
    } cases[] = {{"CCoil", true}, {"CContact", true}, {"CBlock", true}, {"CLogicNode", true}, {"CComment", false}};
    for (const Case& c : cases) {
        CLadderEditorDoc doc;
        if (std::string(c.cls) == "CComment") {
            doc.GetRungs().push_back(Comment("x"));
        } else {
            doc.GetRungs().push_back(Coil("t", Block("fb", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")},
                                                     SeriesGroup(Contact("a", 2, 0, nullptr, Contact("b", 2))))));
        }
        Bytes b = Store(doc);
        // The class record: 0xFFFF, schema, length, name.
        std::string name = c.cls;
        auto it = std::search(b.begin(), b.end(), name.begin(), name.end());
        ASSERT_NE(it, b.end());
        // The name follows a 2-byte schema and a 2-byte length, so the schema's low byte lies 4
        // before it. For the first CCoil the name starts at 112 and the schema at 108. The search
        // finds the class tag because a class name is written out just once, at first use.
        size_t schemaAt = static_cast<size_t>(it - b.begin()) - 4;
        b[schemaAt] = 2;
        messages.shown.clear();
        ExpectRefused(b, c.cls);
        EXPECT_EQ(messages.shown.size(), c.message ? 1u : 0u) << c.cls;
        if (c.message && !messages.shown.empty()) {
            EXPECT_EQ(messages.shown[0].text, "不是合法版本的文件");
        }
    }
}

TEST_F(LadderOpenTest, DamagedTreesAreRefused) {
    // Each case: one rung array written by hand.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> rung;
    } cases[] = {
        {"an empty array", [](Bytes& b) { U16(b, 0); }},
        {"a child index before the element",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             // Coil 0 points to contact 1, which points back to 0; following these links would
             // never end.
             CoilRecord(b, "t", 1);
             NewClass(b, "CContact");
             ContactRecord(b, "c", 0, -1, 1);
         }},
        {"a child index past the end",
         [](Bytes& b) {
             U16(b, 1);
             NewClass(b, "CCoil");
             // The array holds just element 0, so link 1 has no target.
             CoilRecord(b, "t", 1);
         }},
        {"an element referenced twice",
         [](Bytes& b) {
             U16(b, 3);
             NewClass(b, "CCoil");
             // Coil 0 and group 1 both name contact 2 as their A child, which would give one
             // element two parents and two owners.
             CoilRecord(b, "t", 2);
             NewClass(b, "CLogicNode");
             I32(b, 2); I32(b, -1); I32(b, -1); I32(b, 1);
             NewClass(b, "CContact");
             ContactRecord(b, "c", -1, -1, 1);
         }},
        {"an element never referenced",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             // The coil has no child, so contact 1 cannot be reached from the root.
             CoilRecord(b, "t");
             NewClass(b, "CContact");
             ContactRecord(b, "c", -1, -1, 1);
         }},
        {"a contact as root",
         [](Bytes& b) {
             U16(b, 1);
             NewClass(b, "CContact");
             ContactRecord(b, "c", -1, -1, 1);
         }},
        {"a coil below the root",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             // Reuses class 1, so this second coil differs from the root in place and name, not in
             // its class.
             U16(b, 0x8001);
             CoilRecord(b, "u");
         }},
        {"a block right of a contact",
         [](Bytes& b) {
             U16(b, 3);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             NewClass(b, "CContact");
             // Puts the block in the A slot of a contact. A block may follow only the coil or
             // another block, the same rule ShapeFault checks.
             ContactRecord(b, "c", 2, -1, 1);
             NewClass(b, "CBlock");
             I32(b, -1); I32(b, -1); I32(b, 2); I32(b, 1);
             Str(b, "T"); Str(b, "fb");
             // A port is four strings beginning with its name, an integer and six more strings.
             // The block lists its ports with a count before each list: inputs, outputs, then
             // others.
             I32(b, 1); for (int k = 0; k < 4; ++k) Str(b, k ? "" : "EN"); I32(b, 0); for (int k = 0; k < 6; ++k) Str(b, "");
             I32(b, 1); for (int k = 0; k < 4; ++k) Str(b, k ? "" : "ENO"); I32(b, 0); for (int k = 0; k < 6; ++k) Str(b, "");
             I32(b, 0);
         }},
        {"a block without an output",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             NewClass(b, "CBlock");
             I32(b, -1); I32(b, -1); I32(b, 2); I32(b, 1);
             Str(b, "T"); Str(b, "fb");
             I32(b, 1); for (int k = 0; k < 4; ++k) Str(b, k ? "" : "EN"); I32(b, 0); for (int k = 0; k < 6; ++k) Str(b, "");
             // Zero outputs after a valid input list; the zero below it is the count of the
             // others.
             I32(b, 0);
             I32(b, 0);
         }},
        {"a coil of relation 2", [](Bytes& b) { U16(b, 1); NewClass(b, "CCoil"); CoilRecord(b, "t", -1, 0, 2); }},
        {"a coil of kind 4", [](Bytes& b) { U16(b, 1); NewClass(b, "CCoil"); CoilRecord(b, "t", -1, 4); }},
        {"a coil 2 wide", [](Bytes& b) { U16(b, 1); NewClass(b, "CCoil"); CoilRecord(b, "t", -1, 0, 1, 2); }},
        {"a coil of the contact's type",
         [](Bytes& b) {
             U16(b, 1);
             NewClass(b, "CCoil");
             // Written out by hand because CoilRecord always stores type 0. The integers after the
             // name are kind 0, type 1, relation 1, width 1 and height 1.
             I32(b, -1); I32(b, -1); Str(b, "t"); I32(b, 0); I32(b, 1); I32(b, 1); I32(b, 1); I32(b, 1);
         }},
        {"a contact of kind 2",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             NewClass(b, "CContact");
             ContactRecord(b, "c", -1, -1, 1, 2);
         }},
        {"a contact of relation 3",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             NewClass(b, "CContact");
             ContactRecord(b, "c", -1, -1, 3);
         }},
        {"a series contact with a B link",
         [](Bytes& b) {
             U16(b, 3);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             NewClass(b, "CContact");
             // A series contact continues through A. Its B link to the parallel contact d would
             // never be followed.
             ContactRecord(b, "c", -1, 2, 1);
             // The coil took numbers 1 and 2, so CContact is class 3 and its second use is 0x8003.
             U16(b, 0x8003);
             ContactRecord(b, "d", -1, -1, 2);
         }},
        {"a group of relation 0",
         [](Bytes& b) {
             U16(b, 2);
             NewClass(b, "CCoil");
             CoilRecord(b, "t", 1);
             NewClass(b, "CLogicNode");
             I32(b, -1); I32(b, -1); I32(b, -1); I32(b, 0);
         }},
        {"a control character in a name", [](Bytes& b) { U16(b, 1); NewClass(b, "CCoil"); CoilRecord(b, "t\n1"); }},
        {"character 127 in a name", [](Bytes& b) { U16(b, 1); NewClass(b, "CCoil"); CoilRecord(b, "t\x7f"); }},
        {"a class of another format",
         [](Bytes& b) {
             U16(b, 1);
             NewClass(b, "CFBDVar");
             // The record is a valid coil's, so the class name is what is out of place.
             CoilRecord(b, "t");
         }},
    };
    for (const Case& c : cases) {
        Bytes b = Header(1);
        c.rung(b);
        ExpectRefused(b, c.what);
    }
}

TEST_F(LadderOpenTest, ARungDeeperThanTheLimitIsRefused) {
    for (int depth : {kMaxLadderDepth, kMaxLadderDepth + 1}) {
        Bytes b = Header(1);
        // The coil adds one element to the contacts but does not count towards the depth:
        // kMaxLadderDepth contacts in a row open, and one more is refused.
        U16(b, static_cast<uint16_t>(depth + 1));
        NewClass(b, "CCoil");
        CoilRecord(b, "t", 1);
        NewClass(b, "CContact");
        for (int k = 1; k <= depth; ++k) {
            if (k > 1) U16(b, 0x8003);
            // Contact k sits at position k and links to k + 1; the last one ends the chain with
            // -1.
            ContactRecord(b, "c", k < depth ? k + 1 : -1, -1, 1);
        }
        std::string path = Write(b);
        CLadderEditorDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(path), depth == kMaxLadderDepth) << depth;
        if (depth != kMaxLadderDepth) continue;
        // The deepest rung accepted is drawn, written as text and stored.
        CLadderEditorView view(doc);
        RecordingPainter painter;
        view.OnDraw(painter);
        EXPECT_EQ(doc.GetGrid().Get(1, 1)->GetName(), "c");
        // Each contact is one letter, with a five-character joiner between neighbours: 6 * depth -
        // 5 characters, or 7 for two contacts. The 3 is the closing semicolon and line end.
        EXPECT_EQ(doc.GetSourceText().size(), std::string("t := ").size() + depth * 6 - 5 + 3);
        EXPECT_EQ(Store(doc), b);
    }
}

TEST_F(LadderOpenTest, SaveWritesTheSideFileThenTheLadderFile) {
    CLadderEditorDoc doc;
    doc.GetRungs().push_back(Coil("t001", Chain({"c001"})));
    doc.SetModifiedFlag(true);
    std::string path = (folder.Path() / "prog_PD.lad").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    Bytes side = ReadFile((folder.Path() / "prog_PD.ST").string());
    EXPECT_EQ(std::string(side.begin(), side.end()), "t001 := c001;\r\n");
    Bytes saved = ReadFile(path);
    EXPECT_EQ(saved, Store(doc));
    // A failed save keeps the old file and the flag and says so.
    doc.GetRungs().push_back(Coil("t002"));
    // Pushing into the rung vector bypasses the document's edit methods, so the flag is set by
    // hand to show that a failed save keeps it.
    doc.SetModifiedFlag(true);
    {
        // Kept in its own scope so that writes work again for the checks and the save that follow.
        FailingWrites failing;
        EXPECT_FALSE(doc.OnSaveDocument(path));
    }
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadFile(path), saved);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "错误: 保存文件失败：" + path);
    // A side file that cannot be written is skipped; the ladder file goes.
    std::string other = (folder.Path() / "other.lad").string();
    // A directory with the side file's name makes writing that file fail while the folder itself
    // stays writable.
    std::filesystem::create_directory(folder.Path() / "other.ST");
    EXPECT_TRUE(doc.OnSaveDocument(other));
    EXPECT_EQ(ReadFile(other), Store(doc));
    // Still just the one error from before, so a skipped side file is not reported.
    EXPECT_EQ(errors.size(), 1u);
}

// Only the last extension is replaced, a.b.Lad giving a.b.ST, and a dot in a folder name is not
// taken for one. A name without an extension yields .ST alone. The ladder extension is recognised
// in any of the tested letter cases.
TEST(LadderSideFileTest, NamesFollowTheFileName) {
    EXPECT_EQ(CLadderEditorDoc::SideFileName("/p/prog_PD.lad"), "/p/prog_PD.ST");
    EXPECT_EQ(CLadderEditorDoc::SideFileName("/p.d/prog"), "/p.d/.ST");
    EXPECT_EQ(CLadderEditorDoc::SideFileName("/p.d/a.b.Lad"), "/p.d/a.b.ST");
    EXPECT_EQ(CLadderEditorDoc::SideFileName("prog"), ".ST");
    EXPECT_TRUE(CLadderEditorDoc::IsLadderFileName("/p/x.Lad"));
    EXPECT_TRUE(CLadderEditorDoc::IsLadderFileName("/p/x.LAD"));
    EXPECT_FALSE(CLadderEditorDoc::IsLadderFileName("/p/x.fbd"));
}

}  // namespace
}  // namespace plc::test
