/*
 * Keeps a project as a tree whose items point to node objects, and carries it through creation,
 * opening, saving, copying under a new name and closing. The project file is a signature followed
 * by the nodes in pre-order, while the task-configuration file is derived from the tree and
 * written again at each save. Project folder, project name and path are shared state that must be
 * set before the steps that build labels or file names from them. A failed load or Save As ends in
 * ClearProjectState, which drops the tree without saving it.
 */
#include "workspace/WkspTreeDoc.h"

#include <cstring>
#include <functional>
#include <vector>

#include "link/ProjectName.h"
#include "link/TaskConfigFile.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/WorkspaceDialogs.h"

namespace plc {

// Loading compares this block as a whole, so changing a single byte would make existing project
// files unreadable.
const uint8_t kProjectSignature[kProjectSignatureBytes] = {
    'Q', 'V', 0x02, 0x00, 0x00, 0x01, 'W', 'O', 'R', 'K', 'T', 'R', 'E', 'E', 0x00, 'p', 'r', 'o', 'j',
    'e', 'c', 't', ' ', 'n', 'o', 'd', 'e', ' ', 't', 'r', 'e', 'e', ' ', 'a', 'r', 'c', 'h', 'i', 'v',
    'e', ';', ' ', 'r', 'e', 'c', 'o', 'r', 'd', 's', ' ', 'f', 'o', 'l', 'l', 'o', 'w', ' ', 'i', 'n',
    ' ', 'p', 'r', 'e', '-', 'o', 'r', 'd', 'e', 'r', '.', 0x00, 0x00, 0x00, 0x00, 0x00,
};

namespace {

// An open marker is followed by the node's own data, then its children, then the close marker. A
// root with one child is stored as FF root FF child 00 00.
constexpr uint8_t kNodeOpen = 0xFF;
constexpr uint8_t kNodeClose = 0x00;
// Far deeper than any project tree (task programs stand at depth 6); a
// deeper stream is refused before the walks over the tree could exhaust the
// stack.
constexpr int kMaxTreeDepth = 32;
// The longest stored file name of one of our own nodes.
constexpr size_t kMaxStoredNameBytes = 255;

constexpr char kOldIoMappingName[] = "建立连接";
constexpr char kLabelSeparator[] = " : ";

constexpr char kInvalidProjectFile[] = "打开了一个无效的工程文件！";
constexpr char kProjectFileMissing[] = "没有找到工程文件:%s。";
constexpr char kSaveFailed[] = "保存文件失败：%s";
constexpr char kSaveAsFailed[] = "工程另存失败！";
constexpr char kSaveAsDone[] = "工程另存完成！";
constexpr char kTaskFileFailed[] = "无法创建任务配置文件:%s。";
constexpr char kInvalidProjectName[] = "工程名称不合法！";
constexpr char kTitleError[] = "错误";
constexpr char kTitleSystemError[] = "系统错误";
constexpr char kTitleInformation[] = "信息";

// Replaces only the first "%s". The value is inserted as plain text, so a percent sign inside a
// path has no effect.
std::string Format(const char* pattern, const std::string& value) {
    std::string out(pattern);
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

std::string RootLabel(const std::string& projectName) {
    return std::string(kLabelProject) + kLabelSeparator + projectName;
}

// An imported library's file: an absolute path of valid GBK, only ever read.
bool IsAbsoluteStoredPath(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\') && ToNativePath(path).has_value();
}

// The file names of a node's own kind, checked on load: our own nodes hold
// bare names (they are joined to the project folder, then written, moved and
// deleted), the system library exactly its path, imports absolute paths.
bool IsStoredFileAllowed(const CProjNode& node) {
    switch (node.m_nType) {
        case NODE_ARRAY_TYPE:
        case NODE_STRUCT_TYPE:
        case NODE_PROGRAM_PART:
        case NODE_IO_MAPPING:
        case NODE_TASK_FOLDER:
        case NODE_GLOBALS: return IsValidBareName(node.m_strFile, kMaxStoredNameBytes);
        case NODE_FB:
        case NODE_FUNCTION:
            // For function blocks and functions m_nParam1 tells the origin, and the origin decides
            // the rule: values from kOriginOwn upwards are the project's own files,
            // kOriginSystemLibrary is allowed for a function block only, and the rest are imports.
            if (node.m_nParam1 >= kOriginOwn) return IsValidBareName(node.m_strFile, kMaxStoredNameBytes);
            if (node.m_nParam1 == kOriginSystemLibrary)
                return node.m_nType == NODE_FB && node.m_strFile == kSystemLibraryFile;
            return IsAbsoluteStoredPath(node.m_strFile);
        default: return true;
    }
}

}  // namespace

// The three interfaces are held as plain pointers and not deleted here, so they must outlive their
// use by the document. Each may be null: the calls on it are then skipped, and without dialogs
// NewProject and OnProjectSaveAs do nothing.
CWkspTreeDoc::CWkspTreeDoc(std::string programDir, IWorkspaceDialogs* dialogs, IDocumentServices* services,
                           IMessageBoxService* boxes)
    : m_pTree(&m_tree),
      m_strProgramDir(std::move(programDir)),
      m_pDialogs(dialogs),
      m_pServices(services),
      m_pBoxes(boxes) {}

CWkspTreeDoc::~CWkspTreeDoc() { DeleteNodeObjects(); }

void CWkspTreeDoc::ShowBox(const std::string& text, const std::string& title, MessageBoxIcon icon) {
    if (m_pBoxes) m_pBoxes->Ask({text, title, icon, MessageBoxButtons::Ok});
}

// m_nodes owns the node, keyed by its own address; the tree stores just the raw pointer. A node
// that fails while being read, before it has a tree item, is therefore still released by the next
// full DeleteNodeObjects.
CProjNode* CWkspTreeDoc::NewNode() {
    auto node = std::make_unique<CProjNode>();
    CProjNode* raw = node.get();
    m_nodes.emplace(raw, std::move(node));
    return raw;
}

void CWkspTreeDoc::DeleteNodeObjects(HTREEITEM item) {
    // The pointers are gathered first because they can no longer be read from the tree once its
    // items are gone. The items are then deleted before the nodes, so the tree does not hold
    // pointers to freed objects.
    std::vector<const CProjNode*> doomed;
    std::function<void(HTREEITEM)> collect = [&](HTREEITEM at) {
        if (const CProjNode* node = m_pTree->GetItemData(at)) doomed.push_back(node);
        for (HTREEITEM child : m_pTree->GetChildren(at)) collect(child);
    };
    if (item == kNoItem) {
        for (HTREEITEM top : m_pTree->GetChildren(kNoItem)) collect(top);
        m_pTree->DeleteAllItems();
        m_nodes.clear();  // nodes not (or no longer) in the tree go too
        return;
    }
    collect(item);
    m_pTree->DeleteItem(item);
    for (const CProjNode* node : doomed) m_nodes.erase(node);
}

void CWkspTreeDoc::DeleteContents() { DeleteNodeObjects(); }

// The letter matters for programs and program parts only, and the same letter gives different
// images for the two: 'F' is 8 for a program and 12 for a part.
int CWkspTreeDoc::GetNodeImage(int32_t nodeType, char letter) {
    switch (nodeType) {
        case NODE_PROJECT: return 0;
        case NODE_DATATYPE_FOLDER:
        case NODE_PROGRAM_FOLDER:
        case NODE_FB_FOLDER:
        case NODE_FUNCTION_FOLDER:
        case NODE_CONFIG_FOLDER:
        case NODE_IO_FOLDER:
        case NODE_RESOURCE_FOLDER: return 1;
        case NODE_ARRAY_TYPE: return 17;
        case NODE_STRUCT_TYPE: return 18;
        // An unknown letter falls back to 10, the image of 'S'; for a part the fallback is 11, an
        // image of its own.
        case NODE_PROGRAM: return letter == 'S' ? 10 : letter == 'F' ? 8 : letter == 'L' ? 7 : 10;
        case NODE_PROGRAM_PART: return letter == 'S' ? 13 : letter == 'F' ? 12 : letter == 'L' ? 14 : 11;
        case NODE_FB: return 28;
        case NODE_FUNCTION: return 29;
        case NODE_IO_MAPPING: return 23;
        case NODE_TASK_FOLDER: return 9;
        case NODE_TASK: return 22;
        case NODE_TASK_PROGRAM: return 16;
        case NODE_GLOBALS: return 33;
        // Types above NODE_GLOBALS get image 2; other values not listed get 0.
        default: return nodeType > NODE_GLOBALS ? 2 : 0;
    }
}

namespace {

// A part keeps the letter itself in the low byte of m_nParam1, whereas a program keeps a number. A
// part with 0x53 gives 'S' and image 13; a program with 3 gives 'F' and image 8.
char ImageLetter(const CProjNode& node) {
    if (node.m_nType == NODE_PROGRAM_PART) return static_cast<char>(node.m_nParam1 & 0xFF);
    if (node.m_nType == NODE_PROGRAM) {
        switch (node.m_nParam1) {
            case 1: return 'S';
            case 3: return 'F';
            case 4: return 'L';
            default: return 'N';
        }
    }
    return 'N';
}

}  // namespace

// ---- The project file ----

bool CWkspTreeDoc::WriteNodeTree(CArchive& ar, HTREEITEM item) {
    if (!m_pTree) return false;
    // kNoItem stands for the root, so a call without an item writes the whole tree; an empty tree
    // gives false.
    if (item == kNoItem) item = m_pTree->GetRootItem();
    if (item == kNoItem) return false;
    if (CProjNode* node = m_pTree->GetItemData(item)) {
        ar.WriteU8(kNodeOpen);
        node->Serialize(ar);
    }
    // Children go between their parent's data and its close marker. Parentage is stored by this
    // nesting alone, and sibling order is the order in the tree.
    for (HTREEITEM child : m_pTree->GetChildren(item))
        if (!WriteNodeTree(ar, child)) return false;
    ar.WriteU8(kNodeClose);
    return true;
}

bool CWkspTreeDoc::ReadNodeTree(CArchive& ar) {
    if (!m_pTree) return false;
    // current is the item whose children are being read. For FF root FF child 00 00 it goes from
    // kNoItem to root, to child, back to root and to kNoItem, which ends the loop.
    HTREEITEM current = kNoItem;
    bool any = false;
    int depth = 0;
    for (;;) {
        uint8_t marker = ar.ReadU8();
        if (marker == kNodeClose) {
            // A stream closed before its first node holds no project.
            if (!any) return false;
            current = m_pTree->GetParentItem(current);
            --depth;
        } else if (marker == kNodeOpen) {
            // depth counts the nodes still open, so 32 nested levels are accepted and the 33rd is
            // refused before a node is created for it.
            if (++depth > kMaxTreeDepth) return false;
            CProjNode* node = NewNode();
            node->Serialize(ar);
            // The node takes the current label, so that searches for kLabelIoMapping, such as the
            // one in SaveAsInto, find it.
            if (node->m_strName == kOldIoMappingName) node->m_strName = kLabelIoMapping;
            int image = GetNodeImage(node->m_nType, ImageLetter(*node));
            // The first node is the root, and only its label gets the project name; its m_strName
            // stays as stored. m_strProjectName must therefore be set before loading.
            std::string label = any ? node->m_strName : node->m_strName + kLabelSeparator + m_strProjectName;
            HTREEITEM item = m_pTree->InsertItem(label, image, current, kInsertLast);
            m_pTree->SetItemData(item, node);
            current = item;
            any = true;
        } else {
            return false;
        }
        // Only the close of the root leads back to kNoItem, since an open marker makes the new
        // item current.
        if (current == kNoItem) {
            m_pTree->Expand(m_pTree->GetRootItem());
            return true;
        }
    }
}

// Runs once the tree is complete and stops at the first node whose file name does not suit its
// type. One such node makes the whole project fail to load.
bool CWkspTreeDoc::CheckStoredNames() const {
    std::function<bool(HTREEITEM)> check = [&](HTREEITEM item) {
        const CProjNode* node = m_pTree->GetItemData(item);
        if (node && !IsStoredFileAllowed(*node)) return false;
        for (HTREEITEM child : m_pTree->GetChildren(item))
            if (!check(child)) return false;
        return true;
    };
    return check(m_pTree->GetRootItem());
}

void CWkspTreeDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.Write(kProjectSignature, kProjectSignatureBytes);
        // Storing reports failure by an exception; loading reports it through m_bLoadFailed, which
        // callers must test after the call.
        if (!WriteNodeTree(ar)) throw CArchiveException(CArchiveException::genericException);
        return;
    }
    m_bLoadFailed = false;
    uint8_t signature[kProjectSignatureBytes];
    try {
        // A file shorter than the signature makes the read throw, and counts as a failed load like
        // a wrong signature.
        ar.Read(signature, sizeof signature);
    } catch (const CArchiveException&) {
        m_bLoadFailed = true;
        return;
    }
    if (std::memcmp(signature, kProjectSignature, sizeof signature) != 0) {
        m_bLoadFailed = true;
        return;
    }
    // The names are checked only if the tree was read to its end. After a failure the nodes read
    // so far stay in the tree, and OpenProject removes them through ClearProjectState.
    try {
        // Bytes after the root's close are not read.
        m_bLoadFailed = !ReadNodeTree(ar) || !CheckStoredNames();
    } catch (const CArchiveException&) {
        m_bLoadFailed = true;
    }
}

// ---- The tree of a new project ----

HTREEITEM CWkspTreeDoc::AddNode(HTREEITEM parent, const std::string& name, int32_t type, const std::string& file,
                                int32_t param1, int32_t param2) {
    CProjNode* node = NewNode();
    node->m_strName = name;
    node->m_nType = type;
    node->m_strFile = file;
    node->m_nParam1 = param1;
    node->m_nParam2 = param2;
    // A node without a parent is the root and shows the project name in its label, as in
    // ReadNodeTree; m_strName keeps the bare name in both cases.
    std::string label = parent == kNoItem ? RootLabel(m_strProjectName) : name;
    HTREEITEM item = m_pTree->InsertItem(label, GetNodeImage(type, 'N'), parent, kInsertLast);
    m_pTree->SetItemData(item, node);
    return item;
}

bool CWkspTreeDoc::BuildDefaultTree() {
    // Folder and name of the project must already be set. For a project "Demo" the mapping node
    // gets "Demo.cxt" and the globals node "Demo_GV.st".
    const std::string& p = m_strProjectName;
    HTREEITEM root = AddNode(kNoItem, kLabelProject, NODE_PROJECT, "");
    AddNode(root, kLabelDataTypes, NODE_DATATYPE_FOLDER, "", -1);
    AddNode(root, kLabelPrograms, NODE_PROGRAM_FOLDER, "", -1);
    HTREEITEM fbs = AddNode(root, kLabelFunctionBlocks, NODE_FB_FOLDER, "", 0);
    AddNode(fbs, kLabelSystemLibrary, NODE_FB, kSystemLibraryFile, 0, 0);
    AddNode(root, kLabelFunctions, NODE_FUNCTION_FOLDER, "", -1);
    HTREEITEM config = AddNode(root, kLabelConfiguration, NODE_CONFIG_FOLDER, "");
    HTREEITEM io = AddNode(config, kLabelIo, NODE_IO_FOLDER, "");
    AddNode(io, kLabelIoMapping, NODE_IO_MAPPING, p + ".cxt");
    HTREEITEM resources = AddNode(config, kLabelResources, NODE_RESOURCE_FOLDER, "");
    AddNode(resources, kLabelTasks, NODE_TASK_FOLDER, TaskConfigFileName(p), 0);
    std::string globals = p + "_GV.st";
    AddNode(resources, kLabelGlobals, NODE_GLOBALS, globals);
    // Only the globals document is requested here. The task file is written by WriteTaskConfig at
    // the first save, and the mapping node merely holds its file name for now.
    if (m_pServices) m_pServices->CreatePouDocument(m_strProjectDir + globals, "", "", NODE_GLOBALS, 0, 1, false);
    m_pTree->Expand(root);
    SetModifiedFlag();
    return true;
}

// ---- Finding nodes ----

HTREEITEM CWkspTreeDoc::FindNodeByName(HTREEITEM start, const std::string& label) const {
    // A negative type turns the type filter off.
    return FindNodeByName(start, label, -1);
}

// Searches depth first and returns the first match in pre-order. The comparison uses m_strName,
// not the displayed text, so the root is found without its project name suffix. An item without a
// node ends the search of its branch.
HTREEITEM CWkspTreeDoc::FindNodeByName(HTREEITEM start, const std::string& label, int32_t nodeType) const {
    if (start == kNoItem) start = m_pTree->GetRootItem();
    const CProjNode* node = m_pTree->GetItemData(start);
    if (!node) return kNoItem;
    if (node->m_strName == label && (nodeType < 0 || node->m_nType == nodeType)) return start;
    for (HTREEITEM child : m_pTree->GetChildren(start))
        if (HTREEITEM found = FindNodeByName(child, label, nodeType)) return found;
    return kNoItem;
}

// ---- The task-configuration file ----

int CWkspTreeDoc::WriteTaskConfig() {
    // The return value is 0 in every case: a tree without a task folder is skipped quietly, and a
    // failed write shows only as an error box.
    HTREEITEM folder = FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER);
    if (folder == kNoItem) return 0;
    std::vector<TaskBlock> blocks;
    for (HTREEITEM taskItem : m_pTree->GetChildren(folder)) {
        const CProjNode* task = m_pTree->GetItemData(taskItem);
        if (!task || task->m_nType != NODE_TASK) continue;
        TaskBlock block;
        block.task.SetName(task->m_strName);
        // The meaning of the parameters depends on the node type: m_nParam2 is the priority of a
        // task but the id of a program below it. The casts keep the bits, so -1 would be written
        // as 4294967295.
        block.task.interval = static_cast<uint32_t>(task->m_nParam1);
        block.task.priority = static_cast<uint32_t>(task->m_nParam2);
        block.task.stack = static_cast<uint32_t>(task->m_nParam3);
        for (HTREEITEM programItem : m_pTree->GetChildren(taskItem)) {
            const CProjNode* program = m_pTree->GetItemData(programItem);
            if (!program) continue;
            TaskProgramRecord record;
            record.SetName(program->m_strName);
            record.id = static_cast<uint32_t>(program->m_nParam2);
            block.programs.push_back(record);
        }
        blocks.push_back(std::move(block));
    }
    // The folder surely has a node here, because FindNodeByName matches only items that have one.
    // With no tasks below it the file is still written, from an empty list.
    std::string path = m_strProjectDir + m_pTree->GetItemData(folder)->m_strFile;
    if (!WriteFileAtomic(path, EncodeTaskConfig(blocks)))
        ShowBox(Format(kTaskFileFailed, path), kTitleSystemError, MessageBoxIcon::Error);
    return 0;
}

// ---- The project's life ----

void CWkspTreeDoc::ClearProjectState() {
    // Nothing is saved on this path. Clearing m_bProjectOpen also keeps a following OpenProject or
    // NewProject from calling CloseProject on the dropped project.
    DeleteNodeObjects();
    m_strProjectDir.clear();
    m_strProjectName.clear();
    ClearPathName();
    SetModifiedFlag(false);
    m_bProjectOpen = false;
}

bool CWkspTreeDoc::SaveProject() {
    // The task file comes first, and its failure does not stop the project file from being saved.
    // The path must be set beforehand, since the project is saved to GetPathName().
    WriteTaskConfig();
    if (OnSaveDocument(GetPathName())) return true;
    ShowBox(Format(kSaveFailed, GetPathName()), kTitleError, MessageBoxIcon::Error);
    return false;
}

bool CWkspTreeDoc::CloseProject() {
    // False also means that no project was open, so callers test m_bProjectOpen before they take
    // false as a refusal.
    if (!m_bProjectOpen) return false;
    if (IsModified()) SaveProject();
    // A false result here leaves the project open with its tree intact, which is why this step
    // comes before documents are closed and nodes deleted.
    if (m_pServices && !m_pServices->SaveAllModified()) return false;
    if (m_pServices) m_pServices->CloseAllDocuments();
    if (m_pTree->GetCount()) DeleteNodeObjects();
    if (m_pServices) m_pServices->ShowDocumentMenu(false);
    m_bProjectOpen = false;
    return true;
}

void CWkspTreeDoc::NewProject() {
    if (!m_pDialogs) return;
    std::optional<NewProjectChoice> choice = m_pDialogs->RunNewProjectDialog(NewProjectMode::New);
    if (!choice) return;
    if (!IsValidProjectName(choice->name)) {
        ShowBox(kInvalidProjectName, kTitleError, MessageBoxIcon::Error);
        return;
    }
    // baseFolder must end with a slash, as none is added: "/work/" and "Demo" give "/work/Demo/",
    // and later "/work/Demo/Demo.qvp".
    std::string dir = choice->baseFolder + choice->name + "/";
    if (m_bProjectOpen && !CloseProject()) {
        // The folder the dialog has just made goes again, if it is still empty.
        RemoveEmptyDirectory(dir);
        return;
    }
    OnNewDocument();
    // Folder and name come before BuildDefaultTree, which makes the root label and the file names
    // from them. The path comes before SaveProject, which saves to it.
    m_strProjectDir = dir;
    m_strProjectName = choice->name;
    BuildDefaultTree();
    std::string path = dir + choice->name + ".qvp";
    SetPathName(path, false);
    if (m_pServices) m_pServices->AddToRecentFiles(path);
    if (!SaveProject()) {
        ClearProjectState();
        return;
    }
    if (m_pServices) m_pServices->ShowDocumentMenu(true);
    // The project counts as open only after its first save has succeeded; until then a failure
    // simply clears the state.
    m_bProjectOpen = true;
}

bool CWkspTreeDoc::OpenProject(const std::string& path) {
    // If the present project refuses to close, it stays open and the new path is not touched.
    if (m_bProjectOpen && !CloseProject()) return false;
    // The optional lets the archive be constructed inside the try block and still be used after
    // it.
    std::optional<CArchive> ar;
    try {
        ar.emplace(path, CArchive::load);
    } catch (const CFileException&) {
        ShowBox(Format(kProjectFileMissing, path), kTitleSystemError, MessageBoxIcon::Error);
        ClearProjectState();
        return false;
    }
    // A file no longer than the signature cannot hold a node, so it is refused before any reading.
    if (ar->GetRemaining() <= kProjectSignatureBytes) {
        ShowBox(kInvalidProjectFile, kTitleError, MessageBoxIcon::Error);
        ClearProjectState();
        return false;
    }
    // "/work/Demo/Demo.qvp" gives the folder "/work/Demo/" and the name "Demo". A path without a
    // slash leaves the folder empty. The last four characters are cut off whatever they are, and a
    // file name shorter than that gives an empty project name.
    size_t slash = path.find_last_of('/');
    m_strProjectDir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = path.substr(m_strProjectDir.size());
    m_strProjectName = file.size() >= 4 ? file.substr(0, file.size() - 4) : std::string();
    // The tree must be empty before Serialize, because ReadNodeTree inserts the root at the top
    // level and would otherwise add a second one.
    DeleteContents();
    Serialize(*ar);
    if (m_bLoadFailed) {
        ShowBox(kInvalidProjectFile, kTitleError, MessageBoxIcon::Error);
        ClearProjectState();
        return false;
    }
    SetModifiedFlag(false);
    SetPathName(path, false);
    if (m_pServices) {
        m_pServices->AddToRecentFiles(path);
        m_pServices->ShowDocumentMenu(true);
        m_pServices->RefreshVariableWorksheet();
    }
    m_bProjectOpen = true;
    return true;
}

// Copies the project's files and then renames those that carry the project name. The nodes' file
// names change in memory along the way, so after false the caller has to discard the tree as well
// as the new folder.
bool CWkspTreeDoc::SaveAsInto(const std::string& newDir, const std::string& newName) {
    const std::string oldDir = m_strProjectDir;
    const std::string oldName = m_strProjectName;
    std::optional<std::vector<std::string>> files = ListPlainFiles(oldDir);
    if (!files) return false;
    for (const std::string& file : *files) CopyFileNoReplace(oldDir + file, newDir + file);
    // With the same name in another base folder the copied files already have their right names.
    if (newName == oldName) return true;

    // The IO mapping exists only once the mapping was first saved.
    if (HTREEITEM io = FindNodeByName(kNoItem, kLabelIoMapping, NODE_IO_MAPPING)) {
        CProjNode* node = GetNode(io);
        MoveFileNoReplace(newDir + node->m_strFile, newDir + newName + ".cxt");
        node->m_strFile = newName + ".cxt";
    }
    struct Rename {
        const char* label;
        int32_t type;
        std::string file;
    };
    const Rename renames[] = {
        {kLabelTasks, NODE_TASK_FOLDER, TaskConfigFileName(newName)},
        {kLabelGlobals, NODE_GLOBALS, newName + "_GV.st"},
    };
    // Both files must be present in the copy, so a failed move ends the whole operation. From
    // "Demo" to "Copy", "Demo_GV.st" becomes "Copy_GV.st". The node is changed only after its file
    // was moved.
    for (const Rename& rename : renames) {
        HTREEITEM item = FindNodeByName(kNoItem, rename.label, rename.type);
        if (!item) continue;
        CProjNode* node = GetNode(item);
        if (!MoveFileNoReplace(newDir + node->m_strFile, newDir + rename.file)) return false;
        node->m_strFile = rename.file;
    }
    if (!MoveFileNoReplace(newDir + oldName + ".qvp", newDir + newName + ".qvp")) return false;
    // Only the displayed text contains the project name, so the root's node needs no change.
    m_pTree->SetItemText(m_pTree->GetRootItem(), RootLabel(newName));
    return true;
}

void CWkspTreeDoc::OnProjectSaveAs() {
    if (!m_pDialogs || !m_bProjectOpen) return;
    std::optional<NewProjectChoice> choice = m_pDialogs->RunNewProjectDialog(NewProjectMode::SaveAs);
    if (!choice) return;
    if (!IsValidProjectName(choice->name)) {
        ShowBox(kInvalidProjectName, kTitleError, MessageBoxIcon::Error);
        return;
    }
    const std::string newDir = choice->baseFolder + choice->name + "/";
    const std::string newPath = newDir + choice->name + ".qvp";
    // A copy is needed because ClearProjectState clears the path before the old project is opened
    // again.
    const std::string oldPath = GetPathName();
    // Modified editor documents are saved first, so that the copy has them.
    if (m_pServices && !m_pServices->SaveAllModified()) {
        RemoveTree(newDir);
        return;
    }
    // Up to this point the tree is unchanged, so backing out only has to remove the new folder and
    // needs no reload.
    if (!ListPlainFiles(m_strProjectDir)) {
        RemoveTree(newDir);
        return;
    }
    bool done = SaveAsInto(newDir, choice->name);
    if (done) {
        // The switch to the new folder waits until SaveAsInto is done, since that still reads the
        // old folder and name. WriteTaskConfig then joins the new folder with the file name
        // already changed in the node.
        m_strProjectDir = newDir;
        m_strProjectName = choice->name;
        SetPathName(newPath, false);
        WriteTaskConfig();
        done = OnSaveDocument(newPath);
    }
    if (!done) {
        RemoveTree(newDir);
        ShowBox(kSaveAsFailed, kTitleError, MessageBoxIcon::Error);
        // The tree in memory carries new names: drop it unsaved and read the
        // old project again.
        ClearProjectState();
        // m_bProjectOpen is false by now, so this call goes straight to reading and does not save
        // the renamed tree over the old project.
        OpenProject(oldPath);
        return;
    }
    if (m_pServices) {
        m_pServices->AddToRecentFiles(newPath);
        // The editors show the old project's files.
        m_pServices->CloseAllDocuments();
    }
    ShowBox(kSaveAsDone, kTitleInformation, MessageBoxIcon::Information);
}

}  // namespace plc
