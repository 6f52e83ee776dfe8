#pragma once
// The workbench's resources as data: menus, the string table, accelerators
// and toolbar button lists, read from resource scripts in the form
//
//   MENU 107  POPUP "text"  MENUITEM id "text"  MENUITEM SEPARATOR  END
//   STRINGTABLE  id "text" ...  END
//   ACCELERATORS 105  "Ctrl+A" id ...  END
//   TOOLBAR 105  id ... (0 a separator)  END
//
// Texts are in double quotes with the escapes \t, \n, \" and \\; lines
// starting with // are comments. Texts are GBK.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

struct MenuItem {
    enum Kind { kCommand, kSeparator, kPopup };
    Kind kind = kCommand;
    int id = 0;  // the command (kCommand)
    std::string text;
    std::vector<MenuItem> children;  // kPopup
};

struct Accelerator {
    std::string key;  // "Ctrl+F5", "Del"
    int id = 0;
};

struct ResourceSet {
    std::map<int, std::vector<MenuItem>> menus;  // menu id -> its popups
    std::map<int, std::string> strings;
    std::map<int, std::vector<Accelerator>> accelerators;
    std::map<int, std::vector<int>> toolbars;
};

// Adds what script holds to set; false with a reason (and its line) in
// *error when the script is malformed.
bool ParseResourceScript(std::string_view script, ResourceSet& set, std::string* error = nullptr);

// The workbench's own resources (the compiled-in scripts); parsed once.
const ResourceSet& WorkbenchResources();

// The status-bar prompt of a string-table entry (the text before its first
// line feed) and its tooltip (the text after it; empty without one).
std::string PromptOf(const std::string& entry);
std::string TooltipOf(const std::string& entry);

}  // namespace plc
