#pragma once
// The file operations of the project model, on GBK paths (converted through
// ToNativePath): copies and moves that never overwrite, listings of plain
// files, removal of a folder tree that never follows links, whole-file reads
// and atomic whole-file writes.
//
// Tests can make any single call fail through the fault hook of FileIo.h:
// it is asked with the operation's name (kFileOp...) and GBK path before
// the operation runs, and a true answer fails the call without touching
// anything; the reads and writes below then ask it again for each of their
// system calls.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileIo.h"

namespace plc {

bool FileExists(const std::string& path);       // any kind of entry
bool IsDirectoryPath(const std::string& path);  // a folder (links followed)
bool MakeDirectory(const std::string& path);    // false when it exists already
// Copies a plain file; fails when the target exists (nothing is then
// written) and removes a partial copy on failure.
bool CopyFileNoReplace(const std::string& from, const std::string& to);
// Renames; fails when the target exists.
bool MoveFileNoReplace(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Removes a folder only when it is empty.
bool RemoveEmptyDirectory(const std::string& path);
// Removes a folder with everything in it; links inside are removed, never
// followed. True when nothing is left.
bool RemoveTree(const std::string& path);
// The names (GBK) of the plain files in a folder, sorted; links and
// subfolders are left out, and so are names that are not valid GBK. Nothing
// when the folder cannot be listed.
std::optional<std::vector<std::string>> ListPlainFiles(const std::string& folder);
// The whole file; nothing when it cannot be read or is larger than maxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes);
// Replaces the file with bytes, atomically: a failure leaves the old file.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace plc
