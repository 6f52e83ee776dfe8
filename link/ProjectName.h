#pragma once
// The names both programs agree on: a project's name (the development
// system creates the project folder under it, the runtime gets it in request
// 5 and makes a folder of it) and the bare file names inside a project.
// Names are GBK bytes: a double-byte character is taken whole, so its trail
// byte is never read as a separator even when it is 0x5C '\'.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

inline constexpr size_t kMaxProjectNameBytes = 49;

// Splits GBK text at its separators ('\' and '/'); nothing when it is not
// valid GBK.
std::optional<std::vector<std::string_view>> SplitGbkPath(std::string_view text);

// One component of a name, of valid GBK and without separators: not empty,
// at most maxBytes, not "." or "..", no ':' and no control character.
bool IsValidNameComponent(std::string_view part, size_t maxBytes);

// A bare file name: valid GBK, one component of at most maxBytes.
bool IsValidBareName(std::string_view name, size_t maxBytes);

// A project name: a bare name of 1 to kMaxProjectNameBytes bytes.
bool IsValidProjectName(std::string_view name);

}  // namespace plc
