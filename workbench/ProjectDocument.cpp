#include "workbench/ProjectDocument.h"

#include <fstream>

#include "platform/NativePath.h"
#include "workbench/commands/CommandIds.h"

namespace plc {

bool SystemLibraryPresent(const std::filesystem::path& programDir) {
    const std::filesystem::path lib = programDir / "library" / "stStdLib.lib";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(lib, ec)) return false;
    std::ifstream in(lib, std::ios::binary);
    return static_cast<bool>(in);
}

CProjectDocument::CProjectDocument(const std::filesystem::path& programDir, IWorkspaceDialogs* dialogs,
                                   IDocumentServices* services, IMessageBoxService* boxes)
    : m_programDir(programDir),
      m_doc(FromNativePath(programDir.string()).value_or(std::string()), dialogs, services, boxes) {}

bool CProjectDocument::NewProject() {
    m_doc.NewProject();
    return m_doc.m_bProjectOpen;
}

bool CProjectDocument::OnProjectCommand(int id) {
    if (id != cmd::kSaveProjectAs) return false;
    m_doc.OnProjectSaveAs();
    return true;
}

}  // namespace plc
