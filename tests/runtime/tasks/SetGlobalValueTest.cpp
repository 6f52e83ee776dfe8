// A global set from a text by its kind, with the change flag that only a
// changed value sets.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/RuntimeTypeKit.h"
#include "runtime/tasks/Resource.h"
#include "runtime/load/RuntimeTable.h"

namespace plc {
namespace {

using test::RuntimeTypeKit;

class SetGlobalValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        CRuntimeType* point = kit.Structure("POINT", {kit.Var("x", kit.Int(), nkMember)});
        Global(kit.IntVar("i", kit.Int(), 4), 5);
        Global(kit.IntVar("d", kit.Dint(), -7), 6);
        Global(kit.IntVar("w", kit.Word(), 255), 7);
        Global(kit.RealVar("r", kit.Real(), 2.5), 8);
        Global(kit.RealVar("t", kit.Time(), 1000), 9);
        Global(kit.IntVar("x", kit.Bool(), 0), 10);
        Global(kit.IntVar("y", kit.Bool(), 1), 11);
        Global(kit.Var("p", point), 12);
    }
    void Global(CRuntimeNode* node, int32_t offset) {
        node->m_nKind = nkGlobal;
        node->m_value.SetInt(offset);
        globals.InsertNode(node);
        offsets[node->m_strName] = offset;
    }

    RuntimeTypeKit kit;
    CRuntimeTable globals{1};
    std::map<std::string, int32_t> offsets;
};

TEST_F(SetGlobalValueTest, TextIsParsedByTheKindAndOnlyAChangeSetsTheFlag) {
    struct Case {
        const char* name;
        const char* text;
        bool result;
        double value;  // the cell's integer, or its double for r and t
        int flag;
    };
    const Case cases[] = {
        // Integers and bit strings: the decimal integer at the start of the text.
        {"i", "42", true, 42, 1},
        {"i", "4", true, 4, 0},
        {"i", "  -12abc", true, -12, 1},
        {"i", "+8", true, 8, 1},
        {"i", "0x1F", true, 0, 1},
        {"i", "abc", true, 0, 1},
        {"i", "99999999999", true, 2147483647, 1},
        {"d", "-7", true, -7, 0},
        {"d", "-100000", true, -100000, 1},
        {"w", "0x1F", true, 0, 1},
        {"w", "255", true, 255, 0},
        {"w", "65535", true, 65535, 1},
        // REAL and TIME: the number at the start of the text, whatever the locale.
        {"r", "2.5", true, 2.5, 0},
        {"r", "1e3x", true, 1000, 1},
        {"r", "-0.25", true, -0.25, 1},
        {"r", "abc", true, 0, 1},
        {"t", "1500", true, 1500, 1},
        {"t", "1000.0", true, 1000, 0},
        // BOOL: 0 only for exactly "0", "false" and "FALSE".
        {"x", "false", true, 0, 0},
        {"y", "false", true, 0, 1},
        {"y", "FALSE", true, 0, 1},
        {"y", "0", true, 0, 1},
        {"y", "False", true, 1, 0},
        {"x", "False", true, 1, 1},
        {"x", "TRUE", true, 1, 1},
        {"x", "00", true, 1, 1},
        // An empty text is an input without a value yet: nothing changes, of any kind.
        {"i", "", false, 4, 0},
        {"w", "", false, 255, 0},
        {"r", "", false, 2.5, 0},
        {"t", "", false, 1000, 0},
        {"x", "", false, 0, 0},
        {"y", "", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- \"" + c.text + "\"");
        CResource resource;
        ASSERT_TRUE(resource.CreateGlobals(globals));
        EXPECT_EQ(resource.SetGlobalValue(c.name, c.text), c.result);
        const ValueCell& cell = *resource.GetGlobalStack()->Cell(resource.GetGlobalStack()->GetFrame() + offsets[c.name]);
        const bool real = c.name[0] == 'r' || c.name[0] == 't';
        EXPECT_EQ(real ? cell.GetDouble() : cell.GetInt(), c.value);
        EXPECT_EQ(cell.m_flag, c.flag);
    }
}

TEST_F(SetGlobalValueTest, StructuresAndUnknownNamesStoreNothing) {
    CResource resource;
    ASSERT_TRUE(resource.CreateGlobals(globals));
    EXPECT_FALSE(resource.SetGlobalValue("p", "1"));
    EXPECT_FALSE(resource.SetGlobalValue("p.x", "1"));
    EXPECT_FALSE(resource.SetGlobalValue("I", "1"));  // names are case-sensitive
    const ValueCell& x = *resource.GetGlobalStack()->Cell(resource.GetGlobalStack()->GetFrame() + offsets["p"]);
    EXPECT_EQ(x.GetInt(), 0);
    EXPECT_EQ(x.m_flag, 0);
}

TEST_F(SetGlobalValueTest, FlagsStayUntilTheyAreClearedAndAnotherChangeSetsThemAgain) {
    CResource resource;
    ASSERT_TRUE(resource.CreateGlobals(globals));
    MonitoredValueRecord r{};
    ASSERT_TRUE(resource.SetGlobalValue("i", "5"));
    ASSERT_TRUE(resource.SetGlobalValue("r", "3.5"));
    ASSERT_TRUE(resource.SetGlobalValue("i", "5"));  // no change: the flag of the last one stays
    ASSERT_TRUE(resource.GetGlobalValue("i", r));
    EXPECT_EQ(r.flag, 1);
    resource.ClearGlobalChangeFlags();
    for (const char* name : {"i", "r"}) {
        ASSERT_TRUE(resource.GetGlobalValue(name, r));
        EXPECT_EQ(r.flag, 0) << name;
    }
    ASSERT_TRUE(resource.SetGlobalValue("i", "5"));
    ASSERT_TRUE(resource.GetGlobalValue("i", r));
    EXPECT_EQ(r.flag, 0);
    ASSERT_TRUE(resource.SetGlobalValue("i", "6"));
    ASSERT_TRUE(resource.GetGlobalValue("i", r));
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.IntegerValue(), 6);
}

}  // namespace
}  // namespace plc
