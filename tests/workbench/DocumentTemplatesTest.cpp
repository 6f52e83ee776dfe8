/*
 * Pins the table of document templates and the checks that tell from a path which template applies
 * or whether it is a project file. A template's position in the table is the number MatchTemplate
 * returns, so the order counts as much as the contents.
 */
#include "workbench/DocumentTemplates.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

TEST(DocumentTemplatesTest, TheFiveTemplatesInTheirOrder) {
    const auto& t = StudioTemplates();
    ASSERT_EQ(t.size(), 5u);
    // Not in ascending order: 192 comes before 191.
    const int ids[] = {192, 191, 193, 194, 195};
    const char* extensions[] = {".fbd", ".Lad", ".st", ".fbl", ".fnl"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t[i].stringId, ids[i]);
        EXPECT_EQ(TemplateField(t[i].templateString, 4), extensions[i]);
    }
    EXPECT_EQ(TemplateField(t[0].templateString, 3), "功能块 文件 (*.fbd)");
    EXPECT_EQ(TemplateField(t[1].templateString, 6), "Tessim_LD Document");
    EXPECT_EQ(TemplateField(t[1].templateString, 7), "");
    EXPECT_EQ(t[0].kind, DocumentKind::kFbd);
    EXPECT_EQ(t[1].kind, DocumentKind::kLadder);
    EXPECT_EQ(t[4].kind, DocumentKind::kText);
}

TEST(DocumentTemplatesTest, ExtensionsMatchWithoutRegardToCase) {
    struct Case {
        const char* path;
        int index;
    };
    // Only what follows the last dot of the file name counts: Heater.st.bak has the extension
    // .bak, and the dot in /p.d belongs to the folder. No match gives -1.
    const Case cases[] = {
        {"/p/Main.fbd", 0},       {"/p/Main.FBD", 0},      {"/p/Rung.lad", 1},  {"/p/Rung.Lad", 1},
        {"/p/Rung.LAD", 1},       {"/p/Heater.st", 2},     {"/p/Heater.ST", 2}, {"/p/Lib.fbl", 3},
        {"/p/Lib.fnl", 4},        {"/p/Sample.qvp", -1},   {"/p/Sample", -1},   {"", -1},
        {"/p.d/Sample", -1},      {"/p/Heater.st.bak", -1}, {"Heater.", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchTemplate(c.path), c.index) << c.path;
    EXPECT_EQ(PathExtension("/p.d/Sample"), "");
    EXPECT_EQ(PathExtension("a/b.Lad"), ".Lad");
}

TEST(DocumentTemplatesTest, ProjectFilesEndInQvpInAnyCase) {
    // The last three characters decide, with no dot needed, so xqvp passes while "vp" is too
    // short.
    for (const char* p : {"/p/Sample.qvp", "/p/Sample.QVP", "/p/Sample.Qvp", "/p/xqvp"})
        EXPECT_TRUE(IsProjectFilePath(p)) << p;
    for (const char* p : {"/p/Sample.st", "/p/Sample.qv", "vp", ""}) EXPECT_FALSE(IsProjectFilePath(p)) << p;
}

}  // namespace
}  // namespace plc
