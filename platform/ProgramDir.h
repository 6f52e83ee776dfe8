#pragma once
#include <filesystem>

namespace plc {

// The folder that holds the running executable, found from /proc/self/exe, as
// the programs find everything they expect beside them (library/, Project/).
std::filesystem::path ProgramDir();

}  // namespace plc
