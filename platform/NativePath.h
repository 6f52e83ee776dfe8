#pragma once
// Paths are GBK in memory (as every text) and UTF-8 on the file system. This
// is the one conversion between the two. A '\' in a stored name (the
// system's own names carry them, "\library\stStdLib.lib") is a folder
// separator and becomes '/'; it is mapped after decoding, so a GBK trail
// byte of 0x5C is never taken for one.

#include <optional>
#include <string>
#include <string_view>

namespace plc {

// GBK path -> the file system's form; nothing when the path is not valid GBK
// or holds a NUL byte.
std::optional<std::string> ToNativePath(std::string_view gbkPath);

// The file system's form -> GBK; nothing when a name is not valid UTF-8 or
// holds a character GBK lacks.
std::optional<std::string> FromNativePath(std::string_view nativePath);

}  // namespace plc
