/*
 * Joins the project tree's document to the workbench: calls are passed on to it, while its lock
 * and debug-state callbacks lead back to the service context. Declaration texts take a detour, the
 * tree document yielding a path and the document services the text behind it.
 */
#include "workbench/ProjectDocument.h"

#include <fstream>

#include "platform/NativePath.h"
#include "workbench/ServiceContext.h"
#include "workspace/DocumentServices.h"
#include "workbench/commands/CommandIds.h"

namespace plc {

bool SystemLibraryPresent(const std::filesystem::path& programDir) {
    const std::filesystem::path lib = programDir / "library" / "stStdLib.lib";
    std::error_code ec;
    // The error_code overload turns a missing file into false instead of an exception.
    if (!std::filesystem::is_regular_file(lib, ec)) return false;
    std::ifstream in(lib, std::ios::binary);
    return static_cast<bool>(in);
}

CProjectDocument::CProjectDocument(const std::filesystem::path& programDir, IWorkspaceDialogs* dialogs,
                                   IDocumentServices* services, IMessageBoxService* boxes)
    : m_programDir(programDir),
      m_pServices(services),
      m_doc(FromNativePath(programDir.string()).value_or(std::string()), dialogs, services, boxes) {
    // Both callbacks look up g_pServiceContext when they run, so they follow a context that is
    // made or removed after this constructor. Without one, only the busy flag can lock the tree.
    m_doc.m_fnLockState = [this] { return TreeLockOf(g_pServiceContext, m_pBusy && m_pBusy->load() != 0); };
    m_doc.m_fnSetDebugState = [](int32_t state) {
        if (g_pServiceContext) g_pServiceContext->m_nDebugState = state;
    };
}

bool CProjectDocument::NewProject() {
    m_doc.NewProject();
    return m_doc.m_bProjectOpen;
}

std::optional<std::string> CProjectDocument::GetDeclarationSource(int nodeType, int pouId, int varClass) {
    const std::string path = m_doc.OpenDeclarationDoc(nodeType, pouId, varClass);
    if (path.empty() || !m_pServices) return std::nullopt;
    return m_pServices->GetPouSourceText(path, nodeType, pouId, false);
}

void CProjectDocument::SetSettings(CStudioSettings* settings) {
    // The old adapter is freed here, so the tree document must get the new pointer, or null,
    // before it uses its settings again.
    m_pSettings = settings ? std::make_unique<CStudioWorkspaceSettings>(*settings) : nullptr;
    m_doc.SetSettings(m_pSettings.get());
}

bool CProjectDocument::OnProjectCommand(int id) {
    switch (id) {
        case cmd::kSaveProjectAs: m_doc.OnProjectSaveAs(); return true;
        case cmd::kImportFunctionBlock: m_doc.ImportFbLibrary(); return true;
        case cmd::kImportFunction: m_doc.ImportFnLibrary(); return true;
        default: return m_doc.OnTreeCommand(id);
    }
}

}  // namespace plc
