#pragma once
// The recent-file list: up to four project files, most recent first, kept
// as File1-File4 in the settings' "Recent File List" key. Only project files
// (ending in "QVP" in any case) enter it.

#include <string>
#include <vector>

namespace plc {

class CStudioSettings;

class CRecentFileList {
public:
    static constexpr size_t kSize = 4;

    explicit CRecentFileList(CStudioSettings& settings) : m_settings(settings) {}

    // Reads the entries; empty and over-long values are skipped.
    void Load();
    // Stores the entries (removing the values of empty places).
    bool Save();

    // Puts a project file first (an equal entry moves up, the fifth drops
    // out) and stores the list; false, list unchanged, for any other path.
    bool Add(const std::string& path);
    // Takes entry index out and stores the list.
    void Remove(size_t index);

    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    CStudioSettings& m_settings;
    std::vector<std::string> m_entries;
};

}  // namespace plc
