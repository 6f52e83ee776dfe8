/*
 * Answers what the ladder view's menus and toolbar may offer, from a command id and a snapshot of
 * the view's state. Nothing here changes the view or runs a command. Enabling and the context menu
 * follow separate rules, so a change to one has to be weighed for the other as well.
 */
#include "editors/ladder/LadderCommands.h"

#include <algorithm>
#include <map>

namespace plc {

using namespace ladder_cmd;

const std::vector<int>& LadderCommandIds() {
    static const std::vector<int> ids{kShowGrid,    kRightContact,  kLeftContact, kParallelContact,
                                      kInsertRung,  kInsertBlock,   kInsertComment, kDeleteElement,
                                      kDeleteRung,  kProperties,    kUndo,          kRedo,
                                      kToggleBreakpoint, kPrintPreview, kPrint,     kEditClear};
    return ids;
}

// Most edits need the open gate plus a fitting selection. An id that is not listed is disabled.
bool IsLadderCommandEnabled(int id, const LadderCommandState& s) {
    const bool any = s.selection != LadderSelection::None;
    switch (id) {
    case kShowGrid:
    case kPrintPreview:
    case kPrint:
        return true;
    case kRightContact:
    case kParallelContact:
        // A contact to the right or in parallel needs an existing contact to attach to; a coil
        // will do only for one on the left.
        return s.gate && s.selection == LadderSelection::Contact;
    case kLeftContact:
        return s.gate && (s.selection == LadderSelection::Contact || s.selection == LadderSelection::Coil);
    case kInsertBlock:
        return s.gate && s.selection == LadderSelection::Coil;
    case kInsertRung:
        // A rung can be added with nothing selected, so even an empty diagram can be started.
        return s.gate;
    case kInsertComment:
    case kDeleteRung:
    case kProperties:
        return s.gate && any;
    case kDeleteElement:
        // The coil is the root of its rung and cannot be deleted as a single element; kDeleteRung
        // stays enabled for it.
        return s.gate && any && s.selection != LadderSelection::Coil;
    case kUndo:
        // One undo entry is not enough, while a single redo entry is: counts of 1 and 1 enable
        // redo alone.
        return s.gate && s.undoCount > 1;
    case kRedo:
        return s.gate && s.redoCount > 0;
    case kToggleBreakpoint:
        // Breakpoints do not depend on the edit gate, but on being online with run state 0.
        // Comments are excluded.
        return any && s.selection != LadderSelection::Comment && s.online && s.runState == 0;
    default:
        return false;  // kEditClear among them
    }
}

bool IsLadderCommandCheckable(int id) { return id == kShowGrid; }

bool IsLadderCommandChecked(int id, const LadderCommandState& state) { return id == kShowGrid && state.grid; }

std::string LadderCommandString(int id) {
    static const std::map<int, std::string> strings{
        {kShowGrid, "显示、隐藏网格\n网格"},
        {kRightContact, "添加右触点\n右触点"},
        {kLeftContact, "添加左触点\n左触点"},
        {kParallelContact, "添加并行触点\n下触点"},
        {kInsertBlock, "插入一个功能或者功能块\n插入功能/功能块"},
        {kInsertRung, "添加一个梯级\n梯级"},
        {kInsertComment, "插入一段注释文本\n插入注释"},
        {kDeleteElement, "删除一个元件\n删除元件"},
        {kDeleteRung, "删除一个梯级\n删除梯级"},
        {kProperties, "查看一个元件的属性\n属性"},
        {kToggleBreakpoint, "设置或者取消断点\n断点设置"},
    };
    // Ids without an entry, such as kUndo and kPrint, give an empty string.
    auto it = strings.find(id);
    return it == strings.end() ? std::string() : it->second;
}

std::string LadderCommandTooltip(int id) {
    std::string entry = LadderCommandString(id);
    size_t lf = entry.find('\n');
    // Returns what follows the first line feed, so "prompt\ntip" gives "tip". An unknown id has an
    // empty entry, thus no line feed, and gives an empty tooltip.
    return lf == std::string::npos ? std::string() : entry.substr(lf + 1);
}

const std::vector<int>& LadderContextMenuItems() {
    static const std::vector<int> items{kDeleteElement,   kDeleteRung, kInsertBlock, kRightContact,
                                        kLeftContact,     kParallelContact, kInsertRung, kProperties};
    return items;
}

std::vector<int> LadderContextMenuDisabled(LadderSelection selection) {
    switch (selection) {
    case LadderSelection::None: {
        // Works on a copy, since the item list is shared and constant. Without a selection
        // everything but adding a rung is disabled.
        std::vector<int> all = LadderContextMenuItems();
        all.erase(std::remove(all.begin(), all.end(), kInsertRung), all.end());
        return all;
    }
    case LadderSelection::Contact:
        // A block is inserted at a coil, so it is the one item a contact rules out.
        return {kInsertBlock};
    case LadderSelection::Coil:
        return {kRightContact, kParallelContact, kDeleteElement};
    case LadderSelection::Block:
    case LadderSelection::Comment:
        // Blocks and comments keep three items: deleting the rung, adding a rung and the
        // properties.
        return {kRightContact, kLeftContact, kParallelContact, kDeleteElement, kInsertBlock};
    }
    // Reached only by a value outside the enumeration, for which nothing is disabled.
    return {};
}

}  // namespace plc
