// The project tree's operations: adding, deleting and renaming POUs with
// their files, tasks and their programs, opening nodes, and the lookups the
// rest of the workbench makes in the project.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/FileSystem.h"
#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"

namespace plc {

namespace {

// Both limits are also written out as digits in the message texts below, so a changed limit needs
// its message changed too.
constexpr int32_t kMaxTasks = 5;
constexpr int32_t kMaxTaskPrograms = 5;

constexpr char kTitleWarning[] = "警告";
constexpr char kTitleError[] = "错误";
constexpr char kTitleSystemError[] = "系统错误";
constexpr char kTooManyTasks[] = "最多只能插入5个任务！";
constexpr char kTooManyPrograms[] = "每个任务最多只能插入5个程序！";
constexpr char kDuplicateTask[] = "已经存在一个同名的任务！";
constexpr char kDuplicateTaskProgram[] = "该程序在该任务中的配置已经存在！";
constexpr char kDuplicateSibling[] = "已经有同名节点存在！";
constexpr char kConfirmDelete[] = "删除该节点数据将是不可恢复的，你真的要删除吗？";
constexpr char kInsertFailed[] = "插入功能失败";
constexpr char kSystemLibraryMissing[] = "装载系统库失败！";
// Fill puts the structure's name in the single %s; AddPouNode passes the result on as the new
// document's text.
constexpr char kStructTemplate[] = "TYPE\n%s:STRUCT\n\n\t(*请修改结构*)\n\nEND_STRUCT\nEND_TYPE\n";

struct PouKind {
    const char* folder;
    int32_t folderType;
    // A pattern for Fill that turns the name into a file name: a function block Pump gets
    // Pump_B.st. PartFileName repeats these patterns for renaming, so the two must stay alike.
    const char* pattern;
    const char* duplicate;
};

// Indexed by the kind given to AddPouNode, so the order is fixed: 0 data types, 1 programs, 2
// function blocks, 3 functions. The menu and OnTreeCommand pass these numbers.
const PouKind kPouKinds[] = {
    {kLabelDataTypes, NODE_DATATYPE_FOLDER, "%s_D.st", "已经有同名数组或数据结构存在！"},
    {kLabelPrograms, NODE_PROGRAM_FOLDER, "%s_PV.st", "已经有同名程序存在！"},
    {kLabelFunctionBlocks, NODE_FB_FOLDER, "%s_B.st", "已经有同名功能块存在！"},
    {kLabelFunctions, NODE_FUNCTION_FOLDER, "%s_F.st", "已经有同名功能存在！"},
};

// Replaces the first %s with a and each later one with b; other characters are copied as they are.
// Fill("%s_PD%s", "Main", ".lad") gives Main_PD.lad. Inserted text is not scanned again, so a % in
// a name does no harm.
std::string Fill(const char* pattern, const std::string& a, const std::string& b = "") {
    std::string out;
    int n = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += n++ == 0 ? a : b;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Upper-cases ASCII letters only, so that GBK trail bytes stay as they are.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// GBK byte order: bytes compared unsigned.
int CompareBytes(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    // memcmp compares bytes as unsigned, so a lead byte such as 0xB0 sorts after all ASCII
    // letters; a plain char comparison could put it before them where char is signed.
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c;
    // With an equal common part the shorter string comes first: AB before ABC.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Languages 3 and 4 have their own body files and any other value means .st. BodyLetter makes the
// same choice for the letter kept in the part node, so a new language has to be added to both.
const char* BodyExtension(int32_t language) {
    switch (language) {
        case 3: return ".fbd";
        case 4: return ".lad";
        default: return ".st";
    }
}

char BodyLetter(int32_t language) {
    switch (language) {
        case 3: return 'F';
        case 4: return 'L';
        default: return 'S';
    }
}

// Turns the letter stored in a part node's m_nParam1 into the part kind given to
// SetDocumentIdentity. The declaration part's V falls to the default and gives 0, the kind
// AddProgram creates it with.
int32_t PartKindOfLetter(char letter) {
    switch (letter) {
        case 'F': return 3;
        case 'L': return 4;
        case 'S': return 2;
        default: return 0;
    }
}

// Tells whether the node's file belongs to the project, which decides if DeleteNode may remove the
// file and if RenameNode may move it. Function blocks and functions are judged by their origin,
// while arrays and structures count as own whatever m_nParam1 holds. Programs and tasks give
// false, and the callers handle them in separate branches.
bool IsOwnPou(const CProjNode& node) {
    if (node.m_nType == NODE_FB || node.m_nType == NODE_FUNCTION) return node.m_nParam1 >= kOriginOwn;
    return node.m_nType == NODE_ARRAY_TYPE || node.m_nType == NODE_STRUCT_TYPE;
}

// Strips spaces only, not tabs. A string of nothing but spaces becomes empty, which RenameNode
// treats as no new name.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace

MessageBoxAnswer CWkspTreeDoc::Ask(const std::string& text, const std::string& title, MessageBoxIcon icon,
                                   MessageBoxButtons buttons) {
    // Without a message box service the answer is Cancel, so DeleteNode, which goes on only after
    // Yes, deletes nothing.
    if (!m_pBoxes) return MessageBoxAnswer::Cancel;
    return m_pBoxes->Ask({text, title, icon, buttons});
}

// ---- Searches and counters ----

HTREEITEM CWkspTreeDoc::FindInsertPosition(HTREEITEM folder, const std::string& name) const {
    const std::string upper = UpperAscii(name);
    // Stays kInsertFirst when no child sorts before the name, which includes an empty folder. That
    // value differs from kNoItem, so callers can tell it from a duplicate.
    HTREEITEM after = kInsertFirst;
    for (HTREEITEM child : m_pTree->GetChildren(folder)) {
        const CProjNode* node = GetNode(child);
        std::string other = UpperAscii(node ? node->m_strName : m_pTree->GetItemText(child));
        // Every child is compared, without stopping at the first larger one, because dragging can
        // leave a folder out of order. With children A, C, B the name BA goes after B, the last
        // smaller one, and a duplicate further down is still found.
        int c = CompareBytes(other, upper);
        if (c == 0) return kNoItem;
        if (c < 0) after = child;
    }
    return after;
}

int32_t CWkspTreeDoc::NextFreeId(HTREEITEM folder, int32_t largestId) const {
    // An emptied folder carries -1 as its largest ID, set from GetMaxChildId, so numbering starts
    // again at 0.
    if (!m_pTree->IsItem(folder) || largestId < 0) return 0;
    // The children's IDs, not a table up to the largest: a stored folder
    // parameter may be any number.
    std::vector<int32_t> used;
    for (HTREEITEM child : m_pTree->GetChildren(folder))
        if (const CProjNode* node = GetNode(child)) used.push_back(node->m_nParam2);
    std::sort(used.begin(), used.end());
    int32_t id = 0;
    // Walks the sorted IDs while they match the count. With IDs 0, 1, 3 and largest 3, id moves to
    // 1 and then 2, meets 3 and stops, so 2 is handed out again. With 0, 1, 2 and largest 2 there
    // is no gap and the result is 3. Negative and repeated IDs are below id and are skipped.
    for (int32_t u : used) {
        if (u < id) continue;
        if (u > id) break;
        if (id == largestId) return largestId + 1;
        ++id;
    }
    return id <= largestId ? id : largestId + 1;
}

int32_t CWkspTreeDoc::GetMaxChildId(HTREEITEM folder) const {
    // -2 means that folder is not an item; -1 means it is one but has no child with an ID of 0 or
    // more.
    if (!m_pTree->IsItem(folder)) return -2;
    int32_t largest = -1;
    for (HTREEITEM child : m_pTree->GetChildren(folder))
        if (const CProjNode* node = GetNode(child)) largest = std::max(largest, node->m_nParam2);
    return largest;
}

// Deletes a task, or one program entry of a task, and lowers the count kept in the parent node. It
// writes neither the project nor the task configuration; that is left to the caller. False means
// nothing was deleted.
bool CWkspTreeDoc::RemoveTaskEntry(HTREEITEM item, bool isTask) {
    HTREEITEM parent = m_pTree->GetParentItem(item);
    CProjNode* parentNode = GetNode(parent);
    if (!m_pTree->IsItem(item) || !parentNode) return false;
    // The task folder counts its tasks in m_nParam1, a task its programs in m_nParam4. InsertTask
    // and AddProgramToTask raise the same two fields and test them against the limits, so they
    // must keep step with the tree.
    int32_t* counter = isTask ? &parentNode->m_nParam1 : &parentNode->m_nParam4;
    if (!isTask && parentNode->m_nParam4 <= 1) {
        // The task's last program takes the task with it.
        item = parent;
        parent = m_pTree->GetParentItem(item);
        parentNode = GetNode(parent);
        if (!parentNode) return false;
        // The task goes now, so the count to lower is the folder's and no longer the task's own,
        // which disappears with its node.
        counter = &parentNode->m_nParam1;
    }
    // The counter lies in the parent's node, outside the subtree being deleted, so it can still be
    // used on the next line.
    DeleteNodeObjects(item);
    --*counter;
    return true;
}

// ---- Adding ----

void CWkspTreeDoc::AddPouNode(int kind) {
    // The kind is checked here because it indexes kPouKinds below.
    if (IsTreeLocked() || kind < 0 || kind > 3 || !m_pDialogs) return;
    HTREEITEM folder = m_pTree->GetSelectedItem();
    CProjNode* folderNode = GetNode(folder);
    if (!folderNode) return;
    const PouKind& pk = kPouKinds[kind];
    std::optional<InsertPouChoice> choice = m_pDialogs->RunInsertPouDialog(kind);
    if (!choice) return;
    // The position search doubles as the duplicate check, and it runs before the wizard or
    // definition dialog so that the user does not fill those in for a name already taken.
    HTREEITEM after = FindInsertPosition(folder, choice->name);
    if (after == kNoItem) {
        Ask(pk.duplicate, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        return;
    }
    // The folder's m_nParam1 holds the largest ID given out in it, the upper bound for the search
    // for a gap.
    int32_t id = NextFreeId(folder, folderNode->m_nParam1);
    // Programs leave here: they consist of a node with two part nodes and two files, where the
    // other kinds have one node and one file.
    if (kind == 1) {
        AddProgram(folder, after, *choice, id);
        return;
    }
    std::string text;
    int32_t type = 0;
    if (kind == 0) {
        if (choice->isArray) {
            std::optional<std::string> arrayType = m_pDialogs->RunArrayWizard(choice->name);
            // Cancelling a second dialog returns before NewNode, so no node has to be taken back.
            if (!arrayType) return;
            text = Fill("TYPE\n\t%s:%s\nEND_TYPE\n", choice->name, *arrayType);
            type = NODE_ARRAY_TYPE;
        } else {
            text = Fill(kStructTemplate, choice->name);
            type = NODE_STRUCT_TYPE;
        }
    } else {
        std::optional<std::string> decl = m_pDialogs->RunDefinitionDialog(kind == 2, choice->name);
        if (!decl) return;
        text = *decl;
        type = kind == 2 ? NODE_FB : NODE_FUNCTION;
    }
    CProjNode* node = NewNode();
    node->m_strName = choice->name;
    node->m_nType = type;
    node->m_strFile = Fill(pk.pattern, choice->name);
    // For function blocks and functions this is the origin. GetPouFileList looks for files of
    // nodes with 1 or more here in the project directory, which is where the document is created
    // below.
    node->m_nParam1 = 1;
    node->m_nParam2 = id;
    HTREEITEM item = m_pTree->InsertItem(choice->name, GetNodeImage(type, 'N'), folder, after);
    if (item == kNoItem) {
        // The node never got an item, so nothing in the tree leads to it; it is taken out of
        // m_nodes at once.
        m_nodes.erase(node);
        return;
    }
    m_pTree->SetItemData(item, node);
    if (m_pServices)
        m_pServices->CreatePouDocument(m_strProjectDir + node->m_strFile, node->m_strName, text, type, id, 2, true);
    m_pTree->Expand(folder);
    // Raised only when the ID is a new maximum. An ID that filled a gap, such as 2 among 0, 1, 3,
    // leaves the folder at 3.
    if (folderNode->m_nParam1 < id) folderNode->m_nParam1 = id;
    SaveProject();
}

// Adds the program node, its declaration part and its body part with their files. AddPouNode has
// already checked the name and found the position and ID. The folder's largest ID is raised only
// when both parts are in place.
bool CWkspTreeDoc::AddProgram(HTREEITEM folder, HTREEITEM after, const InsertPouChoice& choice, int32_t id) {
    CProjNode* folderNode = GetNode(folder);
    // Any language other than 3 and 4 is stored as 1, which BodyExtension and BodyLetter map to
    // .st and S.
    int32_t language = choice.language == 3 || choice.language == 4 ? choice.language : 1;
    CProjNode* program = NewNode();
    program->m_strName = choice.name;
    program->m_nType = NODE_PROGRAM;
    program->m_nParam1 = language;
    program->m_nParam2 = id;
    HTREEITEM item = m_pTree->InsertItem(choice.name, GetNodeImage(NODE_PROGRAM, BodyLetter(language)), folder, after);
    if (item == kNoItem) {
        m_nodes.erase(program);
        return false;
    }
    m_pTree->SetItemData(item, program);
    m_pTree->Expand(folder);
    struct Part {
        std::string file;
        char letter;
        int32_t partKind;
    };
    // For a program Main in language 4 this gives Main_PV.st with letter V and Main_PD.lad with
    // letter L. Later code finds the declarations by the V and takes another part as the body.
    const Part parts[] = {
        {Fill("%s_PV.st", choice.name), 'V', 0},
        {Fill("%s_PD%s", choice.name, BodyExtension(language)), BodyLetter(language), 2},
    };
    for (const Part& p : parts) {
        CProjNode* part = NewNode();
        part->m_strName = choice.name;
        part->m_nType = NODE_PROGRAM_PART;
        part->m_strFile = p.file;
        // The letter is stored as a number; readers mask it with 0xFF before comparing or casting
        // back.
        part->m_nParam1 = static_cast<unsigned char>(p.letter);
        HTREEITEM partItem = m_pTree->InsertItem(choice.name, GetNodeImage(NODE_PROGRAM_PART, p.letter), item, kInsertLast);
        if (partItem == kNoItem) {
            m_nodes.erase(part);
            // Takes the program back together with a part already attached, so no program is left
            // in the tree with only one of its two parts.
            DeleteNodeObjects(item);
            SaveProject();
            return false;
        }
        m_pTree->SetItemData(partItem, part);
        if (m_pServices)
            m_pServices->CreatePouDocument(m_strProjectDir + p.file, choice.name, "", NODE_PROGRAM_PART, id, p.partKind,
                                           true);
    }
    m_pTree->Expand(item);
    if (folderNode->m_nParam1 < id) folderNode->m_nParam1 = id;
    SaveProject();
    return true;
}

// ---- Deleting ----

void CWkspTreeDoc::DeleteNode() {
    if (IsTreeLocked()) return;
    HTREEITEM item = m_pTree->GetSelectedItem();
    CProjNode* node = GetNode(item);
    if (!node) return;
    if (Ask(kConfirmDelete, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
        return;
    HTREEITEM folder = m_pTree->GetParentItem(item);
    // Called after the item is gone, so that its ID no longer counts. With IDs 0, 1, 4, deleting 4
    // lowers the folder to 1, while deleting 1 leaves it at 4 and makes 1 a gap for NextFreeId.
    // Deleting the last child gives -1.
    auto lowerFolderId = [&](int32_t id) {
        CProjNode* folderNode = GetNode(folder);
        if (folderNode && folderNode->m_nParam1 == id) folderNode->m_nParam1 = GetMaxChildId(folder);
    };
    switch (node->m_nType) {
        case NODE_ARRAY_TYPE:
        case NODE_STRUCT_TYPE:
        case NODE_FB:
        case NODE_FUNCTION: {
            // Copied first, because lowerFolderId needs the ID after DeleteNodeObjects has removed
            // the node.
            const int32_t id = node->m_nParam2;
            // Imported and system-library files are never ours to remove.
            if (IsOwnPou(*node)) {
                std::string path = m_strProjectDir + node->m_strFile;
                if (m_pServices) m_pServices->CloseDocumentByPath(path);
                // A file that is already missing does not stop the deletion. One that exists but
                // cannot be removed does: the node stays, so the project still lists the file. The
                // document is closed first so that no editor is left open on a removed file.
                if (FileExists(path) && !RemoveFile(path)) {
                    SaveProject();
                    return;
                }
            }
            DeleteNodeObjects(item);
            lowerFolderId(id);
            break;
        }
        case NODE_PROGRAM: {
            const std::string name = node->m_strName;
            const int32_t id = node->m_nParam2;
            if (HTREEITEM tasks = FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER)) {
                // The scan starts over after each removal, because RemoveTaskEntry changes the
                // child lists being walked and may delete the whole task. If Main is the only
                // program of one task and one of two in another, the first pass removes the first
                // task, the second pass removes the entry in the other, and the third finds
                // nothing and ends.
                bool removed = true;
                while (removed) {
                    removed = false;
                    for (HTREEITEM task : m_pTree->GetChildren(tasks)) {
                        for (HTREEITEM tp : m_pTree->GetChildren(task)) {
                            const CProjNode* tpNode = GetNode(tp);
                            if (!tpNode || tpNode->m_strName != name) continue;
                            if (!RemoveTaskEntry(tp, false)) return;
                            removed = true;
                            break;
                        }
                        if (removed) break;
                    }
                }
            }
            // The part files are handled while their nodes still exist, since the paths come from
            // those nodes. A file that cannot be removed does not keep the program in the tree,
            // unlike the single-file types above.
            for (HTREEITEM partItem : m_pTree->GetChildren(item)) {
                const CProjNode* part = GetNode(partItem);
                if (!part) continue;
                std::string path = m_strProjectDir + part->m_strFile;
                if (m_pServices) m_pServices->CloseDocumentByPath(path);
                RemoveFile(path);
            }
            DeleteNodeObjects(item);
            lowerFolderId(id);
            break;
        }
        case NODE_TASK:
            // The task configuration is written only when an entry was really removed. For a task
            // program this may have removed the task as well.
            if (RemoveTaskEntry(item, true)) WriteTaskConfig();
            break;
        case NODE_TASK_PROGRAM:
            if (RemoveTaskEntry(item, false)) WriteTaskConfig();
            break;
        default: break;
    }
    SaveProject();
}

// ---- Renaming ----

std::string CWkspTreeDoc::PartFileName(const CProjNode& node, const std::string& name) const {
    switch (node.m_nType) {
        case NODE_ARRAY_TYPE:
        case NODE_STRUCT_TYPE: return Fill("%s_D.st", name);
        case NODE_FB: return Fill("%s_B.st", name);
        case NODE_FUNCTION: return Fill("%s_F.st", name);
        case NODE_PROGRAM_PART: {
            // The part's letter tells declarations from body. A body keeps the extension of its
            // present file, so the language need not be looked up: renaming Main_PD.lad to Pump
            // gives Pump_PD.lad. Without an extension .st is used.
            char letter = static_cast<char>(node.m_nParam1 & 0xFF);
            if (letter == 'V') return Fill("%s_PV.st", name);
            size_t dot = node.m_strFile.find_last_of('.');
            std::string ext = dot == std::string::npos ? std::string(".st") : node.m_strFile.substr(dot);
            return Fill("%s_PD%s", name, ext);
        }
        // Node types without a file of this kind give an empty name, and RenameFileOf then refuses
        // before touching anything.
        default: return "";
    }
}

// Moves one node's file to the name PartFileName gives and then updates the node. The tree label
// is left to the caller, which changes it only on true.
bool CWkspTreeDoc::RenameFileOf(CProjNode& node, const std::string& newName) {
    std::string newFile = PartFileName(node, newName);
    if (newFile.empty()) return false;
    std::string from = m_strProjectDir + node.m_strFile;
    std::string to = m_strProjectDir + newFile;
    // Unsaved edits are saved before the file moves; a failed save stops the rename.
    if (m_pServices) {
        if (!m_pServices->SaveDocument(from)) return false;
        m_pServices->CloseDocumentByPath(from);
    }
    // The node changes only after the move has succeeded, so after a failure it still names the
    // file that exists. An existing target is not overwritten; the rename fails instead.
    if (!MoveFileNoReplace(from, to)) return false;
    node.m_strName = newName;
    node.m_strFile = newFile;
    return true;
}

void CWkspTreeDoc::RenameNode() {
    if (IsTreeLocked() || !m_pDialogs) return;
    HTREEITEM item = m_pTree->GetSelectedItem();
    CProjNode* node = GetNode(item);
    if (!node) return;
    // Lists the types that may be renamed; folders, program parts and task programs return here.
    // Parts and task programs take their new name from the program they belong to.
    switch (node->m_nType) {
        case NODE_ARRAY_TYPE:
        case NODE_STRUCT_TYPE:
        case NODE_PROGRAM:
        case NODE_TASK: break;
        case NODE_FB:
        case NODE_FUNCTION:
            // Imported and system-library nodes keep their names: their files are not ours.
            if (!IsOwnPou(*node)) return;
            break;
        default: return;
    }
    // A program's name fits its task record, a task's its own; other names
    // stay within the object-file names the runtime accepts.
    const int maxChars = node->m_nType == NODE_PROGRAM ? 31 : node->m_nType == NODE_TASK ? 21 : 190;
    std::optional<std::string> answer = m_pDialogs->RunRenameDialog(node->m_strName, maxChars);
    if (!answer) return;
    const std::string newName = Trim(*answer);
    const std::string oldName = node->m_strName;
    if (newName.empty() || newName == oldName) return;
    // The renamed node is among these siblings but cannot match, since an unchanged name has
    // returned above.
    for (HTREEITEM sibling : m_pTree->GetChildren(m_pTree->GetParentItem(item))) {
        const CProjNode* other = GetNode(sibling);
        if (other && other->m_strName == newName) {
            Ask(kDuplicateSibling, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
            return;
        }
    }
    if (node->m_nType == NODE_PROGRAM) {
        // Unsaved edits of any part are saved before anything moves.
        if (m_pServices)
            for (HTREEITEM partItem : m_pTree->GetChildren(item))
                if (const CProjNode* part = GetNode(partItem))
                    if (!m_pServices->SaveDocument(m_strProjectDir + part->m_strFile)) return;
        node->m_strName = newName;
        m_pTree->SetItemText(item, newName);
        for (HTREEITEM partItem : m_pTree->GetChildren(item)) {
            CProjNode* part = GetNode(partItem);
            // Each part moves by itself, and its label follows only if its file did, so the label
            // agrees with the name stored in the node.
            if (part && RenameFileOf(*part, newName)) m_pTree->SetItemText(partItem, newName);
        }
        // The tasks run the program under its new name.
        if (HTREEITEM tasks = FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER)) {
            for (HTREEITEM task : m_pTree->GetChildren(tasks))
                for (HTREEITEM tp : m_pTree->GetChildren(task)) {
                    // Task programs are nodes of their own that hold a copy of the program's name
                    // and ID, so they do not follow a rename by themselves. Both must match: the
                    // old name and the ID in m_nParam2.
                    CProjNode* tpNode = GetNode(tp);
                    if (tpNode && tpNode->m_nType == NODE_TASK_PROGRAM && tpNode->m_strName == oldName &&
                        tpNode->m_nParam2 == node->m_nParam2) {
                        tpNode->m_strName = newName;
                        m_pTree->SetItemText(tp, newName);
                    }
                }
            WriteTaskConfig();
        }
    } else if (node->m_nType == NODE_TASK) {
        node->m_strName = newName;
        m_pTree->SetItemText(item, newName);
        WriteTaskConfig();
    } else if (RenameFileOf(*node, newName)) {
        m_pTree->SetItemText(item, newName);
    }
    SaveProject();
}

// ---- Tasks ----

void CWkspTreeDoc::InsertTask() {
    if (IsTreeLocked() || !m_pDialogs) return;
    HTREEITEM folder = m_pTree->GetSelectedItem();
    CProjNode* folderNode = GetNode(folder);
    if (!folderNode) return;
    // In the task folder m_nParam1 is the number of tasks, not a largest ID as in the POU folders.
    if (folderNode->m_nParam1 >= kMaxTasks) {
        Ask(kTooManyTasks, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        return;
    }
    std::optional<TaskChoice> task = m_pDialogs->RunInsertTaskDialog();
    if (!task) return;
    HTREEITEM after = FindInsertPosition(folder, task->name);
    if (after == kNoItem) {
        Ask(kDuplicateTask, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        return;
    }
    HTREEITEM programs = FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    if (programs == kNoItem) return;
    // Each choice carries the program's name, language and ID; the chosen one's values are copied
    // into the task program node below.
    std::vector<ProgramChoice> offered;
    for (HTREEITEM p : m_pTree->GetChildren(programs))
        if (const CProjNode* n = GetNode(p)) offered.push_back({n->m_strName, n->m_nParam1, n->m_nParam2});
    std::optional<ProgramChoice> program = m_pDialogs->RunSelectProgramDialog(offered);
    if (!program) return;
    CProjNode* taskNode = NewNode();
    taskNode->m_strName = task->name;
    taskNode->m_nType = NODE_TASK;
    taskNode->m_nParam1 = task->interval;
    taskNode->m_nParam2 = task->priority;
    taskNode->m_nParam3 = task->stack;
    // Counts the one program added below. RemoveTaskEntry relies on this to see when the last
    // program goes.
    taskNode->m_nParam4 = 1;
    HTREEITEM taskItem = m_pTree->InsertItem(task->name, GetNodeImage(NODE_TASK, 'N'), folder, after);
    if (taskItem == kNoItem) {
        m_nodes.erase(taskNode);
        return;
    }
    m_pTree->SetItemData(taskItem, taskNode);
    m_pTree->Expand(folder);
    CProjNode* tp = NewNode();
    tp->m_strName = program->name;
    tp->m_nType = NODE_TASK_PROGRAM;
    tp->m_nParam1 = program->language;
    tp->m_nParam2 = program->id;
    HTREEITEM tpItem = m_pTree->InsertItem(program->name, GetNodeImage(NODE_TASK_PROGRAM, 'N'), taskItem, kInsertLast);
    if (tpItem == kNoItem) {
        m_nodes.erase(tp);
        // Takes the new task back when its program cannot be added. The folder's count is raised
        // further down, so it needs no correction here.
        DeleteNodeObjects(taskItem);
        return;
    }
    m_pTree->SetItemData(tpItem, tp);
    m_pTree->Expand(taskItem);
    ++folderNode->m_nParam1;
    SaveProject();
    WriteTaskConfig();
}

void CWkspTreeDoc::AddProgramToTask() {
    if (IsTreeLocked() || !m_pDialogs) return;
    HTREEITEM taskItem = m_pTree->GetSelectedItem();
    CProjNode* task = GetNode(taskItem);
    // The fields used next have this meaning only in a task node: m_nParam4 is its number of
    // programs.
    if (!task || task->m_nType != NODE_TASK) return;
    if (task->m_nParam4 >= kMaxTaskPrograms) {
        Ask(kTooManyPrograms, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        return;
    }
    HTREEITEM programs = FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    if (programs == kNoItem) return;
    std::vector<ProgramChoice> offered;
    for (HTREEITEM p : m_pTree->GetChildren(programs))
        if (const CProjNode* n = GetNode(p)) offered.push_back({n->m_strName, n->m_nParam1, n->m_nParam2});
    std::optional<ProgramChoice> program = m_pDialogs->RunSelectProgramDialog(offered);
    if (!program) return;
    // A search among the task's own entries, so a program may run in several tasks but only once
    // in each.
    HTREEITEM after = FindInsertPosition(taskItem, program->name);
    if (after == kNoItem) {
        Ask(kDuplicateTaskProgram, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        return;
    }
    CProjNode* tp = NewNode();
    tp->m_strName = program->name;
    tp->m_nType = NODE_TASK_PROGRAM;
    tp->m_nParam1 = program->language;
    tp->m_nParam2 = program->id;
    HTREEITEM tpItem = m_pTree->InsertItem(program->name, GetNodeImage(NODE_TASK_PROGRAM, 'N'), taskItem, after);
    if (tpItem == kNoItem) {
        m_nodes.erase(tp);
        return;
    }
    m_pTree->SetItemData(tpItem, tp);
    m_pTree->Expand(taskItem);
    // Raised only after the entry is in the tree, so an insert that failed does not use up one of
    // the places.
    ++task->m_nParam4;
    SaveProject();
    WriteTaskConfig();
}

// ---- Opening ----

void CWkspTreeDoc::OpenNode() {
    HTREEITEM item = m_pTree->GetSelectedItem();
    const CProjNode* node = GetNode(item);
    if (!node || !m_pServices) return;
    // The type is tested along with m_nParam1, because only function blocks and functions keep an
    // origin there. In a program part the same field holds the letter, in a program the language.
    if ((node->m_nType == NODE_FB || node->m_nType == NODE_FUNCTION) && node->m_nParam1 == kOriginSystemLibrary) return;
    // Imported files are opened by the path stored in the node; the others are stored relative to
    // the project directory.
    std::string path = node->m_nParam1 == kOriginImported && (node->m_nType == NODE_FB || node->m_nType == NODE_FUNCTION)
                           ? node->m_strFile
                           : m_strProjectDir + node->m_strFile;
    if (!m_pServices->OpenDocumentFile(path)) return;
    if (node->m_nType == NODE_PROGRAM_PART) {
        // A part is identified by its program's ID and name; its own node carries no ID from
        // AddProgram. If the parent has no node, the part's own values are used.
        const CProjNode* program = GetNode(m_pTree->GetParentItem(item));
        m_pServices->SetDocumentIdentity(path, NODE_PROGRAM_PART, program ? program->m_nParam2 : node->m_nParam2,
                                         PartKindOfLetter(static_cast<char>(node->m_nParam1 & 0xFF)),
                                         program ? program->m_strName : node->m_strName);
    } else if (node->m_nType == NODE_GLOBALS) {
        m_pServices->SetDocumentIdentity(path, NODE_GLOBALS, 0, 1, "");
    } else {
        m_pServices->SetDocumentIdentity(path, node->m_nType, node->m_nParam2, 2, node->m_strName);
    }
    if (m_fnLockState) {
        TreeLockState s = m_fnLockState();
        // Of the lock's conditions only debugging and monitoring count here. It runs after the
        // document has been opened, so that the new document is there when the state is sent.
        if (s.debugState != 0 || s.monitoring) m_pServices->BroadcastOnlineState(true, false);
    }
}

// Opens the document that declares a variable and returns its path, or an empty string if there is
// none. Variable classes 3 and 4 lead to the globals node; any other class leads to the V part of
// the program with the given ID, and then nodeType must be a program part.
std::string CWkspTreeDoc::OpenDeclarationDoc(int32_t nodeType, int32_t pouId, int32_t varClass) {
    if (!m_pServices) return "";
    std::string path;
    std::string owner;
    if (varClass == 3 || varClass == 4) {
        HTREEITEM globals = FindNodeByName(kNoItem, kLabelGlobals, NODE_GLOBALS);
        if (!globals) return "";
        path = m_strProjectDir + GetNode(globals)->m_strFile;
    } else {
        if (nodeType != NODE_PROGRAM_PART) return "";
        HTREEITEM programs = FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
        if (!programs) return "";
        for (HTREEITEM p : m_pTree->GetChildren(programs)) {
            const CProjNode* program = GetNode(p);
            if (!program || program->m_nParam2 != pouId) continue;
            for (HTREEITEM partItem : m_pTree->GetChildren(p)) {
                const CProjNode* part = GetNode(partItem);
                if (part && (part->m_nParam1 & 0xFF) == 'V') {
                    path = m_strProjectDir + part->m_strFile;
                    owner = program->m_strName;
                    break;
                }
            }
            // The first program with this ID settles the search. If it has no V part, the path
            // stays empty and the function returns an empty string.
            break;
        }
        if (path.empty()) return "";
    }
    if (!m_pServices->FindOrOpenDocument(path)) return "";
    // The part kind is 0, the same value AddProgram gives the declaration part. For globals the
    // owner stays empty.
    m_pServices->SetDocumentIdentity(path, nodeType, pouId, 0, owner);
    return path;
}

// Opens the body of the program with this ID, marks the position there and then sets the debug
// state. False if the node type is not a program part, the program or its body is not found, or
// the document does not open; in these cases the debug state is left alone.
bool CWkspTreeDoc::ShowProgramPosition(int position, int32_t pouId, int32_t nodeType) {
    if (nodeType != NODE_PROGRAM_PART || !m_pServices) return false;
    HTREEITEM programs = FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    if (!programs) return false;
    for (HTREEITEM p : m_pTree->GetChildren(programs)) {
        const CProjNode* program = GetNode(p);
        if (!program || program->m_nParam2 != pouId) continue;
        for (HTREEITEM partItem : m_pTree->GetChildren(p)) {
            const CProjNode* part = GetNode(partItem);
            // Declarations are skipped, so the first part with another letter is taken as the
            // body.
            if (!part || (part->m_nParam1 & 0xFF) == 'V') continue;
            std::string path = m_strProjectDir + part->m_strFile;
            if (!m_pServices->OpenDocumentFile(path)) return false;
            m_pServices->SetDocumentIdentity(path, NODE_PROGRAM_PART, pouId,
                                             PartKindOfLetter(static_cast<char>(part->m_nParam1 & 0xFF)),
                                             program->m_strName);
            m_pServices->ShowDebugPosition(path, position);
            if (m_fnSetDebugState) m_fnSetDebugState(2);
            return true;
        }
        return false;
    }
    return false;
}

// Appends the files of one folder to list, keeping what is already in it. An item without a node
// makes it return false, and the paths added before that stay in the list.
bool CWkspTreeDoc::GetPouFileList(int kind, std::vector<std::string>& list) const {
    struct Folder {
        const char* label;
        int32_t type;
    };
    // The kinds here are numbered differently from kPouKinds: 0 function blocks, 1 functions, 2
    // data types. A kind meant for AddPouNode must not be passed on to this method.
    static const Folder folders[] = {
        {kLabelFunctionBlocks, NODE_FB_FOLDER},
        {kLabelFunctions, NODE_FUNCTION_FOLDER},
        {kLabelDataTypes, NODE_DATATYPE_FOLDER},
    };
    if (kind < 0 || kind > 2) return false;
    HTREEITEM folder = FindNodeByName(kNoItem, folders[kind].label, folders[kind].type);
    if (!folder) return false;
    for (HTREEITEM child : m_pTree->GetChildren(folder)) {
        const CProjNode* node = GetNode(child);
        if (!node) return false;
        // m_nParam1 decides the base directory: 1 or more means the project directory, below 0 the
        // path as stored, and 0 the program directory.
        if (node->m_nParam1 >= 1)
            list.push_back(m_strProjectDir + node->m_strFile);
        else if (node->m_nParam1 < 0)
            list.push_back(node->m_strFile);
        else
            list.push_back(m_strProgramDir + node->m_strFile);
    }
    return true;
}

// Collects the variables of every program and of the globals, each marked with its owner. The
// result is all or nothing: if one source text cannot be had, the list is emptied. The reference
// returned is to a member that the next call clears and fills again, so a caller that needs the
// records longer must copy them.
const std::vector<VarRecord>& CWkspTreeDoc::CollectVariables() {
    m_aVarRecords.clear();
    if (!m_pServices || !m_pCompileService) return m_aVarRecords;
    // Appended to each text given to ListVariables, for programs and globals alike.
    const std::string end(1, '\x7F');
    if (HTREEITEM programs = FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER)) {
        for (HTREEITEM p : m_pTree->GetChildren(programs)) {
            const CProjNode* program = GetNode(p);
            if (!program) continue;
            for (HTREEITEM partItem : m_pTree->GetChildren(p)) {
                const CProjNode* part = GetNode(partItem);
                if (!part || (part->m_nParam1 & 0xFF) != 'V') continue;
                std::optional<std::string> text = m_pServices->GetPouSourceText(
                    m_strProjectDir + part->m_strFile, NODE_PROGRAM_PART, program->m_nParam2, false);
                if (!text) {
                    m_aVarRecords.clear();
                    return m_aVarRecords;
                }
                // The declarations are put into a complete PROGRAM frame before they are listed.
                // For Main the text starts with the line PROGRAM Main and ends with END_PROGRAM, a
                // line break and the end character.
                const std::string wrapped = "PROGRAM " + program->m_strName + "\n" + *text + "\nEND_PROGRAM\n" + end;
                for (VarRecord record : m_pCompileService->ListVariables(wrapped, false)) {
                    record.owner = program->m_strName;
                    m_aVarRecords.push_back(std::move(record));
                }
            }
        }
    }
    HTREEITEM globals = FindNodeByName(kNoItem, kLabelGlobals, NODE_GLOBALS);
    std::optional<std::string> text;
    // Without a globals node the text stays unset, and the check below then drops the program
    // variables collected so far as well.
    if (globals) text = m_pServices->GetPouSourceText(m_strProjectDir + GetNode(globals)->m_strFile, NODE_GLOBALS, 0, false);
    if (!text) {
        m_aVarRecords.clear();
        return m_aVarRecords;
    }
    for (VarRecord record : m_pCompileService->ListVariables(*text + end, true)) {
        // Globals have no program as owner, so the folder label stands in for one.
        record.owner = kLabelGlobals;
        m_aVarRecords.push_back(std::move(record));
    }
    return m_aVarRecords;
}

bool CWkspTreeDoc::CheckSystemLibrary() {
    std::string path = m_strProgramDir + kSystemLibraryFile;
    // Brings both kinds of separator in the joined path to forward slashes before the file is
    // looked up.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (FileExists(path)) return true;
    Ask(kSystemLibraryMissing, kTitleSystemError, MessageBoxIcon::Error, MessageBoxButtons::Ok);
    return false;
}

void CWkspTreeDoc::EditMappedIoTags() {
    if (IsTreeLocked() || !m_pDialogs) return;
    const CProjNode* node = GetNode(m_pTree->GetSelectedItem());
    // The caret can be on any node when this is called, so the type is checked before m_strFile is
    // used as the mapping file.
    if (!node || node->m_nType != NODE_IO_MAPPING) return;
    m_pDialogs->RunIoTagMapDialog(m_strProjectDir + node->m_strFile);
}

// ---- Reordering ----

bool CWkspTreeDoc::CanDragItem(HTREEITEM item) const {
    const CProjNode* node = GetNode(item);
    if (!node) return false;
    switch (node->m_nType) {
        case NODE_ARRAY_TYPE:
        case NODE_STRUCT_TYPE:
        case NODE_FB:
        case NODE_FUNCTION: return true;
        default: return false;
    }
}

bool CWkspTreeDoc::CanDropOn(HTREEITEM dragged, HTREEITEM target) const {
    // Source and target must have the same parent, so a drop only changes the order within a
    // folder and never moves a node to another one.
    return CanDragItem(dragged) && m_pTree->IsItem(target) &&
           m_pTree->GetParentItem(target) == m_pTree->GetParentItem(dragged);
}

// Moves by inserting a copy and deleting the old item. Label, image and node are carried over,
// children and the expanded flag are not. The moved item has a new handle, so callers must go on
// with the returned one; the old handle is no longer an item.
HTREEITEM CWkspTreeDoc::MoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM insertAfter) {
    CProjNode* node = GetNode(item);
    HTREEITEM moved = m_pTree->InsertItem(m_pTree->GetItemText(item), m_pTree->GetItemImage(item), parent, insertAfter);
    if (moved == kNoItem) return kNoItem;
    m_pTree->SetItemData(moved, node);
    // Asked before the deletion, while the caret can still be on the old item. DeleteItem leaves
    // the node alone, so the new item can go on using it.
    bool caret = m_pTree->GetSelectedItem() == item;
    m_pTree->DeleteItem(item);
    if (caret) m_pTree->SelectItem(moved);
    return moved;
}

HTREEITEM CWkspTreeDoc::DropItem(HTREEITEM dragged, HTREEITEM target) {
    if (IsTreeLocked() || target == dragged || !CanDropOn(dragged, target)) return kNoItem;
    HTREEITEM parent = m_pTree->GetParentItem(dragged);
    // A reference to the tree's live child list. It is used only for the two positions below,
    // before MoveItem changes the list.
    const std::vector<HTREEITEM>& siblings = m_pTree->GetChildren(parent);
    auto at = [&](HTREEITEM i) { return std::find(siblings.begin(), siblings.end(), i) - siblings.begin(); };
    HTREEITEM after = target;
    // The dragged item ends up at the target's former position. In A, B, C, D, dropping D on B
    // inserts after A and gives A, D, B, C. Dropping A on C inserts after C and gives B, C, A, D.
    // A drop upwards on the first child has no previous sibling and uses kInsertFirst.
    if (at(target) < at(dragged)) {
        HTREEITEM prev = m_pTree->GetPrevSiblingItem(target);
        after = prev == kNoItem ? kInsertFirst : prev;
    }
    HTREEITEM moved = MoveItem(dragged, parent, after);
    // A new order only marks the project as modified; unlike adding or deleting, it does not save
    // at once.
    if (moved != kNoItem) SetModifiedFlag();
    return moved;
}

// ---- Main-menu commands ----

bool CWkspTreeDoc::OnTreeCommand(int id) {
    struct Command {
        int id;
        const char* label;
        int32_t type;
        // The kind for AddPouNode; -1 marks the entry that opens the I/O mapping instead.
        int kind;
    };
    static const Command commands[] = {
        {32800, kLabelFunctions, NODE_FUNCTION_FOLDER, 3},
        {32801, kLabelFunctionBlocks, NODE_FB_FOLDER, 2},
        {32802, kLabelDataTypes, NODE_DATATYPE_FOLDER, 0},
        {32808, kLabelIoMapping, NODE_IO_MAPPING, -1},
    };
    for (const Command& c : commands) {
        if (c.id != id) continue;
        if (IsTreeLocked()) return true;
        HTREEITEM folder = FindNodeByName(kNoItem, c.label, c.type);
        if (!folder) return true;
        // AddPouNode and EditMappedIoTags both work on the selected item, so the folder has to be
        // selected before either is called.
        if (!m_pTree->SelectItem(folder)) {
            Ask(kInsertFailed, kTitleError, MessageBoxIcon::Error, MessageBoxButtons::Ok);
            return true;
        }
        if (c.kind < 0)
            EditMappedIoTags();
        else
            AddPouNode(c.kind);
        return true;
    }
    return false;
}

}  // namespace plc
