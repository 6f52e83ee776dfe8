#pragma once
// The runtime's projects on disk: the folder "Project/" below the program
// folder holds one folder per project, named after it, with the task
// configuration and the IO-tag mapping in it and the object files in its
// "Bin" folder.
//
// Names come from the network (requests 5 and 6), so nothing they name may
// lead outside that tree. Names are GBK bytes: a double-byte character is
// taken whole, so its trail byte is never read as a separator even when it is
// 0x5C '\'.
//
// A project name (request 5) is 1 to 49 bytes of valid GBK without a
// separator ('\' or '/'), ':' or control character, and not "." or "..".
// It also becomes the value of "PROGRAM" in the settings file.
//
// A downloaded file's name (request 6) is "NAME" or "Bin\NAME" (either
// separator, "Bin" in any case), where NAME obeys the same rules as a
// project name but may be up to kMaxFileNameBytes long. A file is written to
// a temporary file beside its target, every write checked, and then renamed
// over the target, so a failed store leaves the old file as it was.
//
// A download is all or nothing. Its files go to the project's staging
// folder beside the project's folder ("<name>:download", which no project can
// be named, as ':' is refused in names), never into the project's folder. A
// download begins with its task-configuration file: that file starts a new
// staging set, and the set of a download cut off before it is thrown away. A
// file that comes while no set is open starts one with a copy of the
// project's files, so that it replaces only itself. The loader takes the set
// at its next load (CommitStaging swaps it in for the project's folder in one
// step) once it has passed the loader's checks; until then, and whenever it
// does not pass, the project's folder stays as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ProjectName.h"

namespace plc {

// Leaves room for the temporary file's suffix within a file name's 255 bytes.
inline constexpr size_t kMaxFileNameBytes = 200;
inline constexpr char kProjectsFolderName[] = "Project";
inline constexpr char kBinFolderName[] = "Bin";

// Where a downloaded file goes inside its project's folder.
struct StoredFileName {
    bool inBin = false;  // in the "Bin" folder (the object files)
    std::string file;    // the file's own name
};
// The parts of a request-6 name; nothing when it is not "NAME" or "Bin\NAME".
std::optional<StoredFileName> ParseStoredFileName(std::string_view name);

class CProjectStore {
public:
    // projectsFolder: the program folder's "Project" folder.
    explicit CProjectStore(std::filesystem::path projectsFolder);

    const std::filesystem::path& ProjectsFolder() const { return m_projectsFolder; }
    // The folder of a project (the name is not checked here).
    std::filesystem::path ProjectFolder(std::string_view name) const;

    // Creates the projects folder when it does not exist; false when it
    // cannot be had.
    bool EnsureProjectsFolder() const;

    enum class PrepareResult {
        kCreated,   // the project's folder and its "Bin" were made
        kExisting,  // the folder was there (with or without "Bin") and is left alone
        kFailed,    // it was missing and could not be made
    };
    // For request 5: a missing project folder is created with its "Bin".
    PrepareResult PrepareProjectFolder(std::string_view name) const;

    // The project's task-configuration file "<name>_tci.cif" (the ending in
    // any case); none when it is not there.
    std::optional<std::filesystem::path> FindTaskConfig(std::string_view name) const;
    // The IO-tag file "<name>.cxt" (the ending in any case); none when absent.
    std::optional<std::filesystem::path> FindIoTagFile(std::string_view name) const;
    // The object-file folder: the project's "bin" folder in any case (its
    // path under "Bin" when there is none).
    std::filesystem::path BinFolder(std::string_view name) const;

    // For request 6: stores content under remoteName inside the folder of
    // project. False, with the reason in *error and any old file unchanged,
    // when the project name or the file name is refused, the project's
    // folder is missing, or a write, the close or the rename fails. A missing
    // "Bin" folder of an existing project is created for an object file.
    bool StoreFile(std::string_view project, std::string_view remoteName, const uint8_t* content, size_t size,
                   std::string* error = nullptr) const;
    bool StoreFile(std::string_view project, std::string_view remoteName, const std::vector<uint8_t>& content,
                   std::string* error = nullptr) const {
        return StoreFile(project, remoteName, content.data(), content.size(), error);
    }

    // The staging folder of a project's download.
    std::filesystem::path StagingFolder(std::string_view name) const;
    bool HasStaging(std::string_view name) const;
    // The staged task-configuration file; none when the set has none.
    std::optional<std::filesystem::path> FindStagedTaskConfig(std::string_view name) const;
    // The staged object-file folder.
    std::filesystem::path StagedBinFolder(std::string_view name) const;
    // Throws the staged set away.
    void DiscardStaging(std::string_view name) const;
    // Puts the staged set in the place of the project's folder in one step
    // (the folders are exchanged) and throws the old files away. False, with
    // the reason in *error and both folders as they were, when it cannot.
    bool CommitStaging(std::string_view name, std::string* error = nullptr) const;
    // The projects whose staging folders are there (a download of an earlier
    // run of the runtime that was never taken), or whose commit was cut
    // between its two renames.
    std::vector<std::string> StagedProjects() const;
    // A commit that ended between its two renames: the project's old files
    // go back into place when the new ones are not there, else they go.
    void RecoverInterruptedCommit(std::string_view name) const;

private:
    // The open staging set of project, begun anew when fresh is set;
    // false with *error when it cannot be had.
    bool OpenStaging(std::string_view project, bool fresh, std::string* error) const;
    std::filesystem::path PreviousFolder(std::string_view name) const;

    std::filesystem::path m_projectsFolder;
};

}  // namespace plc
