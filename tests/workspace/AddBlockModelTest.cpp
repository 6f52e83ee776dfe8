// The add-block dialog's decisions: what it offers, the category filter, the
// chosen interface, the OK check and the preview's geometry.

#include "workspace/AddBlockModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "compiler/IdCounters.h"
#include "support/TempFolder.h"
#include "workspace/CompileService.h"

#include "support/MakePou.h"
#include "support/RecordingPainter.h"

namespace plc::test {
namespace {

// Gathers the shown texts in list order, so a test can check the content and the sorting of the
// list with one comparison.
std::vector<std::string> Texts(const CAddBlockModel& m) {
    std::vector<std::string> out;
    for (const AddBlockTypeItem& item : m.TypeItems()) out.push_back(item.text);
    return out;
}

TEST(AddBlockModelTest, NoLibrariesOffersNothingAndOkClosesWithoutAChoice) {
    CAddBlockModel m;
    // Two empty lists leave nothing to select, so the selection stays at -1, which stands for no
    // type chosen.
    m.Open({}, {});
    EXPECT_TRUE(m.TypeItems().empty());
    EXPECT_FALSE(m.IsBlockChosen());
    EXPECT_EQ(m.SelectedType(), -1);
    m.SetInstanceName("1abc");  // not checked without a block
    // An empty optional from CheckOk means no refusal, so the dialog may close. The caller learns
    // that no block was picked from the empty Result, not from a failed check.
    EXPECT_FALSE(m.CheckOk().has_value());
    EXPECT_FALSE(m.Result().has_value());
}

TEST(AddBlockModelTest, TypesSortInByteOrderAndKeepTheirIndexIntoTheOffer) {
    CAddBlockModel m;
    // Functions come first in the offer, whatever their names.
    m.Open({MakePou("ADD2", false, {"A", "B"}, {"OUT"}), MakePou("abs", false, {"IN"}, {"OUT"})},
           {MakePou("TON", true, {"IN", "PT"}, {"Q", "ET"}), MakePou("CTU", true, {}, {}), MakePou("计数", true, {}, {})});
    ASSERT_EQ(m.Offered().size(), 5u);
    EXPECT_EQ(m.Offered()[0].m_strTypeName, "ADD2");
    EXPECT_EQ(m.Offered()[2].m_strTypeName, "TON");
    // Byte order: upper case before lower case, GBK text (lead bytes >= 0x81) last.
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"ADD2", "CTU", "TON", "abs", "计数"}));
    // The offer is ADD2 0, abs 1, TON 2, CTU 3, 计数 4. Sorted by name this reads ADD2, CTU, TON,
    // abs, 计数, hence 0, 3, 2, 1, 4. The index has to travel with its text, or a row would lead to
    // another type's interface.
    const std::vector<int> indices = {0, 3, 2, 1, 4};
    for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(m.TypeItems()[i].index, indices[i]) << i;
    // The first item is chosen at once.
    EXPECT_TRUE(m.IsBlockChosen());
    EXPECT_EQ(m.Chosen().m_strTypeName, "ADD2");
    m.SelectType(2);
    EXPECT_EQ(m.Chosen().m_strTypeName, "TON");
    EXPECT_EQ(m.Chosen().m_outputs.size(), 2u);
    // -1 takes the choice back even though the list still has rows. Chosen is read only where a
    // block is known to be chosen.
    m.SelectType(-1);
    EXPECT_FALSE(m.IsBlockChosen());
}

TEST(AddBlockModelTest, CategoryFiltersByTheBlockFlag) {
    struct Case {
        int category;
        std::vector<std::string> functions;  // offered functions
        std::vector<std::string> blocks;     // offered blocks
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {kCategoryAll, {"F1"}, {"B1"}, {"B1", "F1"}},
        {kCategoryFunctionBlocks, {"F1", "F2"}, {"B1"}, {"B1"}},
        {kCategoryFunctions, {"F1", "F2"}, {"B1"}, {"F1", "F2"}},
        // Only functions: the block category is empty and nothing is chosen.
        {kCategoryFunctionBlocks, {"F1", "F2"}, {}, {}},
        {kCategoryFunctions, {}, {"B1"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CPouInterface> f, b;
        // The second argument of MakePou is the function block flag, and the filter goes by that
        // flag alone. The names F and B only make the expected lists readable.
        for (const std::string& n : c.functions) f.push_back(MakePou(n, false, {}, {"OUT"}));
        for (const std::string& n : c.blocks) b.push_back(MakePou(n, true, {}, {}));
        CAddBlockModel m;
        m.Open(f, b);
        // Open lists everything and picks the first row, so changing the category must rebuild the
        // list and move the choice. In the third case B1 is chosen after Open, then filtered out,
        // and F1 takes its place.
        m.SetCategory(c.category);
        EXPECT_EQ(Texts(m), c.listed) << c.category;
        EXPECT_EQ(m.IsBlockChosen(), !c.listed.empty()) << c.category;
        if (!c.listed.empty()) {
            EXPECT_EQ(m.Chosen().m_strTypeName, c.listed.front());
            // SelectedType counts rows of the filtered list, not entries of the offer. In the
            // second case B1 is entry 2 of the offer (after F1 and F2) but row 0 of the list.
            EXPECT_EQ(m.SelectedType(), 0);
        } else {
            EXPECT_FALSE(m.Result().has_value());
        }
    }
}

TEST(AddBlockModelTest, OkAsksForAValidInstanceNameAlsoForAFunction) {
    struct Case {
        bool block;
        std::string name;
        // True when CheckOk must return a message. The stored name is compared only in rows where
        // this is false.
        bool refused;
        std::string stored;
    };
    // The refused names start with a digit, are empty, hold a semicolon or are a keyword. The last
    // row shows that blanks around a name are trimmed and do not make it invalid.
    const Case cases[] = {
        {true, "1abc", true, ""},  {true, "", true, ""},          {false, "", true, ""},
        {false, "a;b", true, ""},  {true, "IF", true, ""},        {true, "T1", false, "T1"},
        {false, "f", false, "f"},  {true, "  Timer_2 ", false, "Timer_2"},
    };
    for (const Case& c : cases) {
        CAddBlockModel m;
        // Only one of the two lists is filled, so the type that Open chooses is known to be a
        // block or a function. The name rule must be the same for both.
        if (c.block)
            m.Open({}, {MakePou("TON", true, {"IN"}, {"Q"})});
        else
            m.Open({MakePou("ADD2", false, {"A", "B"}, {"OUT"})}, {});
        m.SetInstanceName(c.name);
        std::optional<MessageBoxRequest> refusal = m.CheckOk();
        ASSERT_EQ(refusal.has_value(), c.refused) << c.name;
        if (refusal) {
            EXPECT_EQ(refusal->text, "不合法的实例名称!");
            EXPECT_EQ(refusal->title, "Pelago错误!");
            EXPECT_EQ(refusal->icon, MessageBoxIcon::Error);
            // A refused name has no stored form to compare, so the row ends here.
            continue;
        }
        ASSERT_TRUE(m.Result().has_value());
        EXPECT_EQ(m.Result()->m_strInstanceName, c.stored);
    }
}

TEST(AddBlockModelTest, TheInstanceNameFollowsAChangeOfType) {
    CAddBlockModel m;
    m.Open({}, {MakePou("CTU", true, {}, {}), MakePou("TON", true, {}, {})});
    m.SetInstanceName("T1");
    // The name was typed while CTU was chosen. Chosen must carry it over to TON, or the user would
    // lose the text by picking another type.
    m.SelectType(1);
    EXPECT_EQ(m.Chosen().m_strTypeName, "TON");
    EXPECT_EQ(m.Chosen().m_strInstanceName, "T1");
    // Only blocks are offered, so the function category empties the list and nothing is chosen for
    // a moment. The name must outlive that and show up again once a type is chosen.
    m.SetCategory(kCategoryFunctions);
    m.SetCategory(kCategoryAll);
    EXPECT_EQ(m.Chosen().m_strInstanceName, "T1");
}

// The project's own files and the system library through the compile service.
class SourceHost : public ICompileServiceHost {
public:
    std::vector<std::string> blocks, functions;
    // Kind 0 asks for the block files and kind 1 for the function files. Other kinds get an empty
    // list, so the service sees no further sources.
    std::vector<std::string> GetPouFileList(int kind) override {
        return kind == 0 ? blocks : kind == 1 ? functions : std::vector<std::string>{};
    }
    std::optional<std::string> GetDeclarationSource(int, int, int) override { return std::nullopt; }
};

TEST(AddBlockModelTest, OpeningOnTheCompileServiceOffersTheSystemLibrarysFunctionsToo) {
    TempFolder dir;
    const std::string fn = dir.Path().string() + "/Add2_F.st";
    const std::string fb = dir.Path().string() + "/Cnt_B.st";
    // The stream is a temporary, so it is flushed and closed at the end of the statement. The file
    // is complete before the service reads it.
    std::ofstream(fn) << "FUNCTION Add2 : INT\nVAR_INPUT\n\tA : INT;\n\tB : INT;\nEND_VAR\n\tAdd2 := A + B;\nEND_FUNCTION\n";
    std::ofstream(fb) << "FUNCTION_BLOCK Cnt\nVAR_INPUT\n\tCU : BOOL;\nEND_VAR\nVAR_OUTPUT\n\tCV : INT;\nEND_VAR\n"
                         "\tIF CU THEN CV := CV + 1; END_IF;\nEND_FUNCTION_BLOCK\n";
    SourceHost host;
    // The library goes into the block list although SHR_FUN in it is a function. An entry's place
    // in the offer must therefore follow from what the source declares, not from the list its file
    // came in.
    host.blocks = {std::string(PLC_SOURCE_DIR) + "/resources/library/stStdLib.lib", fb};
    host.functions = {fn};
    // The service keeps working with these counters through the pointer, so they are declared
    // first and destroyed after it.
    CIdCounters counters;
    CCompileService service(&counters);
    service.SetHost(&host);
    CAddBlockModel m;
    m.Open(service);
    const std::vector<CPouInterface>& offered = m.Offered();
    // Gives the position of a type in the offer, or offered.size() when it is not there. That is
    // why each position is tested against the size before it is used as an index.
    auto at = [&](const std::string& type) {
        return std::find_if(offered.begin(), offered.end(),
                            [&](const CPouInterface& p) { return p.m_strTypeName == type; }) -
               offered.begin();
    };
    const auto add2 = at("Add2"), shr = at("SHR_FUN"), cnt = at("Cnt");
    ASSERT_LT(add2, static_cast<std::ptrdiff_t>(offered.size()));
    ASSERT_LT(shr, static_cast<std::ptrdiff_t>(offered.size())) << "the system library's functions are offered";
    ASSERT_LT(cnt, static_cast<std::ptrdiff_t>(offered.size()));
    // Functions first (the function folder's, then the library's), then the blocks.
    EXPECT_LT(add2, shr);
    EXPECT_LT(shr, cnt);
    EXPECT_EQ(offered[cnt].m_bIsFunctionBlock, 1);
    EXPECT_EQ(offered[add2].m_inputs.size(), 2u);
    // Add2 declares no VAR_OUTPUT, so its single output is the function's return value.
    EXPECT_EQ(offered[add2].m_outputs.size(), 1u);
    m.SetCategory(kCategoryFunctionBlocks);
    // One row also means that no entry from the library counts as a function block here. Cnt is
    // the only one.
    ASSERT_EQ(m.TypeItems().size(), 1u);
    EXPECT_EQ(m.Chosen().m_strTypeName, "Cnt");
}

// ---- The preview ----

TEST(AddBlockModelTest, PreviewOfThreeInputsAndOneOutput) {
    RecordingPainter metrics;  // 5 pixels a byte in the preview's font
    // The box is 12 high for each step: one step, plus two for each row of ports. Three rows give
    // 7 * 12 = 84, from y 12 to 96. The 12 pixels above it are left for the instance name.
    BlockPreview p = ComputeBlockPreview(MakePou("FB3", true, {"IN1", "IN2", "IN3"}, {"Q"}), 200, metrics);
    // Widest: "IN1Q", 4 bytes, 20 pixels; the box 20 wider, centred.
    EXPECT_EQ(p.box, (PaintRect{80, 12, 120, 96}));
    ASSERT_EQ(p.inputs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Two pixels off the edge.
        EXPECT_EQ(p.inputs[i].name.topLeft, (PaintPoint{82, 24 + 24 * i}));
        // The pin line runs 18 pixels out from the box edge, 6 below the top of the name. The
        // circle reaches 3 pixels to each side of the line's outer end: 62 - 3 = 59 and 62 + 3 =
        // 65.
        EXPECT_EQ(p.inputs[i].from, (PaintPoint{80, 30 + 24 * i}));
        EXPECT_EQ(p.inputs[i].to, (PaintPoint{62, 30 + 24 * i}));
        EXPECT_EQ(p.inputs[i].circle, (PaintRect{59, 27 + 24 * i, 65, 33 + 24 * i}));
    }
    ASSERT_EQ(p.outputs.size(), 1u);
    // "Q" is 5 wide, so its left edge is 120 - 2 - 5 = 113.
    EXPECT_EQ(p.outputs[0].name.topLeft, (PaintPoint{113, 24}));  // right-aligned 2 left of 120
    EXPECT_EQ(p.outputs[0].to, (PaintPoint{138, 30}));
    // Half of 15 is rounded down to 7, so the name starts at 100 - 7 = 93.
    EXPECT_EQ(p.typeName.topLeft, (PaintPoint{93, 12}));  // 15 wide, centred on 100
    ASSERT_TRUE(p.instanceName.has_value());
    EXPECT_EQ(p.instanceName->topLeft.y, 0);
    EXPECT_EQ(p.fill, kPreviewBlockColour);
}

TEST(AddBlockModelTest, PreviewWidthAndColourByFlag) {
    struct Case {
        CPouInterface pou;
        int second;
        PaintRect box;
        PaintColour fill;
        bool instance;
    };
    // A long type name sets the width; no ports: one pitch high.
    const Case cases[] = {
        {MakePou("LONGNAME", true, {}, {}), 0, {70, 12, 130, 24}, kPreviewBlockColour, true},
        {MakePou("ADD", false, {"A", "B"}, {"OUT"}), 0, {80, 12, 120, 72}, kPreviewFunctionColour, false},
        {MakePou("FB", true, {"X"}, {"Y", "Z"}), 1, {85, 12, 115, 72}, kPreviewFunctionColour, true},
    };
    for (const Case& c : cases) {
        CPouInterface pou = c.pou;
        // The third case sets this flag on a function block. The fill then changes to the function
        // colour, while the instance name still depends on the block flag.
        pou.m_nSecondFlag = c.second;
        RecordingPainter metrics;
        BlockPreview p = ComputeBlockPreview(pou, 200, metrics);
        EXPECT_EQ(p.box, c.box) << pou.m_strTypeName;
        EXPECT_EQ(p.fill, c.fill) << pou.m_strTypeName;
        EXPECT_EQ(p.instanceName.has_value(), c.instance) << pou.m_strTypeName;
    }
}

TEST(AddBlockModelTest, DrawingFillsTheAreaAndPutsDownTheBlockInItsFont) {
    RecordingPainter painter;
    CPouInterface pou = MakePou("TON", true, {"IN", "PT"}, {"Q", "ET"});
    pou.m_strInstanceName = "T1";
    DrawBlockPreview(painter, &pou, {200, 120}, Rgb(240, 240, 240));
    ASSERT_FALSE(painter.calls.empty());
    // The background must be the first call, since a later fill would paint over the block.
    EXPECT_EQ(painter.calls.front().op, RecordingPainter::Op::Fill);
    EXPECT_EQ(painter.calls.front().rect, (PaintRect{0, 0, 200, 120}));
    EXPECT_EQ(painter.calls.front().colour, Rgb(240, 240, 240));
    std::vector<RecordingPainter::Call> boxes = painter.Of(RecordingPainter::Op::Rectangle);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].brush.colour, kPreviewBlockColour);
    for (const char* text : {"TON", "T1", "IN", "PT", "Q", "ET"}) {
        const RecordingPainter::Call* call = painter.FindText(text);
        ASSERT_NE(call, nullptr) << text;
        EXPECT_EQ(call->font, PreviewFont());
        EXPECT_EQ(call->mode, BackgroundMode::Transparent);
    }
    std::vector<RecordingPainter::Call> circles = painter.Of(RecordingPainter::Op::Ellipse);
    ASSERT_EQ(circles.size(), 4u);
    // Inputs are drawn before outputs, so with two of each, circle 0 belongs to IN and circle 3 to
    // ET. The number of lines matches, one for each pin.
    EXPECT_EQ(circles[0].brush.colour, kPreviewInputPinColour);
    EXPECT_EQ(circles[3].brush.colour, kPreviewOutputPinColour);
    EXPECT_EQ(painter.Of(RecordingPainter::Op::Line).size(), 4u);

    RecordingPainter empty;
    // A null interface stands for no type chosen. The area is still filled, which clears the
    // previous preview, and nothing else is drawn.
    DrawBlockPreview(empty, nullptr, {200, 120}, Rgb(240, 240, 240));
    ASSERT_EQ(empty.calls.size(), 1u);
    EXPECT_EQ(empty.calls[0].op, RecordingPainter::Op::Fill);
}

}  // namespace
}  // namespace plc::test
