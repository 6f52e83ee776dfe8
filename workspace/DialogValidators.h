#pragma once
// What the project's dialogs decide, without a toolkit: the fields go in,
// the result or the message (with the field that then gets the focus and the
// text it is reset to) comes out. Every text is GBK.

#include <cstdint>
#include <optional>
#include <string>

namespace plc {

// A refusal: the dialog shows the box and stays.
struct DialogRefusal {
    std::string text;
    std::string title;
    bool error = false;  // error icon, else warning
    int focusField = 0;  // the dialog's control id
    std::optional<std::string> resetValue;  // the focused field's new text
};

// The identifier field: only [A-Za-z0-9_] stay, and a text that is one
// digit alone is emptied.
std::string FilterIdentifier(const std::string& text);
// A letter or '_' first, then letters, digits and '_'.
bool IsIdentifier(const std::string& text);
std::string TrimSpaces(const std::string& text);
// The name rule of the FBD editor, its dialogs and the add-block dialog: with
// spaces trimmed at both ends, 1 to 254 bytes, an ASCII letter first, then
// only ASCII letters, digits, '_', '.', '[' and ']', a ']' only after a '['
// earlier in the name, and no keyword (in any case). A byte of a double-byte
// character makes the name invalid.
bool IsValidIdentifier(const std::string& text);

// Name lengths: a program's name fits its task record, other POUs stay
// within the object-file names the runtime accepts.
inline constexpr int kMaxProgramNameChars = 31;
inline constexpr int kMaxPouNameChars = 190;
inline constexpr int kMaxProjectNameChars = 49;
inline constexpr int kMaxTaskNameChars = 21;
int MaxPouNameChars(int mode);

// ---- New project ----
inline constexpr int kNewProjectNameField = 1001;
// The base folder the dialog proposes: the folder above the previous
// project's (stored with a closing '/'), or programDir + "/Project/" when
// there is none or it holds no separator.
std::string ProposedBaseFolder(const std::optional<std::string>& prevProjectPath, const std::string& programDir);
// The path field: base, name, '/', name, ".qvp"; the base alone without a name.
std::string ProjectPathText(const std::string& baseFolder, const std::string& name);
// At OK, on the trimmed name.
std::optional<DialogRefusal> CheckNewProjectName(const std::string& name);
// The folder could not be made (it exists, or the path is wrong).
DialogRefusal ProjectFolderRefusal();
// A chosen folder with a character GBK lacks.
DialogRefusal PathCharacterRefusal();

// ---- Insert POU (mode 0 data type, 1 program, 2 function block, 3 function) ----
inline constexpr int kInsertPouNameField = 1003;
enum class PouButton { St, Fbd, Ld, Array, Struct };
std::string InsertPouTitle(int mode);
// After OK: 1 text, 3 FBD, 4 ladder (programs), 1 (function blocks and
// functions), 5 array, 6 structure (data types).
int32_t InsertPouResult(int mode, PouButton selected);
std::optional<DialogRefusal> CheckPouName(const std::string& trimmedName);

// ---- Rename ----
inline constexpr int kRenameNewNameField = 1034;
inline bool RenameOkEnabled(const std::string& newName) { return !newName.empty(); }

// ---- Insert task ----
inline constexpr int kTaskNameField = 1011;
inline constexpr int kTaskIntervalField = 1058;
inline constexpr int kTaskPriorityField = 1060;
struct TaskFields {
    std::string name;
    std::string interval;
    std::string priority;
    int32_t stack = 0;  // 1-4; 0: no button selected
};
struct TaskValues {
    std::string name;
    uint32_t interval = 0, priority = 0, stack = 0, programs = 1;
};
// The values, or the first refusal.
struct TaskCheck {
    std::optional<TaskValues> values;
    std::optional<DialogRefusal> refusal;
};
TaskCheck CheckTask(const TaskFields& fields);

// ---- Array wizard ----
inline constexpr int kArrayLowerField = 1028;
inline constexpr int kArrayUpperField = 1029;
extern const char* const kArrayElementTypes[8];
struct ArrayCheck {
    std::optional<std::string> typeText;  // "ARRAY[lo..hi] OF type", bounds as typed
    std::optional<DialogRefusal> refusal;
};
ArrayCheck CheckArrayBounds(const std::string& lower, const std::string& upper, const std::string& elementType);

}  // namespace plc
