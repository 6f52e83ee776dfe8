/*
 * Chooses the path of the settings file and serves text values from it through one INI object.
 * Reads go straight to that object and then apply the caller's size limit, while writes first pass
 * through OpenKey, so the folder is there before a value is stored. The registered owner comes
 * from the same store, with the login name in its place when no usable one is found.
 */
#include "workbench/StudioSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace plc {

namespace {
// Owner and organisation are read into buffers of 256 bytes.
constexpr size_t kOwnerBufferBytes = 256;
}  // namespace

std::filesystem::path DefaultSettingsPath() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and an empty
    // HOME counts as unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = "/tmp";
    }
    return base / "Pelago" / "Pelago.ini";
}

bool CStudioSettings::OpenKey(std::string_view key) {
    if (key.empty()) return false;
    // The error code keeps a failed creation from throwing; the state of the folder afterwards
    // decides the result, so a folder that already exists and is writable passes.
    std::error_code ec;
    std::filesystem::create_directories(Path().parent_path(), ec);
    return std::filesystem::is_directory(Path().parent_path(), ec) && ::access(Path().parent_path().c_str(), W_OK) == 0;
}

std::optional<std::string> CStudioSettings::Read(std::string_view key, std::string_view name, size_t limit) const {
    // A marker that no stored value can equal: values never hold a line feed.
    static const std::string kMissing = "\n";
    std::string value = m_ini.GetString(key, name, kMissing);
    // The extra byte is the terminating NUL: with a limit of 256, a value of 255 bytes is returned
    // and one of 256 reads as missing.
    if (value == kMissing || value.size() + 1 > limit) return std::nullopt;
    return value;
}

bool CStudioSettings::Write(std::string_view key, std::string_view name, std::string_view value) {
    return OpenKey(key) && m_ini.WriteString(key, name, value);
}

bool CStudioSettings::RemoveValue(std::string_view key, std::string_view name) { return m_ini.RemoveKey(key, name); }

bool CStudioSettings::RemoveKey(std::string_view key) { return m_ini.RemoveSection(key); }

std::string CStudioSettings::RegisteredOwner() const {
    std::optional<std::string> owner = Read(kCurrentVersionKey, "RegisteredOwner", kOwnerBufferBytes);
    // An owner that is stored but empty, or too long for the buffer, also gives way to the login
    // name.
    return owner && !owner->empty() ? *owner : LoginName();
}

std::string CStudioSettings::RegisteredOrganization() const {
    return Read(kCurrentVersionKey, "RegisteredOrganization", kOwnerBufferBytes).value_or("");
}

std::string LoginName() {
    // USER counts only when the account database has no named entry for the real user id.
    if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

}  // namespace plc
