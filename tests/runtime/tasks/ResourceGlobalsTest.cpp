/*
 * Builds a resource's global variables from a hand-made symbol tree and checks where their values
 * land, which names they get and how texts change them. A test inserts its nodes with Global,
 * calls CreateGlobals once, and then reads by name through the resource or directly from the cells
 * of the global stack. The two views meet in one rule: a global's cell is the stack's frame plus
 * the offset stored in its node. Tests that look up cells through CellOf must fill the offsets map
 * themselves.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/RuntimeTypeKit.h"
#include "runtime/tasks/Resource.h"
#include "runtime/load/RuntimeTable.h"

namespace plc {
namespace {

using test::RuntimeTypeKit;

class ResourceGlobalsTest : public ::testing::Test {
protected:
    // A global at its own cell offset, inserted into the globals' tree.
    CRuntimeNode* Global(CRuntimeNode* node, int32_t offset) {
        node->m_nKind = nkGlobal;
        // The offset goes into m_value, yet the initial value given to the kit survives: b gets
        // offset 5 and its cell still starts at 2.
        node->m_value.SetInt(offset);
        globals.InsertNode(node);
        return node;
    }
    // A failed lookup is reported without ending the test, and the caller then gets a zeroed
    // record.
    MonitoredValueRecord Value(const std::string& name) {
        MonitoredValueRecord r{};
        EXPECT_TRUE(resource.GetGlobalValue(name, r)) << name;
        return r;
    }
    const ValueCell& CellOf(const std::string& name) {
        // A name missing from offsets would silently count as offset 0, so the map has to be
        // filled before this call.
        return *resource.GetGlobalStack()->Cell(resource.GetGlobalStack()->GetFrame() + offsets[name]);
    }

    RuntimeTypeKit kit;
    CRuntimeTable globals{1};
    CResource resource;
    std::map<std::string, int32_t> offsets;
};

TEST_F(ResourceGlobalsTest, GlobalsInsertedOutOfOrderKeepTheirOwnCellsAndValues) {
    // Inserted b, c, a: the tree is b with a on the left and c on the right.
    Global(kit.IntVar("b", kit.Int(), 2), 5);
    Global(kit.IntVar("c", kit.Int(), 3), 6);
    Global(kit.IntVar("a", kit.Int(), 1), 7);
    ASSERT_TRUE(resource.CreateGlobals(globals));
    // The list follows the tree from the root, then left, then right, not the alphabet or the
    // order of insertion.
    EXPECT_EQ(resource.GetGlobalNameList(), (std::vector<std::string>{"b", "a", "c"}));
    CValueStack& stack = *resource.GetGlobalStack();
    EXPECT_EQ(stack.GetFrame(), 1u);
    // With the frame at 1, offset 5 is cell 6.
    EXPECT_EQ(stack.Cell(6)->GetInt(), 2);
    EXPECT_EQ(stack.Cell(7)->GetInt(), 3);
    EXPECT_EQ(stack.Cell(8)->GetInt(), 1);
    EXPECT_EQ(Value("a").IntegerValue(), 1);
    EXPECT_EQ(Value("c").IntegerValue(), 3);
}

TEST_F(ResourceGlobalsTest, NamesOfArraysStructuresAndInstances) {
    CRuntimeType* point = kit.Structure("POINT", {kit.Var("x", kit.Int(), nkMember), kit.Var("y", kit.Int(), nkMember)});
    CRuntimeType* ton = kit.Block("TON", {kit.Var("IN", kit.Bool(), nkInput), kit.Var("Q", kit.Bool(), nkOutput)});
    Global(kit.Var("A", kit.Array(kit.Int(), 1, 3)), 5);
    Global(kit.RealVar("Level", kit.Real(), 2.5), 8);
    Global(kit.Var("Pos", point), 9);
    Global(kit.Var("Timer1", ton), 11);
    ASSERT_TRUE(resource.CreateGlobals(globals));
    // Arrays are listed by element and block instances by member, but a structure stays one name.
    EXPECT_EQ(resource.GetGlobalNameList(),
              (std::vector<std::string>{"A[1]", "A[2]", "A[3]", "Level", "Pos", "Timer1.IN", "Timer1.Q"}));
    CValueStack& stack = *resource.GetGlobalStack();
    stack.Cell(6)->SetInt(10);
    stack.Cell(7)->SetInt(20);
    // Timer1 starts at offset 11 and Q is its second member, so its cell is 1 + 11 + 1 = 13.
    stack.Cell(13)->SetInt(1);
    EXPECT_EQ(Value("A[1]").IntegerValue(), 10);
    EXPECT_EQ(Value("A[2]").IntegerValue(), 20);
    EXPECT_EQ(Value("Level").RealValue(), 2.5);
    EXPECT_EQ(Value("Pos").kind, kValueNone);
    EXPECT_EQ(Value("Timer1.Q").ByteValue(), 1);
    MonitoredValueRecord r{};
    // Called directly because Value would count the expected refusal as a failure.
    EXPECT_FALSE(resource.GetGlobalValue("Pos.x", r));
}

TEST_F(ResourceGlobalsTest, SetGlobalValueParsesTheTextByTheGlobalsKind) {
    Global(kit.IntVar("i", kit.Int(), 4), 5);
    Global(kit.IntVar("w", kit.Word(), 0), 6);
    Global(kit.RealVar("r", kit.Real(), 0), 7);
    Global(kit.RealVar("t", kit.Time(), 0), 8);
    Global(kit.IntVar("x", kit.Bool(), 1), 9);
    offsets = {{"i", 5}, {"w", 6}, {"r", 7}, {"t", 8}, {"x", 9}};
    ASSERT_TRUE(resource.CreateGlobals(globals));
    struct Case {
        const char* name;
        const char* text;
        double expected;  // the cell's integer, or its double for r and t
    };
    // The cases share one resource, so each starts from the value the previous one left in its
    // global.
    const Case cases[] = {
        {"i", "42", 42},      {"i", "  -12abc", -12}, {"i", "99999999999", 2147483647},
        {"w", "0x1F", 0},     {"w", "255", 255},      {"r", "2.5", 2.5},
        {"r", "1e3x", 1000},  {"r", "abc", 0},        {"t", "1500", 1500},
        {"x", "false", 0},    {"x", "False", 1},      {"x", "FALSE", 0},
        {"x", "TRUE", 1},     {"x", "0", 0},          {"x", "00", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- " + c.text);
        EXPECT_TRUE(resource.SetGlobalValue(c.name, c.text));
        const ValueCell& cell = CellOf(c.name);
        // The name's first letter picks the getter, so a new REAL or TIME global here needs a name
        // starting with r or t.
        const bool real = c.name[0] == 'r' || c.name[0] == 't';
        EXPECT_EQ(real ? cell.GetDouble() : cell.GetInt(), c.expected);
    }
}

TEST_F(ResourceGlobalsTest, OnlyAChangedValueSetsTheChangeFlag) {
    Global(kit.IntVar("i", kit.Int(), 4), 5);
    offsets = {{"i", 5}};
    ASSERT_TRUE(resource.CreateGlobals(globals));
    // Success means the text was accepted, not that the value changed: 4 over 4 returns true and
    // leaves the flag at 0.
    EXPECT_TRUE(resource.SetGlobalValue("i", "4"));
    EXPECT_EQ(CellOf("i").m_flag, 0);
    EXPECT_TRUE(resource.SetGlobalValue("i", "5"));
    EXPECT_EQ(CellOf("i").m_flag, 1);
    resource.ClearGlobalChangeFlags();
    EXPECT_EQ(CellOf("i").m_flag, 0);
}

TEST_F(ResourceGlobalsTest, UnknownNamesStructuresAndEmptyTextsStoreNothing) {
    CRuntimeType* point = kit.Structure("POINT", {kit.Var("x", kit.Int(), nkMember)});
    Global(kit.IntVar("x", kit.Bool(), 0), 5);
    Global(kit.Var("Pos", point), 6);
    offsets = {{"x", 5}};
    ASSERT_TRUE(resource.CreateGlobals(globals));
    EXPECT_FALSE(resource.SetGlobalValue("nothing", "1"));
    EXPECT_FALSE(resource.SetGlobalValue("Pos", "1"));
    // An input without a value yet must not read TRUE.
    EXPECT_FALSE(resource.SetGlobalValue("x", ""));
    EXPECT_EQ(CellOf("x").GetInt(), 0);
    EXPECT_EQ(CellOf("x").m_flag, 0);
}

TEST_F(ResourceGlobalsTest, GlobalOutsideTheStackIsRefused) {
    // Ten elements from offset 16380 would need cells 16381 to 16390.
    Global(kit.Var("far", kit.Array(kit.Int(), 1, 10)), 16380);
    EXPECT_FALSE(resource.CreateGlobals(globals));
}

}  // namespace
}  // namespace plc
