#pragma once
// The project document: the one project open at a time, its tree and its
// life (new, open, save, save under another name, close), and the project
// file. The document owns every node of the tree; the tree's items only
// carry them.
//
// The project folder ends in '/'; paths are GBK. The file's own stored names
// may carry '\' ("\library\stStdLib.lib"), which the file system reads as
// '/'.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "workspace/Document.h"
#include "workspace/ProjNode.h"
#include "workspace/ProjectTree.h"
#include "workspace/CompileService.h"
#include "workspace/TreeEditLock.h"

namespace plc {

class CCompileService;
class ICommClient;
class IDocumentServices;
class IMessageBoxService;
class IOutputPane;
class IWorkspaceDialogs;
class IWorkspaceSettings;
enum class MessageBoxIcon;
enum class MessageBoxButtons;
enum class MessageBoxAnswer;
struct InsertPouChoice;

// What a download reads of the project, taken on the user-interface thread
// before the worker starts, so that nothing it reads can change under it.
struct DownloadSnapshot {
    bool hasTaskFolder = false;
    int32_t taskCount = 0;
    std::string projectDir;   // ends in '/'
    std::string taskFile;     // the task-configuration file, full path
    std::string ioTagFile;    // the IO-tag file, full path; empty without the node
};

// The 75 bytes that open every project file.
inline constexpr size_t kProjectSignatureBytes = 75;
extern const uint8_t kProjectSignature[kProjectSignatureBytes];

class CWkspTreeDoc : public CDocument {
public:
    // programDir: the folder of the running program, without a closing '/'.
    CWkspTreeDoc(std::string programDir, IWorkspaceDialogs* dialogs, IDocumentServices* services,
                 IMessageBoxService* boxes);
    ~CWkspTreeDoc() override;

    // The project file.
    void Serialize(CArchive& ar) override;
    bool WriteNodeTree(CArchive& ar, HTREEITEM item = kNoItem);
    bool ReadNodeTree(CArchive& ar);
    bool BuildDefaultTree();
    static int GetNodeImage(int32_t nodeType, char letter);

    // The project's life.
    void NewProject();
    bool OpenProject(const std::string& path);
    bool SaveProject();
    bool CloseProject();
    void OnProjectSaveAs();
    std::string GetProjectName() const { return m_strProjectName; }

    // Writes the task-configuration file from the tree; 0 in every case.
    int WriteTaskConfig();
    // The first item in pre-order from start (kNoItem: the root) whose node
    // is named label exactly; an item without a node is not searched below.
    HTREEITEM FindNodeByName(HTREEITEM start, const std::string& label) const;
    // The same, for a node of that type only: how fixed folders and
    // configuration nodes are found, so that a POU named like a folder
    // cannot stand in for it.
    HTREEITEM FindNodeByName(HTREEITEM start, const std::string& label, int32_t nodeType) const;

    // The services that compile and download use; none by default.
    void SetCompileService(CCompileService* service) { m_pCompileService = service; }
    void SetOutputPane(IOutputPane* pane) { m_pOutput = pane; }
    void SetCommClient(ICommClient* client) { m_pClient = client; }
    // Where the library commands keep their last folders; none: they refuse
    // as if the settings could not be opened.
    void SetSettings(IWorkspaceSettings* settings) { m_pSettings = settings; }

    // Compiles the whole project into its "Bin" folder; progress on tab 0,
    // errors on tab 3. True when every step succeeded.
    bool CompileAll();
    // The source paths the compile service lists: 0 the function-block
    // folder (with the system library), 1 the function folder, 2 the data
    // types.
    std::vector<std::string> GetPouFileList(int kind) const;

    // Sends the task file, the IO-tag file and every object file to the
    // runtime: 1 all sent; 0 a file failed or there is no object file; -1 no
    // client; -2 no task configured.
    int Download();
    DownloadSnapshot TakeDownloadSnapshot() const;
    // The download proper, from any thread: it reads only the snapshot and
    // writes through the pane, the boxes and the client.
    static int Download(const DownloadSnapshot& snapshot, ICommClient* client, IOutputPane* pane,
                        IMessageBoxService* boxes);

    // Deletes the subtree of item (kNoItem: the whole tree): its items and
    // their nodes together.
    void DeleteNodeObjects(HTREEITEM item = kNoItem);
    // A new node owned by the document.
    CProjNode* NewNode();
    // The node of an item; nullptr for none.
    CProjNode* GetNode(HTREEITEM item) const { return m_pTree->GetItemData(item); }

    void DeleteContents() override;

    // ---- Tree operations, on the caret item ----
    // Searches and counters.
    // kNoItem when a child has the name (upper-cased ASCII letters compared);
    // else the last child sorting below it, or kInsertFirst.
    HTREEITEM FindInsertPosition(HTREEITEM folder, const std::string& name) const;
    int32_t NextFreeId(HTREEITEM folder, int32_t largestId) const;
    int32_t GetMaxChildId(HTREEITEM folder) const;
    bool RemoveTaskEntry(HTREEITEM item, bool isTask);

    // Tree commands; each does nothing while the tree is locked.
    void AddPouNode(int kind);
    void DeleteNode();
    void RenameNode();
    void InsertTask();
    void AddProgramToTask();
    void OpenNode();
    void EditMappedIoTags();

    // Libraries: an own function block or function leaves the project as a
    // copy of its source file (".fbl", ".fnl"), and a library file enters it
    // as an imported node that points at it.
    void ImportFbLibrary() { ImportLibrary(true); }
    void ImportFnLibrary() { ImportLibrary(false); }
    // On the caret item.
    void ExportFbLibrary() { ExportLibrary(true); }
    void ExportFnLibrary() { ExportLibrary(false); }

    // Reordering by dragging: only data types, function blocks and functions
    // move, and only among their siblings. Moving marks the document
    // modified; the next save stores the order.
    bool CanDragItem(HTREEITEM item) const;
    bool CanDropOn(HTREEITEM dragged, HTREEITEM target) const;
    // Drops dragged on target: before it when the target lies before the
    // dragged item, else behind it. The moved item, or kNoItem when nothing moved.
    HTREEITEM DropItem(HTREEITEM dragged, HTREEITEM target);
    // A new item for item's node under parent after insertAfter; the old item
    // goes (its node stays). Children are not carried.
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM insertAfter);
    // The main menu's insert commands 32800-32802: the folder selected, then
    // the add. True when the command was one of them.
    bool OnTreeCommand(int id);

    // Services.
    // The declaration document's path (found or opened hidden, its identity
    // set); empty when there is none.
    std::string OpenDeclarationDoc(int32_t nodeType, int32_t pouId, int32_t varClass);
    bool ShowProgramPosition(int position, int32_t pouId, int32_t nodeType);
    // The runtime's stop position as the online commands pass it: position,
    // POU ID, node type.
    void OnStopPosition(const int32_t* position) {
        if (position) ShowProgramPosition(position[0], position[1], position[2]);
    }
    bool GetPouFileList(int kind, std::vector<std::string>& list) const;
    bool CheckSystemLibrary();
    // The variables of every program and the global variables, for the
    // variable worksheet; empty when a variable document cannot be read.
    const std::vector<VarRecord>& CollectVariables();
    std::vector<VarRecord> m_aVarRecords;

    // The online flags the lock reads; none: never locked.
    std::function<TreeLockState()> m_fnLockState;
    // Called with 2 (halted) when a stop position was shown.
    std::function<void(int32_t)> m_fnSetDebugState;
    bool IsTreeLocked() const { return m_fnLockState && IsTreeEditLocked(m_fnLockState()); }

    CProjectTree* m_pTree;
    bool m_bProjectOpen = false;
    bool m_bLoadFailed = false;
    std::string m_strProjectDir;
    std::string m_strProjectName;
    std::string m_strProgramDir;

private:
    HTREEITEM AddNode(HTREEITEM parent, const std::string& name, int32_t type, const std::string& file,
                      int32_t param1 = 0, int32_t param2 = 0);
    bool CheckStoredNames() const;
    void ClearProjectState();
    void ShowBox(const std::string& text, const std::string& title, MessageBoxIcon icon);
    bool AddProgram(HTREEITEM folder, HTREEITEM after, const InsertPouChoice& choice, int32_t id);
    bool RenameFileOf(CProjNode& node, const std::string& newName);
    std::string PartFileName(const CProjNode& part, const std::string& programName) const;
    MessageBoxAnswer Ask(const std::string& text, const std::string& title, MessageBoxIcon icon,
                         MessageBoxButtons buttons);
    bool SaveAsInto(const std::string& newDir, const std::string& newName);
    void ImportLibrary(bool functionBlocks);
    void ExportLibrary(bool functionBlocks);
    // The folder a library dialog starts in; nothing when the settings
    // cannot be opened (the box shown).
    std::optional<std::string> LibraryStartFolder(bool functionBlocks);

    CProjectTree m_tree;
    std::unordered_map<const CProjNode*, std::unique_ptr<CProjNode>> m_nodes;
    IWorkspaceDialogs* m_pDialogs;
    IDocumentServices* m_pServices;
    IMessageBoxService* m_pBoxes;
    CCompileService* m_pCompileService = nullptr;
    IOutputPane* m_pOutput = nullptr;
    ICommClient* m_pClient = nullptr;
    IWorkspaceSettings* m_pSettings = nullptr;
};

}  // namespace plc
