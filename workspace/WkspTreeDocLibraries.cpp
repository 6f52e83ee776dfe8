// Function and function-block libraries: a POU leaves the project as a byte
// copy of its source file and enters another one as a node that points at
// the library file, which the compile then reads from where it is.

#include <algorithm>

#include "platform/FileSystem.h"
#include "workspace/MessageBoxService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"
#include "workspace/WorkspaceSettings.h"

namespace plc {

namespace {

// Adds library files to the project tree and copies own function blocks and functions out of it,
// with the same code for both kinds. A LibraryKind entry supplies what differs between them:
// labels, node types, endings, dialog texts and the setting's name. Both commands get the dialog's
// folder from LibraryStartFolder, end quietly on cancel, and after a choice they carry through
// store the chosen file's folder for the next time. Import changes the tree and saves the project;
// export leaves both alone.
constexpr char kTitleError[] = "错误";
constexpr char kTitleWarning[] = "警告";
constexpr char kSettingsFailed[] = "写注册表失败，请稍候重试！";
constexpr char kExportExists[] = "文件已存在，未导出：%s";
constexpr char kExportFailed[] = "导出失败：%s";
// A folder path of the settings is read like a registry value into MAX_PATH bytes.
constexpr size_t kFolderValueBytes = 260;

// Both entries below are filled by position, so a field added or moved here must be added or moved
// in each of them.
struct LibraryKind {
    const char* folderLabel;
    int32_t folderType;
    int32_t nodeType;
    const char* extension;
    const char* importTitle;
    const char* importFilter;
    const char* exportTitle;
    const char* exportFilter;
    const char* defaultFolder;  // below the program folder
    const char* settingName;
    const char* duplicate;
};

const LibraryKind kFbLibrary = {kLabelFunctionBlocks, NODE_FB_FOLDER, NODE_FB, "fbl", "导入功能块",
                                "导入功能块文件(*.fbl)", "导出功能块", "导出功能块文件(*.fbl)", "FBLibrary/",
                                "PrevFBLibrary", "该功能块名称已经存在,请查看后再导入！"};
const LibraryKind kFnLibrary = {kLabelFunctions, NODE_FUNCTION_FOLDER, NODE_FUNCTION, "fnl", "导入功能",
                                "导入功能文件(*.fnl)", "导出功能", "导出功能文件(*.fnl)", "FnLibrary/",
                                "PrevFnLibrary", "该功能名称已经存在,请查看后再导入！"};

// Keeps the closing slash: "/a/b/x.fbl" gives "/a/b/", and a bare file name gives an empty string.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file's name without folder and extension.
std::string BaseNameOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    // Only the last ending goes: "my.timer.fbl" becomes "my.timer". A name whose only dot comes
    // first, like ".fbl", stays whole instead of becoming empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string WithPath(const char* pattern, const std::string& path) {
    std::string text = pattern;
    // The pattern must contain "%s", since replace throws when find has no position to give.
    // Nothing is formatted, so a percent sign in the path is harmless to the text.
    text.replace(text.find("%s"), 2, path);
    return text;
}

}  // namespace

std::optional<std::string> CWkspTreeDoc::LibraryStartFolder(bool functionBlocks) {
    const LibraryKind& kind = functionBlocks ? kFbLibrary : kFnLibrary;
    if (!m_pSettings || !m_pSettings->OpenKey()) {
        ShowBox(kSettingsFailed, kTitleError, MessageBoxIcon::Error);
        return std::nullopt;
    }
    const std::string fallback = m_strProgramDir + "/" + kind.defaultFolder;
    std::optional<std::string> stored = m_pSettings->Read(kind.settingName, kFolderValueBytes);
    // No value yet, as before the first import or export of this kind: the default folder is
    // created so that the dialog has a place to start.
    if (!stored) {
        MakeDirectory(fallback);
        return fallback;
    }
    // A stored folder may have been removed since; the default then takes its place.
    if (stored->empty() || !IsDirectoryPath(*stored)) return fallback;
    std::string folder = *stored;
    // The dialog request wants a closing slash: "/lib" becomes "/lib/". The string cannot be empty
    // here, as empty values returned above.
    if (folder.back() != '/') folder += '/';
    return folder;
}

void CWkspTreeDoc::ImportLibrary(bool functionBlocks) {
    if (IsTreeLocked() || !m_pDialogs || !m_bProjectOpen) return;
    const LibraryKind& kind = functionBlocks ? kFbLibrary : kFnLibrary;
    std::optional<std::string> start = LibraryStartFolder(functionBlocks);
    if (!start) return;
    std::optional<std::string> chosen =
        m_pDialogs->RunLibraryFileDialog({true, kind.importTitle, kind.importFilter, kind.extension, *start, ""});
    if (!chosen || chosen->empty()) return;
    HTREEITEM folder = FindNodeByName(kNoItem, kind.folderLabel, kind.folderType);
    // Without the folder's node nothing is inserted, yet the chosen file's folder is still
    // remembered below.
    if (CProjNode* folderNode = GetNode(folder)) {
        const std::string name = BaseNameOf(*chosen);
        // Used only as a test for duplicates; the position is dropped because the item goes in
        // last. Letter case does not count, so "timer" is refused beside "TIMER".
        if (FindInsertPosition(folder, name) == kNoItem) {
            ShowBox(kind.duplicate, kTitleError, MessageBoxIcon::Error);
            return;
        }
        const int32_t id = NextFreeId(folder, folderNode->m_nParam1);
        CProjNode* node = NewNode();
        node->m_strName = name;
        node->m_nType = kind.nodeType;
        // The full path is kept, and the imported origin makes the compile use it as it stands
        // instead of looking in the project folder. The library file must therefore stay where it
        // is.
        node->m_strFile = *chosen;
        node->m_nParam1 = kOriginImported;
        node->m_nParam2 = id;
        HTREEITEM item = m_pTree->InsertItem(name, GetNodeImage(kind.nodeType, 'N'), folder, kInsertLast);
        if (item == kNoItem) {
            // NewNode has already handed the node to the document; without this it would stay
            // owned there with no item to reach it.
            m_nodes.erase(node);
            return;
        }
        m_pTree->SetItemData(item, node);
        m_pTree->Expand(folder);
        // The folder's first parameter is the largest ID in use and must not shrink: with 7
        // stored, a new ID 8 raises it to 8, while an ID 5 leaves it at 7.
        if (folderNode->m_nParam1 < id) folderNode->m_nParam1 = id;
        SaveProject();
    }
    m_pSettings->Write(kind.settingName, FolderOf(*chosen));
}

void CWkspTreeDoc::ExportLibrary(bool functionBlocks) {
    if (!m_pDialogs) return;
    const LibraryKind& kind = functionBlocks ? kFbLibrary : kFnLibrary;
    const CProjNode* node = GetNode(m_pTree->GetSelectedItem());
    // Only an own function block or function has a source file of the project.
    if (!node || node->m_nType != kind.nodeType || node->m_nParam1 < kOriginOwn) return;
    std::optional<std::string> start = LibraryStartFolder(functionBlocks);
    if (!start) return;
    // Opened as a save dialog, with the node's name as the proposed file name.
    std::optional<std::string> chosen = m_pDialogs->RunLibraryFileDialog(
        {false, kind.exportTitle, kind.exportFilter, kind.extension, *start, node->m_strName});
    if (!chosen || chosen->empty()) return;
    // Never over an existing file, and never silently.
    if (FileExists(*chosen))
        ShowBox(WithPath(kExportExists, *chosen), kTitleWarning, MessageBoxIcon::Warning);
    else if (!CopyFileNoReplace(m_strProjectDir + node->m_strFile, *chosen))
        ShowBox(WithPath(kExportFailed, *chosen), kTitleError, MessageBoxIcon::Error);
    // Stored even when nothing was copied, so a second try starts in the folder just chosen.
    m_pSettings->Write(kind.settingName, FolderOf(*chosen));
}

}  // namespace plc
