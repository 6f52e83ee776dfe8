#include "workbench/ProjectDocument.h"

#include <fstream>

namespace plc {

bool CSystemLibraryCheck::CheckSystemLibrary() {
    const std::filesystem::path lib = m_programDir / "library" / "stStdLib.lib";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(lib, ec)) return false;
    std::ifstream in(lib, std::ios::binary);
    return static_cast<bool>(in);
}

}  // namespace plc
