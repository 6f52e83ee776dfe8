#pragma once
// The workbench's settings store: the registry keys of the Windows program
// as sections of one settings file, $XDG_CONFIG_HOME/Pelago/Pelago.ini
// (~/.config when XDG_CONFIG_HOME is unset), each section named by the key's
// path. Values are GBK. A read takes the caller's byte limit like a registry
// read into a buffer: a value that does not fit with its terminating NUL
// reads as missing. An unreadable file reads as empty; a failed write keeps
// every other line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace plc {

inline constexpr const char* kSysConfigKey = "Software\\VornaGroup\\PELAGO\\SysConfig";
inline constexpr const char* kRecentFileKey = "Software\\VornaGroup\\PELAGO\\Recent File List";
inline constexpr const char* kCurrentVersionKey = "CurrentVersion";
inline constexpr const char* kAppIdKey = "AppID";
// The default value of a key.
inline constexpr const char* kDefaultValueName = "@";

// The settings file for this user's environment.
std::filesystem::path DefaultSettingsPath();

class CStudioSettings {
public:
    explicit CStudioSettings(std::filesystem::path file = DefaultSettingsPath()) : m_ini(std::move(file)) {}

    const std::filesystem::path& Path() const { return m_ini.Path(); }

    // Opens the key for writing, creating what it needs (the settings
    // folder); false when that cannot be done.
    bool OpenKey(std::string_view key);

    // The value, or nothing when it is missing or does not fit limit bytes
    // with its NUL.
    std::optional<std::string> Read(std::string_view key, std::string_view name, size_t limit) const;
    // Creates the folder as needed; false when the value cannot be stored.
    bool Write(std::string_view key, std::string_view name, std::string_view value);
    bool RemoveValue(std::string_view key, std::string_view name);
    bool RemoveKey(std::string_view key);

    // RegisteredOwner of [CurrentVersion], falling back to the login name;
    // RegisteredOrganization, empty when unset.
    std::string RegisteredOwner() const;
    std::string RegisteredOrganization() const;

private:
    CIniFile m_ini;
};

// The login name of the user running the program (GBK); empty when unknown.
std::string LoginName();

}  // namespace plc
