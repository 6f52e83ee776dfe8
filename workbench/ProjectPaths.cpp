/*
 * Picks the folder for the open dialog from the stored setting or the program's own folder, and
 * writes that setting back after a choice.
 */
#include "workbench/ProjectPaths.h"

#include "platform/NativePath.h"
#include "workbench/StudioSettings.h"

namespace plc {
namespace {

constexpr const char* kPrevProjectPath = "PrevProjectPath";
constexpr size_t kPathBufferBytes = 260;

}  // namespace

OpenProjectFolder ResolveOpenProjectFolder(CStudioSettings& settings, const std::filesystem::path& programDir) {
    OpenProjectFolder result;
    if (!settings.OpenKey(kSysConfigKey)) return result;
    result.keyOpened = true;
    const std::filesystem::path fallback = programDir / "Project";
    std::string fallbackGbk = FromNativePath(fallback.string()).value_or(std::string()) + "/";

    std::optional<std::string> stored = settings.Read(kSysConfigKey, kPrevProjectPath, kPathBufferBytes);
    std::error_code ec;
    // Only a missing value creates the default folder; a stored but unusable one returns the
    // default without making it.
    if (!stored) {
        std::filesystem::create_directories(fallback, ec);
        result.folder = fallbackGbk;
        return result;
    }
    std::optional<std::string> native = ToNativePath(*stored);
    // The directory test needs the converted path, but the result keeps the stored GBK bytes.
    // Testing for empty here also makes back() below valid.
    if (stored->empty() || !native || !std::filesystem::is_directory(*native, ec)) {
        result.folder = fallbackGbk;
        return result;
    }
    result.folder = *stored;
    if (result.folder.back() != '/') result.folder += '/';
    return result;
}

bool StoreProjectFolder(CStudioSettings& settings, std::string_view chosenFile) {
    size_t slash = chosenFile.rfind('/');
    // "/a/b.QVP" stores "/a/", and a bare "b.QVP" stores "./".
    std::string folder = slash == std::string_view::npos ? std::string("./") : std::string(chosenFile.substr(0, slash + 1));
    return settings.Write(kSysConfigKey, kPrevProjectPath, folder);
}

}  // namespace plc
