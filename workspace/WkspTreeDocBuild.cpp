// The project document's compile-all, its source lists and its download.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "compiler/CompilerErrors.h"
#include "compiler/SourceFile.h"
#include "link/ICommClient.h"
#include "platform/CaseInsensitive.h"
#include "platform/DirectoryContents.h"
#include "platform/NativePath.h"
#include "workspace/CompileService.h"
#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/OutputPane.h"
#include "workspace/WkspTreeDoc.h"

namespace plc {

namespace {

// Compiles the open project into object files in its Bin folder and sends those files to the
// runtime. CompileAll feeds the compile service in a fixed order, data types, system library,
// global variables, functions, function blocks, programs, and has the object files written at the
// end. Download works from a snapshot of the tree instead of the tree itself, so the transfer may
// run on another thread. The two halves meet only in the Bin folder: a download sends whatever
// object files lie there.
constexpr int kTabProgress = 0;
constexpr int kTabInfo = 2;
constexpr int kTabErrors = 3;
constexpr char kBinFolder[] = "Bin";
constexpr char kObjectEnding[] = ".o";

// An own source lies in the project folder; an imported library file (and
// the system library, origin 0) is stored by its full path.
std::string PouPath(const std::string& projectDir, const CProjNode& node) {
    return node.m_nParam1 < kOriginOwn ? node.m_strFile : projectDir + node.m_strFile;
}

// A path that cannot be converted goes on unchanged, so the caller's file operation decides what
// becomes of it.
std::string Native(const std::string& path) { return ToNativePath(path).value_or(path); }

// The object files of a folder: regular files only (folders and links are
// skipped), by name.
std::vector<std::string> ListObjectFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without object files;
    // Download answers both by asking whether the project was compiled.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // At least one character must stand before the ending: "a.o" is taken, a file named just
        // ".o" is not. The comparison is case-sensitive, so "A.O" is passed over.
        if (name.size() <= 2 || !name.ends_with(kObjectEnding)) continue;
        struct stat st {};
        // The entry itself is examined, not what a link points to, so a link to a regular file
        // fails the S_ISREG test.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the sending order the same for the same set of
    // files.
    std::sort(names.begin(), names.end());
    return names;
}

// Clears the scoped compile on every way out.
class OpenCompile {
public:
    explicit OpenCompile(CCompileService& service) : m_service(service) {}
    ~OpenCompile() { m_service.EndCompile(); }
    // A copy would call EndCompile a second time for the same compile.
    OpenCompile(const OpenCompile&) = delete;
    OpenCompile& operator=(const OpenCompile&) = delete;

private:
    CCompileService& m_service;
};

}  // namespace

// Drops the result of the other overload, so a caller here cannot tell a failure from an empty
// list.
std::vector<std::string> CWkspTreeDoc::GetPouFileList(int kind) const {
    std::vector<std::string> files;
    GetPouFileList(kind, files);
    return files;
}

// Stops at the first step that fails. A fixed folder missing from the tree is a failure, while an
// empty one passes, because its loop simply has nothing to do.
bool CWkspTreeDoc::CompileAll() {
    if (!m_pCompileService || !m_pTree) return false;
    CCompileService& service = *m_pCompileService;
    auto fail = [&] {
        OutputText("\n\n编译失败！\n");
        if (m_pOutput) m_pOutput->SelectTab(kTabErrors);
        return false;
    };
    const std::string bin = m_strProjectDir + kBinFolder;
    // Refused here, the compile was never begun, so the guard that calls EndCompile is built only
    // after this test. The panes are cleared on both ways, so no text of an earlier run remains.
    if (!service.BeginCompile(bin)) {
        if (m_pOutput) m_pOutput->ClearAll();
        return fail();
    }
    OpenCompile open(service);
    if (m_pOutput) {
        m_pOutput->ClearAll();
        m_pOutput->SelectTab(kTabProgress);
    }
    OutputText("\t\t工程名称：%s\n\n", m_strProjectName.c_str());

    HTREEITEM types = FindNodeByName(kNoItem, kLabelDataTypes, NODE_DATATYPE_FOLDER);
    if (!types) return fail();
    OutputText("正在编译数据类型...\n");
    for (HTREEITEM item : m_pTree->GetChildren(types))
        if (const CProjNode* node = GetNode(item))
            if (!service.CompileFile(m_strProjectDir + node->m_strFile)) return fail();

    OutputText("正在编译系统库...\n");
    if (!service.CompileLibrary(m_strProgramDir + kSystemLibraryFile)) return fail();

    HTREEITEM globals = FindNodeByName(kNoItem, kLabelGlobals, NODE_GLOBALS);
    if (!globals) return fail();
    OutputText("正在编译全局变量...\n");
    // The node needs no null test: the search matches on the node's name, so an item it finds has
    // a node.
    if (!service.CompileFile(m_strProjectDir + GetNode(globals)->m_strFile)) return fail();

    // Returns plain false for a missing folder or the first library that fails; the caller turns
    // that into fail(), so the message appears once.
    auto compileLibraries = [&](const char* label, int32_t type, const char* line) {
        HTREEITEM folder = FindNodeByName(kNoItem, label, type);
        if (!folder) return false;
        OutputText("%s", line);
        for (HTREEITEM item : m_pTree->GetChildren(folder)) {
            const CProjNode* node = GetNode(item);
            // The system library has its own node among the function blocks but was compiled
            // above, so it is skipped here to keep it from being compiled twice.
            if (!node || (type == NODE_FB_FOLDER && node->m_strName == kLabelSystemLibrary)) continue;
            OutputText("%s\n", node->m_strName.c_str());
            if (!service.CompileLibrary(PouPath(m_strProjectDir, *node))) return false;
        }
        return true;
    };
    if (!compileLibraries(kLabelFunctions, NODE_FUNCTION_FOLDER, "正在编译功能...\n")) return fail();
    if (!compileLibraries(kLabelFunctionBlocks, NODE_FB_FOLDER, "正在编译功能块...\n")) return fail();

    HTREEITEM programs = FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    if (!programs) return fail();
    OutputText("正在编译程序...\n");
    for (HTREEITEM item : m_pTree->GetChildren(programs)) {
        const CProjNode* program = GetNode(item);
        if (!program) continue;
        OutputText("%s\n", program->m_strName.c_str());
        // A program has no single source file; its text is put together from its parts. For a
        // program Main with part texts A and B the service gets the lines PROGRAM Main, A, B,
        // END_PROGRAM and then the end mark.
        std::string text = "PROGRAM " + program->m_strName + "\n";
        for (HTREEITEM partItem : m_pTree->GetChildren(item)) {
            const CProjNode* part = GetNode(partItem);
            if (!part) continue;
            const std::string path = m_strProjectDir + part->m_strFile;
            // Only the low byte of the parameter is the part's letter: 0x56 and 0x156 both count
            // as 'V'. Just the 'V' part is fetched without markers.
            const bool markers = static_cast<char>(part->m_nParam1 & 0xFF) != 'V';
            // Stays empty both without document services and when no text can be had; either way
            // the part is reported as a missing file.
            std::optional<std::string> partText;
            if (m_pServices) partText = m_pServices->GetPouSourceText(path, NODE_PROGRAM_PART, program->m_nParam2, markers);
            if (!partText) {
                ReportMissingProgramFile(path);
                return fail();
            }
            text += *partText + "\n";
        }
        text += "END_PROGRAM\n";
        text += kEndOfText;
        if (!service.CompileText(text)) return fail();
    }

    OutputText("正在连接...\n");
    const bool written = service.WriteObjectFiles();
    // Written files alone do not make a success: errors may still be recorded, and then Bin is
    // emptied before the failure is reported.
    if (!written || !NoError()) {
        // No set is ever left behind a failed compile: it would be downloaded.
        if (written) DeleteDirectoryContents(ResolveFixedLastComponent(Native(bin), kBinFolder).native());
        return fail();
    }
    OutputText("\n编译成功！\n");
    return true;
}

// Copies strings and numbers, no node pointers. Without a tree or a task folder hasTaskFolder
// stays false, which Download answers with -2 once it has a client.
DownloadSnapshot CWkspTreeDoc::TakeDownloadSnapshot() const {
    DownloadSnapshot snapshot;
    snapshot.projectDir = m_strProjectDir;
    if (!m_pTree) return snapshot;
    if (HTREEITEM tasks = FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER)) {
        const CProjNode* node = GetNode(tasks);
        snapshot.hasTaskFolder = true;
        // In the task folder's node the first parameter holds the number of tasks; 0 stops the
        // download before anything is sent.
        snapshot.taskCount = node->m_nParam1;
        snapshot.taskFile = m_strProjectDir + node->m_strFile;
    }
    if (HTREEITEM io = FindNodeByName(kNoItem, kLabelIoMapping, NODE_IO_MAPPING))
        snapshot.ioTagFile = m_strProjectDir + GetNode(io)->m_strFile;
    return snapshot;
}

int CWkspTreeDoc::Download() { return Download(TakeDownloadSnapshot(), m_pClient, m_pOutput, m_pBoxes); }

// The client is tested before the tasks, so with neither the result is -1 and no box appears. Pane
// and boxes may be null: their output is dropped and the result codes stay the same.
int CWkspTreeDoc::Download(const DownloadSnapshot& snapshot, ICommClient* client, IOutputPane* pane,
                           IMessageBoxService* boxes) {
    auto write = [&](const std::string& text) {
        if (pane) pane->AppendText(kTabInfo, text);
    };
    if (pane) pane->SelectTab(kTabInfo);
    if (!client) {
        write("下载失败！\n");
        return -1;
    }
    if (!snapshot.hasTaskFolder || snapshot.taskCount == 0) {
        if (boxes) boxes->Ask({"请先配置任务，然后再下载！", "警告", MessageBoxIcon::Warning, MessageBoxButtons::Ok});
        return -2;
    }
    write("开始下载...\n");
    if (client->SendFile(Native(snapshot.taskFile)) != 1) {
        write("下载配置文件失败！\n");
        return 0;
    }
    write("下载配置文件 ... OK\n");
    if (!snapshot.ioTagFile.empty())
        write(client->SendFile(Native(snapshot.ioTagFile)) == 1 ? "下载Zelvane标签文件 ... OK\n"
                                                                : "下载Zelvane标签文件失败！\n");
    // Resolved the same way as when CompileAll empties the folder, so both act on the same
    // directory.
    const std::string bin = ResolveFixedLastComponent(Native(snapshot.projectDir + kBinFolder), kBinFolder).native();
    const std::vector<std::string> files = ListObjectFiles(bin);
    if (files.empty()) {
        write("下载失败！请确认工程已编译！\n");
        return 0;
    }
    // The first file refused ends the download: with a.o, b.o and c.o, a failure at b.o leaves a.o
    // sent, c.o untried and the result 0.
    for (const std::string& name : files) {
        // The name is converted back only for display; SendFile gets the native name as the folder
        // listing gave it.
        write("Bin\\" + FromNativePath(name).value_or(name) + "  ......  ");
        if (client->SendFile(bin + "/" + name, kBinFolder) != 1) {
            write("FALSE\n下载失败！\n");
            return 0;
        }
        write("OK\n");
    }
    write("下载成功！\n");
    return 1;
}

}  // namespace plc
