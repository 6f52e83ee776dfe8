/*
 * Checks the parser for the textual resource script, first on a small script that uses each kind
 * of block, then on malformed ones, and last on the workbench's own resources. The last test also
 * feeds those resources to CCommandTable, which gathers prompt, tooltip, key and image under one
 * command id.
 */
#include "workbench/commands/ResourceScript.h"

#include <gtest/gtest.h>

#include "workbench/commands/CommandRules.h"
#include "workbench/commands/CommandTable.h"

namespace plc {
namespace {

TEST(ResourceScriptTest, ParsesEveryBlock) {
    // In a raw string the escapes reach the parser as a backslash and a letter, so the decoded
    // tab, quotes and newline expected below are the parser's work.
    const char* script = R"rc(
// a comment
MENU 9
POPUP "文件(&F)"
    MENUITEM 1 "新建\tCtrl+N"
    MENUITEM SEPARATOR
    POPUP "Sub"
        MENUITEM 2 "say \"hi\" \\ there"
    END
END
END
STRINGTABLE
1 "prompt\ntip"
END
ACCELERATORS 9
"Ctrl+N" 1
END
TOOLBAR 5 1 0 2 END
)rc";
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(ParseResourceScript(script, set, &error)) << error;
    ASSERT_EQ(set.menus[9].size(), 1u);
    const MenuItem& file = set.menus[9][0];
    EXPECT_EQ(file.text, "文件(&F)");
    // The separator counts as a child, so the nested popup is at index 2.
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].text, "新建\tCtrl+N");
    EXPECT_EQ(file.children[1].kind, MenuItem::kSeparator);
    EXPECT_EQ(file.children[2].children[0].text, "say \"hi\" \\ there");
    EXPECT_EQ(PromptOf(set.strings[1]), "prompt");
    EXPECT_EQ(TooltipOf(set.strings[1]), "tip");
    EXPECT_EQ(TooltipOf("no tip"), "");
    EXPECT_EQ(set.accelerators[9][0].key, "Ctrl+N");
    // The first number, 5, is the bar's id; the 0 among the rest must keep its place.
    EXPECT_EQ(set.toolbars[5], (std::vector<int>{1, 0, 2}));
}

TEST(ResourceScriptTest, MalformedScriptsAreRefusedWithTheirLineAndChangeNothing) {
    // Each script breaks one thing, such as a word for an id, an item outside a popup, a missing
    // END, an unknown escape or block, or a number as large as 70000.
    const char* bad[] = {
        "MENU 1\nPOPUP \"x\"\nMENUITEM 2 \"open\n",  // unterminated text
        "MENU 1 POPUP \"x\" MENUITEM two \"t\" END END",
        "MENU 1 MENUITEM 2 \"t\" END",
        "TOOLBAR 1 2 3",
        "STRINGTABLE 1 \"a\\q\" END",
        "DIALOG 1 END",
        "TOOLBAR 1 70000 END",
    };
    for (const char* script : bad) {
        ResourceSet set;
        // The STRINGTABLE script writes to this same id, so "kept" would be lost if a failed parse
        // stored its partial result.
        set.strings[1] = "kept";
        std::string error;
        EXPECT_FALSE(ParseResourceScript(script, set, &error)) << script;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
        EXPECT_EQ(set.strings[1], "kept");
        EXPECT_TRUE(set.toolbars.empty());
    }
}

TEST(ResourceScriptTest, TheWorkbenchsResourcesHoldTheMenusStringsKeysAndBars) {
    // The resources are const, so at() is needed; a missing id throws and fails the test. The
    // counts must be updated whenever the resources change.
    const ResourceSet& r = WorkbenchResources();
    EXPECT_EQ(r.menus.at(107).size(), 8u);
    EXPECT_EQ(r.menus.at(105).size(), 5u);
    EXPECT_EQ(r.strings.at(105), "Zelvane QV Studio");
    EXPECT_EQ(r.accelerators.at(105).size(), 31u);
    EXPECT_EQ(r.toolbars.at(105).size(), 20u);
    EXPECT_EQ(r.toolbars.at(161).size(), 17u);
    EXPECT_EQ(r.toolbars.at(162).size(), 4u);
    EXPECT_EQ(r.toolbars.at(163).size(), 10u);

    CCommandTable table(r);
    const CommandEntry* compile = table.Find(32700);
    ASSERT_NE(compile, nullptr);
    EXPECT_EQ(compile->prompt, "编译整个工程");
    EXPECT_EQ(compile->tooltip, "编译");
    EXPECT_EQ(compile->accelerator, "F7");
    EXPECT_TRUE(compile->hasImage);
    // An entry may lack a prompt and an image and still be found.
    const CommandEntry* saveAs = table.Find(32754);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->prompt, "");
    EXPECT_FALSE(saveAs->hasImage);
    EXPECT_EQ(table.Find(32812), nullptr);  // shutting the runtime down has no item, button or key
    EXPECT_TRUE(HasEnablingRule(32812));
}

}  // namespace
}  // namespace plc
