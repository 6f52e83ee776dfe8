#pragma once
// The dialogs the project model runs, without knowing the toolkit. Paths
// and names are GBK.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plc {

enum class NewProjectMode { New, SaveAs };

struct NewProjectChoice {
    std::string baseFolder;  // ends in '/'
    std::string name;        // the project name
};

// What the insert-POU dialog yields: the name and, for a data type, array or
// structure, for a program the body language (1 text, 3 FBD, 4 ladder).
struct InsertPouChoice {
    std::string name;
    bool isArray = false;
    int32_t language = 1;
};

// What the task dialog yields.
struct TaskChoice {
    std::string name;
    int32_t interval = 0;
    int32_t priority = 0;
    int32_t stack = 0;
};

// A program the program-selection dialog offers.
struct ProgramChoice {
    std::string name;
    int32_t language = 1;
    int32_t id = 0;
};

// A library file dialog: open (import) or save (export, without an
// overwrite question), its title, its filter ("导入功能块文件(*.fbl)"), the
// default extension without its dot, the start folder (ending in '/') and the
// proposed file name.
struct LibraryFileRequest {
    bool open = true;
    std::string title;
    std::string filter;
    std::string extension;
    std::string startFolder;
    std::string proposedName;
};

class IWorkspaceDialogs {
public:
    virtual ~IWorkspaceDialogs() = default;
    // The new-project dialog (title "工程另存为" in save-as mode). On OK it
    // has created the project folder (base folder, name, '/') and recorded
    // it as the previous project path; nothing when it was cancelled.
    virtual std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode mode) = 0;

    // The tree operations' dialogs; nothing is Cancel. Those a shell does not
    // offer yet answer Cancel.
    // kind: 0 data type, 1 program, 2 function block, 3 function.
    virtual std::optional<InsertPouChoice> RunInsertPouDialog(int kind) {
        (void)kind;
        return std::nullopt;
    }
    // The new name, as typed, of at most maxChars characters.
    virtual std::optional<std::string> RunRenameDialog(const std::string& oldName, int maxChars) {
        (void)oldName, (void)maxChars;
        return std::nullopt;
    }
    virtual std::optional<TaskChoice> RunInsertTaskDialog() { return std::nullopt; }
    // The program chosen among those offered.
    virtual std::optional<ProgramChoice> RunSelectProgramDialog(const std::vector<ProgramChoice>& programs) {
        (void)programs;
        return std::nullopt;
    }
    // The array wizard: a type text "ARRAY[lo..hi] OF type".
    virtual std::optional<std::string> RunArrayWizard(const std::string& name) {
        (void)name;
        return std::nullopt;
    }
    // The IO-tag mapping dialog on the mapping file.
    virtual void RunIoTagMapDialog(const std::string& path) { (void)path; }
    // The chosen library file's path; nothing when cancelled.
    virtual std::optional<std::string> RunLibraryFileDialog(const LibraryFileRequest& request) {
        (void)request;
        return std::nullopt;
    }
    // The definition dialog of a function or function block: its declaration text.
    virtual std::optional<std::string> RunDefinitionDialog(bool functionBlock, const std::string& name) {
        (void)functionBlock;
        (void)name;
        return std::nullopt;
    }
};

}  // namespace plc
