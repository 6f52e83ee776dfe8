/*
 * Resolves the executable's symlink and strips its name, falling back to the current folder.
 */
#include "platform/ProgramDir.h"

#include <system_error>

namespace plc {

std::filesystem::path ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace plc
