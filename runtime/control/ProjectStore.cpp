/*
 * Stores downloaded project files and swaps finished downloads into use. StoreFile checks both
 * names, has OpenStaging pick or build the staging folder, and writes there; the project's folder
 * changes only when CommitStaging moves the staged set over it. CommitStaging falls back to two
 * renames where folders cannot be exchanged, and StagedProjects with RecoverInterruptedCommit lets
 * a later run find and repair what was cut off. The class holds nothing but the root path, so each
 * call reads its state from the disk again. The path helpers do not check names; StoreFile does so
 * before it builds a path.
 */
#include "runtime/control/ProjectStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/CaseInsensitive.h"
#include "platform/Gbk.h"
#include "platform/FileIo.h"

namespace plc {
namespace {

constexpr char kTaskConfigEnding[] = "_tci.cif";
constexpr char kIoTagEnding[] = ".cxt";
constexpr char kStagingEnding[] = ":download";
// Like the staging ending it holds a ':', which project names refuse, so the folder set aside can
// never be taken for a project.
constexpr char kPreviousEnding[] = ":previous";

// Returns false in every case, so a failing caller can report and leave in one statement; error
// may be null when nobody wants the reason.
bool SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The regular file of folder named name + ending (the ending in any case).
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& folder, std::string_view name,
                                              std::string_view ending) {
    auto path = FindFixedEnding(folder, name, ending);
    std::error_code ec;
    if (path && std::filesystem::is_regular_file(*path, ec)) return path;
    return std::nullopt;
}

// A failed lookup counts as "not a directory", so callers take their missing-folder path instead
// of meeting an exception.
bool IsDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

// One part is a plain file and two parts must begin with the Bin folder: "bin\x.o" gives inBin
// with file "x.o", while "a\x.o" and "Bin\a\x.o" are refused. The file part is checked after the
// split, so the length limit applies to it alone and not to the "Bin\" before it.
std::optional<StoredFileName> ParseStoredFileName(std::string_view name) {
    auto parts = SplitGbkPath(name);
    if (!parts || parts->empty() || parts->size() > 2) return std::nullopt;
    StoredFileName stored;
    if (parts->size() == 2) {
        if (!EqualsIgnoringCase((*parts)[0], kBinFolderName)) return std::nullopt;
        stored.inBin = true;
    }
    const std::string_view file = parts->back();
    if (!IsValidNameComponent(file, kMaxFileNameBytes)) return std::nullopt;
    stored.file.assign(file);
    return stored;
}

CProjectStore::CProjectStore(std::filesystem::path projectsFolder) : m_projectsFolder(std::move(projectsFolder)) {}

std::filesystem::path CProjectStore::ProjectFolder(std::string_view name) const {
    return m_projectsFolder / std::string(name);
}

bool CProjectStore::EnsureProjectsFolder() const {
    std::error_code ec;
    if (std::filesystem::exists(m_projectsFolder, ec)) return IsDirectory(m_projectsFolder);
    if (ec && ec != std::errc::no_such_file_or_directory) return false;
    std::filesystem::create_directories(m_projectsFolder, ec);
    // Judged by what is on the disk rather than by the return value of create_directories, which
    // is also false when the folder already exists, as when something else made it in between.
    return IsDirectory(m_projectsFolder);
}

CProjectStore::PrepareResult CProjectStore::PrepareProjectFolder(std::string_view name) const {
    const std::filesystem::path folder = ProjectFolder(name);
    std::error_code ec;
    // The link itself is looked at, not its target, so a link that leads nowhere still counts as
    // existing and no folder is made through it.
    const auto status = std::filesystem::symlink_status(folder, ec);
    // Only a folder that is not there is made; any other outcome of the
    // lookup leaves what is there alone.
    if (status.type() != std::filesystem::file_type::not_found) return PrepareResult::kExisting;
    // create_directory returns false without an error when the path has come into being since the
    // lookup; that counts as a failure too, since the folder was not made here.
    if (!std::filesystem::create_directory(folder, ec) || ec) return PrepareResult::kFailed;
    if (!std::filesystem::create_directory(folder / kBinFolderName, ec) || ec) return PrepareResult::kFailed;
    return PrepareResult::kCreated;
}

std::optional<std::filesystem::path> CProjectStore::FindTaskConfig(std::string_view name) const {
    return FindFile(ProjectFolder(name), name, kTaskConfigEnding);
}

std::optional<std::filesystem::path> CProjectStore::FindIoTagFile(std::string_view name) const {
    return FindFile(ProjectFolder(name), name, kIoTagEnding);
}

std::filesystem::path CProjectStore::BinFolder(std::string_view name) const {
    return ResolveFixedName(ProjectFolder(name), kBinFolderName);
}

// All refusals that depend on the names or on the project's folder come before OpenStaging,
// because opening may throw away the set staged so far. The bytes then go to the staging folder,
// and the project's folder is only tested for existence or copied from.
bool CProjectStore::StoreFile(std::string_view project, std::string_view remoteName, const uint8_t* content,
                              size_t size, std::string* error) const {
    if (!IsValidProjectName(project)) return SetError(error, "no project is selected");
    auto stored = ParseStoredFileName(remoteName);
    if (!stored) return SetError(error, "the file name would leave the project's folder");
    const std::filesystem::path projectFolder = ProjectFolder(project);
    if (!IsDirectory(projectFolder)) return SetError(error, "the project's folder is missing");

    // The task-configuration file begins a download.
    const bool begins = !stored->inBin && EqualsIgnoringCase(stored->file, std::string(project) + kTaskConfigEnding);
    if (!OpenStaging(project, begins, error)) return false;
    const std::filesystem::path staging = StagingFolder(project);
    std::filesystem::path folder = staging;
    if (stored->inBin) {
        folder = StagedBinFolder(project);
        std::error_code ec;
        // A set copied from a project without a Bin folder has none either, so it is made when the
        // first object file arrives.
        if (!IsDirectory(folder) && (!std::filesystem::create_directory(folder, ec) || ec))
            return SetError(error, "cannot make the folder " + folder.string());
    }
    const std::filesystem::path target = folder / stored->file;
    // A file cannot be renamed over a folder, so this is refused before a temporary file is
    // written.
    if (IsDirectory(target)) return SetError(error, target.string() + " is a folder");
    return ReplaceFileAtomically(target, content, size, error);
}

// ---- staging ----

std::filesystem::path CProjectStore::StagingFolder(std::string_view name) const {
    return m_projectsFolder / (std::string(name) + kStagingEnding);
}

bool CProjectStore::HasStaging(std::string_view name) const { return IsDirectory(StagingFolder(name)); }

std::optional<std::filesystem::path> CProjectStore::FindStagedTaskConfig(std::string_view name) const {
    return FindFile(StagingFolder(name), name, kTaskConfigEnding);
}

std::filesystem::path CProjectStore::StagedBinFolder(std::string_view name) const {
    return ResolveFixedName(StagingFolder(name), kBinFolderName);
}

void CProjectStore::DiscardStaging(std::string_view name) const {
    std::error_code ec;
    std::filesystem::remove_all(StagingFolder(name), ec);
}

// With fresh set, the old set goes and an empty one with a Bin folder takes its place. Without it,
// an open set is used as it is, and only a missing one is built from the project's files. A
// download that begins with its task configuration thus holds just its own files.
bool CProjectStore::OpenStaging(std::string_view project, bool fresh, std::string* error) const {
    const std::filesystem::path staging = StagingFolder(project);
    std::error_code ec;
    if (fresh) DiscardStaging(project);
    else if (IsDirectory(staging)) return true;
    // Reached with something still there when DiscardStaging, which reports nothing, could not
    // remove it, or when a plain file has the staging name. Building on top of leftovers would mix
    // two sets, so failure to clear them ends the call.
    if (std::filesystem::exists(staging, ec) || ec) {
        std::filesystem::remove_all(staging, ec);
        if (ec) return SetError(error, "cannot clear " + staging.string() + ": " + ec.message());
    }
    if (fresh) {
        std::filesystem::create_directories(staging / kBinFolderName, ec);
    } else {
        // Files that come without a task configuration before them replace
        // only themselves: the set starts as a copy of the project.
        std::filesystem::copy(ProjectFolder(project), staging,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks,
                              ec);
    }
    if (ec || !IsDirectory(staging)) {
        // A half-made copy has to go: the next file would find the folder, take it for an open set
        // and add to it, and a commit could then lose project files that were never copied.
        DiscardStaging(project);
        return SetError(error, "cannot make " + staging.string() + (ec ? ": " + ec.message() : std::string()));
    }
    return true;
}

bool CProjectStore::CommitStaging(std::string_view name, std::string* error) const {
    const std::filesystem::path staging = StagingFolder(name);
    const std::filesystem::path project = ProjectFolder(name);
    if (!IsDirectory(staging)) return SetError(error, "no download is staged");
    // With no project folder there is nothing to keep, so a single rename puts the set in place.
    if (!IsDirectory(project)) {
        if (!RenamePath(staging, project))
            return SetError(error, "cannot rename " + staging.string() + ": " + std::strerror(errno));
        return true;
    }
    // One step: the two folders change places; the old files are then in
    // the staging folder's place and go.
    if (ExchangePaths(staging, project)) {
        DiscardStaging(name);
        return true;
    }
    // Only a lack of support leads on to the two renames; other failures end here with both
    // folders untouched.
    if (!ExchangeUnsupported(errno))
        return SetError(error, "cannot exchange " + staging.string() + " with " + project.string() + ": " +
                                   std::strerror(errno));
    // A file system that cannot exchange: two renames, the old files kept
    // aside until the new ones are in place (RecoverInterruptedCommit puts
    // them back should the runtime end between the two).
    const std::filesystem::path previous = PreviousFolder(name);
    std::error_code ec;
    // A folder cannot be renamed onto one that has files in it, so leftovers of an earlier commit
    // go first.
    std::filesystem::remove_all(previous, ec);
    if (!RenamePath(project, previous))
        return SetError(error, "cannot rename " + project.string() + ": " + std::strerror(errno));
    if (!RenamePath(staging, project)) {
        // Kept before the old files are renamed back, as that call may overwrite errno and hide
        // the real reason.
        const int why = errno;
        RenamePath(previous, project);
        return SetError(error, "cannot rename " + staging.string() + ": " + std::strerror(why));
    }
    std::filesystem::remove_all(previous, ec);
    return true;
}

std::filesystem::path CProjectStore::PreviousFolder(std::string_view name) const {
    return m_projectsFolder / (std::string(name) + kPreviousEnding);
}

// The project's folder tells how far the commit got. If "pump:previous" is there and "pump" is
// not, only the first rename happened and the old files go back; the staged set is left for
// another try. If both are there, the new files are in place and the old ones are removed.
void CProjectStore::RecoverInterruptedCommit(std::string_view name) const {
    const std::filesystem::path previous = PreviousFolder(name);
    if (!IsDirectory(previous)) return;
    std::error_code ec;
    if (!IsDirectory(ProjectFolder(name)))
        RenamePath(previous, ProjectFolder(name));
    else
        std::filesystem::remove_all(previous, ec);
}

// "pump:download" gives "pump", and a "pump:previous" beside it adds no second entry. A name that
// is nothing but the ending is skipped, as no project name would be left. An error, such as a
// missing projects folder, ends the listing with the names found so far.
std::vector<std::string> CProjectStore::StagedProjects() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_projectsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        for (const std::string_view ending : {std::string_view(kStagingEnding), std::string_view(kPreviousEnding)}) {
            if (entry.size() > ending.size() && entry.ends_with(ending)) {
                std::string name = entry.substr(0, entry.size() - ending.size());
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
            }
        }
    }
    return names;
}

}  // namespace plc
