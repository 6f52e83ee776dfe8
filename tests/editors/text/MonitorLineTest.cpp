#include "editors/text/MonitorLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "editors/text/EditorServices.h"
#include "workspace/VarDef.h"

namespace plc {
namespace {

TEST(MonitorLineTest, AddVariableHoldsANameOnce) {
    CMonitorLine line(5);
    EXPECT_EQ(line.GetLineIndex(), 5);
    EXPECT_TRUE(line.AddVariable("a"));
    EXPECT_TRUE(line.AddVariable("b"));
    EXPECT_FALSE(line.AddVariable("a"));
    ASSERT_EQ(line.GetRecords().size(), 2u);
    EXPECT_EQ(line.GetRecords()[0].name, "a");
    EXPECT_EQ(line.GetRecords()[1].name, "b");
    EXPECT_TRUE(line.HasVariable("b"));
    EXPECT_FALSE(line.HasVariable("c"));
}

}  // namespace
}  // namespace plc

namespace plc {
namespace {

CVarDef Var(const std::string& name) {
    CVarDef v;
    v.m_strName = name;
    return v;
}

// A value store that records what it was asked for.
class RecordingValues : public IEditorCompileService {
public:
    std::string GetDeclarationText(int, int, int) override { return {}; }
    std::vector<DeclaredVariable> ListVariables(const std::string&, bool) override { return {}; }
    bool FormatValue(const std::string& name, char* text) override {
        asked.push_back(name);
        auto it = values.find(name);
        if (it == values.end()) {
            text[0] = '\0';
            return false;
        }
        std::snprintf(text, kValueTextSize, "%s", it->second.c_str());
        return true;
    }
    std::map<std::string, std::string> values;
    std::vector<std::string> asked;
};

TEST(MonitorLineTest, ComposesScopesAndValuesUnderTheStoreKeys) {
    // 'x := y;' with x global and y a local of program P.
    CMonitorLine line(3);
    line.AddVariable("x");
    line.AddVariable("y");
    line.ResolveScopes({Var("x")}, {Var("y"), Var("x")}, "P");
    EXPECT_EQ(line.GetRecords()[0].scope, CMonitorLine::scopeGlobal);  // global wins
    EXPECT_EQ(line.GetRecords()[1].scope, CMonitorLine::scopeLocal);
    RecordingValues store;
    store.values = {{"x", "v"}, {"P.y", "w"}};
    line.FetchValues(&store);
    EXPECT_EQ(store.asked, (std::vector<std::string>{"x", "P.y"}));
    EXPECT_EQ(line.ComposeText(), "x(G):v;   \ty(L):w;   \t");
    // A value that disappears from the store becomes empty.
    store.values.erase("x");
    line.FetchValues(&store);
    EXPECT_EQ(line.ComposeText(), "x(G):;   \ty(L):w;   \t");
}

TEST(MonitorLineTest, UndeclaredNamesAndNoService) {
    CMonitorLine line(0);
    line.AddVariable("q");
    line.ResolveScopes({Var("x")}, {}, "P");
    EXPECT_EQ(line.GetRecords()[0].scope, CMonitorLine::scopeUndeclared);
    RecordingValues store;
    store.values = {{"q", "7"}};
    line.FetchValues(&store);
    EXPECT_EQ(line.ComposeText(), "q(E):域错误;   \t");
    // Without a service context the values stay as they are.
    CMonitorLine bare(0);
    bare.AddVariable("x");
    bare.ResolveScopes({Var("x")}, {}, "P");
    bare.FetchValues(nullptr);
    EXPECT_EQ(bare.ComposeText(), "x(G):;   \t");
}

TEST(MonitorLineTest, NamesAndValuesAreCutOnCharacterBoundaries) {
    CMonitorLine line(0);
    const std::string longName = std::string(126, 'n') + "中";  // 128 bytes
    line.AddVariable(longName);
    line.ResolveScopes({Var(longName)}, {}, "P");
    RecordingValues store;
    store.values = {{longName, "a" + std::string(100, 'v') + std::string(40, 'w')}};
    line.FetchValues(&store);
    const std::string& value = line.GetRecords()[0].value;
    EXPECT_EQ(value.size(), CMonitorLine::kMaxTextBytes);
    EXPECT_EQ(line.ComposeText(), std::string(126, 'n') + "(G):" + value + ";   \t");
    // A value whose 127th byte starts a double-byte character loses it whole.
    store.values[longName] = std::string(126, 'v') + "中";
    line.FetchValues(&store);
    EXPECT_EQ(line.GetRecords()[0].value, std::string(126, 'v'));
}

TEST(MonitorLineTest, PiecesStandAtTheirCellsFromTheRightEdge) {
    // Each piece up to a ':' is black at its index - L; each value green one
    // cell further right, so the text ends at the right edge.
    const std::string text = "x(G):12:30;   \tyy(L):w;   \t";
    const int length = static_cast<int>(text.size());
    const auto pieces = CMonitorLine::SplitPieces(text);
    const std::vector<CMonitorLine::Piece> expected = {
        {"x(G):", false, 0 - length},
        {"12:", false, 5 - length},  // a ':' inside a value splits it too
        {"30;   ", true, 8 + 1 - length},
        {"yy(L):", false, 15 - length},
        {"w;   ", true, 21 + 1 - length},
    };
    EXPECT_EQ(pieces, expected);
    const auto& last = pieces.back();
    EXPECT_EQ(last.cell + static_cast<int>(last.text.size()), 0);
}

TEST(MonitorLineTest, HitTestCoversTheRowInsideTheValueColumn) {
    CMonitorLine line(2);
    line.SetRowHeight(10);
    line.SetCharWidth(7);
    line.AddVariable("x");
    line.Layout(nullptr, 200, 5);  // row from y = 15 to 25 in the view
    struct Row {
        int x, y;
        bool hit;
    };
    for (const Row& r : {Row{100, 16, true}, Row{100, 15, false}, Row{100, 24, true}, Row{100, 25, false},
                         Row{35, 20, true}, Row{34, 20, false}, Row{199, 20, true}, Row{200, 20, false}})
        EXPECT_EQ(line.HitTest(r.x, r.y), r.hit) << r.x << "," << r.y;
    EXPECT_EQ(line.RowTop(), 15);
}

}  // namespace
}  // namespace plc
