#include "runtime/control/ProjectStore.h"

#include <system_error>

#include "platform/CaseInsensitive.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"

namespace plc {
namespace {

constexpr char kTaskConfigEnding[] = "_tci.cif";
constexpr char kIoTagEnding[] = ".cxt";

bool SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool IsDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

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
    return IsDirectory(m_projectsFolder);
}

CProjectStore::PrepareResult CProjectStore::PrepareProjectFolder(std::string_view name) const {
    const std::filesystem::path folder = ProjectFolder(name);
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(folder, ec);
    // Only a folder that is not there is made; any other outcome of the
    // lookup leaves what is there alone.
    if (status.type() != std::filesystem::file_type::not_found) return PrepareResult::kExisting;
    if (!std::filesystem::create_directory(folder, ec) || ec) return PrepareResult::kFailed;
    if (!std::filesystem::create_directory(folder / kBinFolderName, ec) || ec) return PrepareResult::kFailed;
    return PrepareResult::kCreated;
}

std::optional<std::filesystem::path> CProjectStore::FindTaskConfig(std::string_view name) const {
    auto path = FindFixedEnding(ProjectFolder(name), name, kTaskConfigEnding);
    std::error_code ec;
    if (path && std::filesystem::is_regular_file(*path, ec)) return path;
    return std::nullopt;
}

std::optional<std::filesystem::path> CProjectStore::FindIoTagFile(std::string_view name) const {
    auto path = FindFixedEnding(ProjectFolder(name), name, kIoTagEnding);
    std::error_code ec;
    if (path && std::filesystem::is_regular_file(*path, ec)) return path;
    return std::nullopt;
}

std::filesystem::path CProjectStore::BinFolder(std::string_view name) const {
    return ResolveFixedName(ProjectFolder(name), kBinFolderName);
}

bool CProjectStore::StoreFile(std::string_view project, std::string_view remoteName, const uint8_t* content,
                              size_t size, std::string* error) const {
    if (!IsValidProjectName(project)) return SetError(error, "no project is selected");
    auto stored = ParseStoredFileName(remoteName);
    if (!stored) return SetError(error, "the file name would leave the project's folder");
    const std::filesystem::path projectFolder = ProjectFolder(project);
    if (!IsDirectory(projectFolder)) return SetError(error, "the project's folder is missing");

    std::filesystem::path folder = projectFolder;
    if (stored->inBin) {
        folder = BinFolder(project);
        std::error_code ec;
        if (!IsDirectory(folder) && (!std::filesystem::create_directory(folder, ec) || ec))
            return SetError(error, "cannot make the folder " + folder.string());
    }
    const std::filesystem::path target = folder / stored->file;
    if (IsDirectory(target)) return SetError(error, target.string() + " is a folder");
    return ReplaceFileAtomically(target, content, size, error);
}

}  // namespace plc
