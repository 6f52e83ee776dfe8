#pragma once
// Emptying a folder, as the object-file writer does with its output folder
// before a compile and the workspace reuses.
//
// The walk never leaves the folder: symbolic links inside it are removed, not
// followed; a folder given as a symbolic link, the root "/", an empty path,
// a path ending in "." or "..", and anything that is not a folder are refused
// without touching anything; folders of another file system mounted inside
// are not entered.

#include <optional>
#include <string>

namespace plc {

// Deletes every file and subfolder inside folder (subfolders emptied first,
// then removed); the folder itself stays. A subfolder without the owner's
// permissions gets them first, so write-protected contents go too. False at
// the first entry that cannot be deleted (the walk stops there), when the
// folder cannot be listed, or when the folder is refused (see above); true
// otherwise.
bool DeleteDirectoryContents(const std::string& folder);

// The folder a path names, checked as DeleteDirectoryContents checks it:
// trailing slashes dropped (so that a link is not resolved through them);
// none for an empty path or one whose last component is "." or "..".
std::optional<std::string> FolderPathWithoutTrailingSlash(const std::string& path);

}  // namespace plc
