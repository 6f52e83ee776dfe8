#pragma once
// A private-profile settings file, read and written as the Windows profile
// functions do it: "[section]" lines, "key=value" lines below them, section
// and key names compared without regard to case (ASCII letters only; a GBK
// character's trail byte never folds), blanks around names and values
// ignored, a value in matching single or double quotes taken without them,
// lines starting with ';' skipped. Texts are GBK bytes.
//
// Every call reads the file afresh, so a change by another program or thread
// is seen at once. A write changes only the line of its key (or adds one)
// and keeps every other line byte for byte; it goes to a temporary file in
// the same folder that then replaces the file, so a crash leaves either the
// old or the new file, never a damaged one.

#include <filesystem>
#include <string>
#include <string_view>

namespace plc {

class CIniFile {
public:
    // A larger file is not read (its values read as missing) and not written.
    static constexpr size_t kMaxFileBytes = 1024 * 1024;

    explicit CIniFile(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& Path() const { return m_path; }

    // The value of key in section; defaultValue when the file, the section or
    // the key is missing.
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;

    // The value as an integer: an optional sign, then decimal digits or "0x"
    // and hex digits, read up to the first other character and held to the
    // range of int. defaultValue when the key is missing or its value empty;
    // 0 when the value does not start with a number.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // Sets key in section to value, creating the file, the section and the key
    // as needed (the folder must exist). An existing key keeps its spelling
    // and place. False, with the file unchanged and a reason in *error, when
    // it cannot be written, or when a text would change the file's structure:
    // an empty section or key, a line break or NUL anywhere, a ']' in the
    // section, a '=' in the key or a key that starts with ';' or '['.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                     std::string* error = nullptr);
    // WriteString with the value in decimal.
    bool WriteInt(std::string_view section, std::string_view key, int value, std::string* error = nullptr);

    // Removes the key's line from section (every other line stays byte for
    // byte). True when the key is gone afterwards, also when the file, the
    // section or the key was missing; false, file unchanged, when it cannot
    // be read or written.
    bool RemoveKey(std::string_view section, std::string_view key, std::string* error = nullptr);
    // Removes the section's header, its lines and the blank lines after it;
    // true as RemoveKey.
    bool RemoveSection(std::string_view section, std::string* error = nullptr);

private:
    std::filesystem::path m_path;
};

}  // namespace plc
