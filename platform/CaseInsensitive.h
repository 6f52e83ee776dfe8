#pragma once
// Fixed names that the Windows programs wrote and read in any case ("Bin",
// "bin", the "_TCI.cif" ending of a task-configuration file) are found on
// Linux without regard to case. Every other name (POU files, project files)
// is matched exactly.
//
// Names are GBK bytes. Only ASCII letters fold; the trail byte of a
// double-byte character is never folded, even when it looks like a letter.

#include <filesystem>
#include <optional>
#include <string_view>

namespace plc {

// True when a and b are the same GBK text once ASCII letters are compared
// without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The entry of folder whose name is exactPart followed by ending, where only
// ending is compared without regard to case (exactPart may be empty). An
// entry of exactly that name wins; among several others the one whose name
// sorts first by bytes, so the answer never depends on the order of the
// listing. None when no entry matches or the folder cannot be listed.
std::optional<std::filesystem::path> FindFixedEnding(const std::filesystem::path& folder,
                                                     std::string_view exactPart, std::string_view ending);

// The entry of folder named name without regard to case (FindFixedEnding
// with no exact part).
std::optional<std::filesystem::path> FindFixedName(const std::filesystem::path& folder, std::string_view name);

// The entry FindFixedName finds, or folder / name when there is none (the
// path under which to create it).
std::filesystem::path ResolveFixedName(const std::filesystem::path& folder, std::string_view name);

// For a path whose last component is name without regard to case: the
// existing entry of the parent folder that FindFixedName gives, else path
// unchanged. Any other path comes back unchanged.
std::filesystem::path ResolveFixedLastComponent(const std::filesystem::path& path, std::string_view name);

}  // namespace plc
