#pragma once
// The project pane's context menu without a toolkit: the entries a node
// shows (command id 50000-50034, text, greyed), and the document operation
// each command runs.

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/TreeEditLock.h"

namespace plc {

class CProjNode;
class CWkspTreeDoc;

inline constexpr int kTreeMenuFirstId = 50000;
inline constexpr int kTreeMenuLastId = 50034;

struct TreeMenuEntry {
    int id = 0;  // 0: a separator
    std::string text;  // GBK
    bool enabled = true;
    bool IsSeparator() const { return id == 0; }
};

// The menu of a node; empty for nodes that have none. locked: the tree edit
// lock holds.
std::vector<TreeMenuEntry> BuildTreeMenu(const CProjNode& node, bool locked);

// The text of a command id; empty outside the table.
std::string TreeMenuText(int id);

// Runs a menu command on the document's caret item. True when the id is one
// of the menu's (whatever the command then did).
bool RunTreeMenuCommand(CWkspTreeDoc& doc, int id);

}  // namespace plc
