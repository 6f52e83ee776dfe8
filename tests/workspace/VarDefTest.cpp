/*
 * Checks the rules for a variable name, the search for a definition by name, and the bytes a
 * CVarDef leaves in an archive. The name rules run from tables through plain functions that need
 * no window, and only the wrapper test passes in a box service, a recording one, to see what the
 * user would be told. The archive tests write into a CMemFile through a storing CArchive, then
 * read the same memory file back through a loading one.
 */
#include "workspace/VarDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Archive.h"
#include "support/RecordingMessageBoxService.h"

namespace plc {
namespace {

TEST(IsKeywordTest, BothModes) {
    struct Case {
        const char* name;
        bool caseSensitive, keyword;
    };
    // The flag matters only for spellings that differ in case: "Date" matches when case is ignored
    // and fails when it counts. "time" passes even with case counting, while "int" does not, so
    // the lower-case forms aren't treated alike.
    const Case cases[] = {
        {"time", true, true},   {"time", false, true},  {"date", false, true},  {"DATE", false, true},  {"Date", true, false},
        {"int", false, true},   {"int", true, false},   {"INT", true, true},    {"TOF", true, true},
        {"VAR_GLOBAL", true, true}, {"SORT", true, true}, {"SQRT", false, false}, {"COS", false, false},
        {"CON", false, true},   {"END_FUNCTION_BLOCK", false, true}, {"x", false, false}, {"", false, false},
        {"Var", false, true},   {"Var", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsKeyword(c.name, c.caseSensitive), c.keyword);
    }
}

TEST(CheckVarNameTest, MessagesByRule) {
    struct Case {
        const char* name;
        // Null marks a name that must be accepted.
        const char* message;
    };
    // Digits, dots and brackets are fine inside a name but not in front, so "a1.b[2]" passes while
    // "3a", ".a" and "[a]" fail. "Time" being refused shows that keywords are matched here without
    // regard to case.
    const Case cases[] = {
        {"", "变量名不能为空！"},     {"int", "变量名不能为关键字！"}, {"Time", "变量名不能为关键字！"},
        {"_x", nullptr},             {"a1.b[2]", nullptr},           {"3a", "变量名非法！"},
        {"a b", "变量名非法！"},     {"[a]", "变量名非法！"},         {".a", "变量名非法！"},
        {"a-b", "变量名非法！"},     {"变量", "变量名非法！"},         {"x_", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* message = CheckVarNameMessage(c.name);
        if (c.message)
            EXPECT_STREQ(message, c.message);
        else
            EXPECT_EQ(message, nullptr);
    }
}

TEST(CheckVarNameTest, WrapperShowsTheMessageAsAnErrorBox) {
    test::RecordingMessageBoxService boxes;
    EXPECT_FALSE(CheckVarName(&boxes, "3a"));
    EXPECT_TRUE(CheckVarName(&boxes, "a3"));
    // One box after two calls also proves that "a3" raised none.
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "变量名非法！");
    EXPECT_EQ(boxes.asked[0].title, "Error");
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxIcon::Error);
}

TEST(FindVarByNameTest, FirstExactMatch) {
    std::vector<CVarDef> list(3);
    list[0].m_strName = "a";
    list[1].m_strName = "b";
    list[1].m_strType = "INT";
    list[2].m_strName = "b";
    list[2].m_strType = "BOOL";
    // Compares addresses, so the result must point into the caller's list, and the first of the
    // two entries named "b" wins.
    EXPECT_EQ(FindVarByName(list, "b"), &list[1]);
    EXPECT_EQ(FindVarByName(list, "B"), nullptr);
    EXPECT_EQ(FindVarByName(list, ""), nullptr);
    EXPECT_EQ(FindVarByName(std::vector<CVarDef>{}, "a"), nullptr);
}

TEST(VarDefTest, SerializeOrderIsFourStringsTheIntegerThenSixStrings) {
    CVarDef def;
    // Listed in stream order; the integer goes between the fourth and fifth strings.
    std::string* fields[] = {&def.m_strName,      &def.m_strType,      &def.m_strInitValue, &def.m_strConnection,
                             &def.m_strReserved5, &def.m_strReserved6, &def.m_strReserved7, &def.m_strReserved8,
                             &def.m_strScope,     &def.m_strReserved10};
    // A different letter in each field makes any swap of two fields visible in the bytes.
    for (int i = 0; i < 10; ++i) *fields[i] = std::string(1, static_cast<char>('a' + i));
    def.m_nReserved = 0x01020304;
    CMemFile mem;
    {
        // The inner scope ends the storing archive before the bytes are looked at.
        CArchive ar(mem, CArchive::store);
        def.Serialize(ar);
    }
    // Each string is a length byte and its character, and 0x01020304 comes out lowest byte first
    // as 4, 3, 2, 1.
    const std::vector<uint8_t> expected = {1, 'a', 1, 'b', 1, 'c', 1, 'd', 4, 3, 2, 1,
                                           1, 'e', 1, 'f', 1, 'g', 1, 'h', 1, 'i', 1, 'j'};
    EXPECT_EQ(mem.GetBytes(), expected);
    CArchive ar(mem, CArchive::load);
    CVarDef read;
    read.Serialize(ar);
    EXPECT_EQ(read.m_strConnection, "d");
    EXPECT_EQ(read.m_strScope, "i");
    EXPECT_EQ(read.m_strReserved10, "j");
    EXPECT_EQ(read.m_nReserved, 0x01020304);
    EXPECT_EQ(std::string(CVarDef::classCVarDef.m_lpszClassName), "CVarDef");
    EXPECT_EQ(CVarDef::classCVarDef.m_wSchema, 1);
}

TEST(VarDefTest, TaggedObjectRoundTrip) {
    CVarDef def;
    def.m_strName = "x";
    def.m_strScope = "GLOBAL";
    CMemFile mem;
    {
        CArchive ar(mem, CArchive::store);
        ar.WriteObject(def);
    }
    const CRuntimeClass* const accepted[] = {&CVarDef::classCVarDef};
    CArchive ar(mem, CArchive::load);
    auto obj = ar.ReadObject(accepted);
    // The cast relies on the accepted list above, which names CVarDef alone.
    auto& read = static_cast<CVarDef&>(*obj);
    EXPECT_EQ(read.m_strName, "x");
    EXPECT_EQ(read.m_strScope, "GLOBAL");
}

}  // namespace
}  // namespace plc
