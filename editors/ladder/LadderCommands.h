#pragma once
// The ladder view's commands without a toolkit: their ids and prompts, the
// enabling of each as one pure function of the view's state, and the items
// of the view's context menu with the ones a selection disables.

#include <string>
#include <vector>

namespace plc {

namespace ladder_cmd {
inline constexpr int kShowGrid = 32730;
inline constexpr int kRightContact = 32731;
inline constexpr int kLeftContact = 32732;
inline constexpr int kParallelContact = 32733;
inline constexpr int kInsertRung = 32734;
inline constexpr int kDeleteElement = 32735;
inline constexpr int kDeleteRung = 32736;
inline constexpr int kProperties = 32737;
inline constexpr int kInsertBlock = 32780;
inline constexpr int kInsertComment = 32781;
inline constexpr int kToggleBreakpoint = 32704;
inline constexpr int kPrintPreview = 32758;
inline constexpr int kPrint = 32759;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;
// The edit menu's delete: the ladder view has no handler of its own for it.
inline constexpr int kEditClear = 57632;
// The context menu's resource.
inline constexpr int kContextMenu = 160;
// The Delete key.
inline constexpr int kDeleteKey = 46;
}  // namespace ladder_cmd

// What is selected, as the rules tell it apart.
enum class LadderSelection { None, Contact, Coil, Block, Comment };

struct LadderCommandState {
    bool gate = false;  // the edit gate is open
    LadderSelection selection = LadderSelection::None;
    bool online = false;
    int runState = 0;
    size_t undoCount = 0;
    size_t redoCount = 0;
    bool grid = false;
};

// The ids the view handles, in the order of its toolbar, then the others.
const std::vector<int>& LadderCommandIds();
bool IsLadderCommandEnabled(int id, const LadderCommandState& state);
// Only the grid has a check mark.
bool IsLadderCommandCheckable(int id);
bool IsLadderCommandChecked(int id, const LadderCommandState& state);

// The string-table entry of a command ("prompt\ntooltip"), and its parts.
std::string LadderCommandString(int id);
std::string LadderCommandTooltip(int id);

// The context menu's items in order, and those a selection disables. The
// menu shows only while the edit gate is open.
const std::vector<int>& LadderContextMenuItems();
std::vector<int> LadderContextMenuDisabled(LadderSelection selection);

// The message of an addition beyond the size limits.
inline constexpr const char* kLadderLimitText = "梯级中项或梯级数太多！";
inline constexpr const char* kLadderLimitTitle = "提示……。";

}  // namespace plc
