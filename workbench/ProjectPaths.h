#pragma once
// Where the open-project command starts and what it remembers: the folder
// of the last opened project (PrevProjectPath of the SysConfig key), else
// the program's Project/ folder. Paths are GBK in memory and UTF-8 on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plc {

class CStudioSettings;

struct OpenProjectFolder {
    bool keyOpened = false;  // false: the settings could not be opened; nothing is to be opened
    std::string folder;      // GBK, with its trailing '/'
};

// The folder the open dialog starts in. The default is programDir/Project/;
// it is created when PrevProjectPath is missing. A value that is missing,
// longer than 259 bytes or not an existing folder gives the default.
OpenProjectFolder ResolveOpenProjectFolder(CStudioSettings& settings, const std::filesystem::path& programDir);

// Stores the chosen project file's folder, with its trailing '/', as
// PrevProjectPath; false when it cannot be stored.
bool StoreProjectFolder(CStudioSettings& settings, std::string_view chosenFile);

}  // namespace plc
